// Text made safe to print on a terminal.
#pragma once
#include <string>

// text with every byte that a terminal could take as a control escaped as
// \xHH: C0 controls, DEL, C1 controls written in UTF-8, and bytes that are
// not part of well-formed UTF-8 (such as Latin-1 text from an Amiga disk);
// with bidi_too, the bidirectional controls as well, which would reorder
// the text shown around them.
std::string sdl_escaped(const char* text, bool bidi_too = false);
