// The overlay menu's entry points, as the host's window code calls them.
#pragma once
#include <cstdint>

struct Machine;
struct SDL_Window;
union SDL_Event;

// The codes of the actions that the menu posts as events of the type
// sdl_menu_action_event, which the main loop carries out.
enum SdlMenuAction : int32_t {
    MENU_ACTION_OPEN_DISKS = 0,    // data1: a chosen image file
    MENU_ACTION_IMPORT_DISK = 1,   // data1: a chosen ADF; data2: the writable role
    MENU_ACTION_SAVE_STATE = 2,    // data1: a chosen state file, or none for the quick-save file
    MENU_ACTION_LOAD_STATE = 3,    // data1: likewise
    MENU_ACTION_RESET = 4,         // no data
    MENU_ACTION_DIALOG_FAILED = 5, // data1: SDL's reason why a file dialog failed
};

// The event type of the menu's actions; registered by sdl_menu_init.
extern uint32_t sdl_menu_action_event;

// Builds the menu for the window and the machine. 0, or -1 after a message.
int sdl_menu_init(SDL_Window* window, Machine* m);
// Tears the menu down; nothing when there is none.
void sdl_menu_quit();
// 1 while the panel is open.
int sdl_menu_is_open();
// Opens (nonzero) or closes (0) the panel.
void sdl_menu_show(int open);
// Tells the menu whether the machine has booted and rebuilds its rows.
void sdl_menu_refresh(int booted);
// Hands one event to the menu; 0 when the menu used it, 1 when it may go
// on to others.
int sdl_menu_event(const SDL_Event& event);
// The menu's drawing over the picture, before the buffers are swapped.
void sdl_menu_render(SDL_Window* window);
// Shows a boot message in the banner.
void sdl_menu_banner(const char* text);
// Adds a note, drawn as an error note when is_error is nonzero.
void sdl_menu_notify(const char* text, int is_error);
// Adds a line to the Disks page's messages.
void sdl_menu_message(const char* text);
// 1 when the welcome box shows and the pointer is over it.
int sdl_menu_welcome_hover();
// 1 while a Controls row waits for an input to bind.
int sdl_menu_binding();
// Ends that wait with a scancode, 512 plus a controller button, or -1.
void sdl_menu_bind(int input);
