// The window's menu until the overlay is built: it never opens and takes
// no input. Its banner, notes and messages are dropped; the result sinks
// have printed their texts already.
#include <SDL3/SDL_events.h>

#include "sdl/menu.h"

uint32_t sdl_menu_action_event;

int sdl_menu_init(SDL_Window*, Machine*)
{
    sdl_menu_action_event = SDL_RegisterEvents(1);
    return 0;
}

void sdl_menu_quit() {}

int sdl_menu_is_open()
{
    return 0;
}

void sdl_menu_show(int) {}
void sdl_menu_refresh(int) {}

int sdl_menu_event(const SDL_Event&)
{
    return 0;
}

void sdl_menu_render(SDL_Window*) {}
void sdl_menu_banner(const char*) {}
void sdl_menu_notify(const char*, int) {}
void sdl_menu_message(const char*) {}

int sdl_menu_welcome_hover()
{
    return 0;
}

int sdl_menu_binding()
{
    return 0;
}

void sdl_menu_bind(int) {}
