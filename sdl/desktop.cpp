// Desktop integration: this platform offers none.
#include "sdl/desktop.h"

#include <cstdio>

static const char not_available[] = "Not available on Windows.";

void sdl_desktop_window_icon(SDL_Window*) {}

int sdl_desktop_offered()
{
    return 0;
}

int sdl_desktop_installed()
{
    return 0;
}

int sdl_desktop_install(char* text, size_t size)
{
    std::snprintf(text, size, "%s", not_available);
    return -1;
}

int sdl_desktop_remove(char* text, size_t size)
{
    std::snprintf(text, size, "%s", not_available);
    return -1;
}
