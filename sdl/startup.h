// What a failing window start-up says, kept for the box that shows it to a
// player who started the game from the desktop and has no terminal.
#pragma once
#include <string>

// What the window run's start-up has said through sdl_startup_report since
// SDL's video came up, each line with its line end.
extern std::string sdl_startup_lines;

// One line (printf's format, without the line end) of a window start-up
// that fails once SDL's video is up: on standard error and into
// sdl_startup_lines. Its text comes from SDL, the GL driver and the
// program, never from a disk, and is printed as it is.
void sdl_startup_report(const char* format, ...) __attribute__((format(printf, 1, 2)));
