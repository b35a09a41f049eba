// Text made safe to print on a terminal.
#pragma once
#include <cstdint>
#include <string>

// text with every byte that a terminal could take as a control escaped as
// \xHH: C0 controls, DEL, C1 controls written in UTF-8, and bytes that are
// not part of well-formed UTF-8 (such as Latin-1 text from an Amiga disk);
// with bidi_too, the bidirectional controls as well, which would reorder
// the text shown around them; with drawn, every other character from
// U+00A0 on for which it gives false (one that no font can show). An
// escaped character is written as its UTF-8 bytes, each as \xHH.
std::string sdl_escaped(const char* text, bool bidi_too = false, bool (*drawn)(uint32_t code) = nullptr);
