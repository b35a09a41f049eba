// The window start-up's failure lines. Nothing else of the host is needed
// here, so that the video output and the menu can say theirs without
// bringing the rest of the window run along.
#include "sdl/startup.h"

#include <cstdarg>
#include <cstdio>

constexpr int LINE_SIZE = 2048; // bytes of one line, room for a shader log of 1,024

std::string sdl_startup_lines;

void sdl_startup_report(const char* format, ...)
{
    char line[LINE_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", line);
    sdl_startup_lines += line;
    sdl_startup_lines += '\n';
}
