// Input bindings: host keys and controller buttons joined to the Amiga
// joystick's directions and buttons and to the game's named commands,
// stored in settings.ini under bind and bind_pad. A game without a joystick
// port and without commands has none.
#pragma once
#include <cstddef>
#include <cstdint>

struct SDL_Gamepad;

constexpr int BIND_MAX = 32;         // bindings the table holds
constexpr int BIND_KEYS = 512;       // scancodes 1-511 are keys
constexpr int BIND_PAD = 512;        // inputs from here on are 512 + a controller button
constexpr int BIND_PAD_BUTTONS = 26; // SDL's gamepad buttons
constexpr int BIND_TEXT = 1024;      // bytes of a stored bind or bind_pad value, with its NUL
constexpr int BIND_JOY_COMMANDS = 6; // commands 0-5 drive the joystick; 6 + i is game command i

// One binding.
struct Binding {
    int32_t input;   // SDL scancode 1-511, or BIND_PAD + an SDL gamepad button
    int32_t command; // 0-5 a joystick command, 6 + i game command i
};

// Builds the table from settings.ini's bind and bind_pad; a value with an
// item that cannot be used is ignored whole, with a message, and its kind
// takes the defaults.
void sdl_bindings_apply();
int sdl_bindings_count();
// The i-th binding, or none out of range.
const Binding* sdl_bindings_get(int i);
// Binds input to command, in place when the input is bound already, and
// stores the table. 0, or -1 when the binding cannot be made (or would not
// fit the stored text), which changes nothing.
int sdl_bindings_add(int input, int command);
// Removes the input's binding and stores the table.
void sdl_bindings_remove(int input);
// The defaults, stored.
void sdl_bindings_reset();
// The display name of an input: SDL's key name ("Key %d" when it has none)
// or "Pad " and the button's name.
void sdl_bindings_name(int input, char* buffer, size_t size);

// A key went down or up: 1 when a joystick binding took it.
int sdl_bindings_key(int scancode, int down);
// The raw key of the game command that the scancode is bound to, or -1.
int sdl_bindings_amiga_key(int scancode);
// Every held key released.
void sdl_bindings_release();
// The JoyBits of the held keys.
uint32_t sdl_bindings_joystick();
// The JoyBits of the bound buttons pressed on the gamepad.
uint32_t sdl_bindings_gamepad(SDL_Gamepad* gamepad);

// The scancode of the menu key: the game's, or F1.
int sdl_menu_key();
// The bindable commands run from first to end (exclusive).
int sdl_commands_first();
int sdl_commands_end();
// A command's label, or "" out of range.
const char* sdl_command_label(int command);
// 1 for the joystick commands, which controller buttons may take.
int sdl_command_pad(int command);
// 1 when controller button may be bound: not the guide button and not the
// D-pad, which always drives the directions.
int sdl_bindings_pad_button(int button);
