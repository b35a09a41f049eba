// Desktop integration (icons, menu entries): none on this platform.
#pragma once
#include <cstddef>

struct SDL_Window;

// Gives the window its icon.
void sdl_desktop_window_icon(SDL_Window* window);
// 1 when the menu offers desktop integration.
int sdl_desktop_offered();
// 1 when the program is installed in the desktop's menus.
int sdl_desktop_installed();
// Installs or removes the desktop entries; 0, or -1 with the reason in
// the buffer.
int sdl_desktop_install(char* text, size_t size);
int sdl_desktop_remove(char* text, size_t size);
