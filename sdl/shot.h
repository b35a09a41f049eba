// Screenshots: any rectangle of the frame buffer as an 8-bit RGB PNG file.
#pragma once

#include "sdl/frame_rect.h"

struct Machine;
struct SdlOptions;

// The script runner's screenshot area: lowres positions 120-439 of lines
// 42-297.
constexpr FrameRect sdl_capture = {0, 17, 320, 256};

// Writes the rectangle of the last completed frame to path as a PNG. 0, or
// -1 when the rectangle leaves the frame buffer or the file cannot be
// written whole.
int sdl_png_write(Machine& m, const char* path, const FrameRect& rect);
// Writes the rectangle as NAME.png in the options' screenshot folder,
// creating the folder. Prints "shot ..." on standard output and returns 0,
// or prints "cannot write ..." on standard error and returns -1; a name
// that would leave the folder is refused so.
int sdl_shot(Machine& m, const SdlOptions& options, const char* name, const FrameRect& rect);
