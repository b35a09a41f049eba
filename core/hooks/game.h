// The game definition's types, and the hook engine that runs the game's hacks
// at guarded code addresses.
#pragma once
#include <cstdint>

struct Machine;

// One disk role of the game; the row index is the role number.
struct GameDisk {
    const char* id;    // short id, used for settings keys and file names
    const char* label; // shown to the user
    uint32_t writable; // nonzero for the save disk, kept as a file and never identified
    int (*identify)(const uint8_t* image, uint32_t length); // nonzero on a match, or none
};

// One user-visible option; also the head of every hack.
struct GameSetting {
    const char* id;           // settings key
    const char* label;        // shown in the menu
    const char* hint;         // description shown under the label
    uint32_t has_choices;     // 0: on/off; else the value indexes choices
    uint32_t default_value;   // value when nothing is saved
    const char* const* choices; // choice labels ended by none, or none for on/off
};

// A stretch of emulated code identified by its CRC-32.
struct CodeAnchor {
    uint32_t address; // first byte in emulated RAM
    uint32_t length;  // bytes
    uint32_t crc;     // CRC-32 of those bytes in Amiga byte order
};

// One hook at a guarded code address.
struct GameHook {
    uint32_t pc;              // address of the hooked instruction (even, in RAM)
    const CodeAnchor* guard;  // the code the hook was written for, or none
    int (*run_fn)(Machine& m, uint32_t value); // nonzero when it did the instruction's work
};

// One hack: a setting, its hooks and an optional per-frame function.
struct GameHack {
    GameSetting setting;         // id, label, hint, choices, default
    const GameHook* hooks;       // the hooks, or none
    uint32_t hook_count;         // entries in hooks
    void (*per_frame)(Machine& m, uint32_t value); // called after every frame while on, or none
};

// The guard result of a hack, shown by the menu.
enum HackStatus : uint8_t {
    HACK_IDLE = 0,     // none of its hooks has been reached
    HACK_ACTIVE = 1,   // a guard matched
    HACK_MISMATCH = 2, // a guard failed and none has matched before
};

// A named game action bound to an Amiga key.
struct GameCommand {
    const char* id;           // settings key
    const char* label;        // shown in the menu
    uint8_t raw_key;          // Amiga raw key code sent
    uint16_t default_keys[2]; // default SDL scancodes, 0 for none
};

// An extra host key mapping.
struct KeyMapEntry {
    uint16_t scancode; // SDL scancode
    uint8_t raw_key;   // Amiga raw key code
};

// A rectangle in beam units.
struct GameView {
    int32_t x, y, w, h; // x in lowres pixels as DIWSTRT counts, y in lines; w = 0: default
};

// The description of the one game; constant, read by everyone.
struct GameDef {
    const char* id;               // application id, preference folder and file names
    const char* title;            // shown in the window and the menu
    const GameDisk* disk_table;   // the disk roles
    uint32_t disk_count;          // rows in disk_table, at most 8
    int32_t drives[4];            // role booted in DF0-DF3, -1 for none
    const int32_t* drives_optional; // a second boot layout of four roles, or none
    uint32_t drive_count;         // floppy drives the game has, 1-4
    uint8_t pointer_sprites;      // bit n: sprite n draws the game's pointer
    GameView view;                // the game's picture
    uint32_t joysticks;           // joystick ports used; 0 for a mouse game
    const GameHack* const* hacks; // the hacks in menu order
    uint32_t hack_count;          // entries in hacks, at most 16
    const GameHack* system_cursor_hack; // the hack that shows the host's cursor, or none
    uint16_t menu_key;            // SDL scancode of the menu key; 0 means F1
    uint32_t no_state_keys;       // nonzero: no quick save and load keys
    const KeyMapEntry* keymap;    // extra key rows, or none
    uint32_t keymap_count;        // rows in keymap
    const GameCommand* commands;  // bindable game actions, or none
    uint32_t command_count;       // rows in commands
    uint32_t grab_keyboard;       // nonzero: the window grabs the keyboard
};

// The game linked into this program.
extern const GameDef game_def;

// Number of choices of a setting with choices (its list ends with none).
uint32_t game_setting_choices(const GameSetting& setting);
// Sets hack index to value and rebuilds the hook bitmap; -1 for an invalid
// index or value, which changes nothing.
int game_hack_set(Machine& m, uint32_t index, uint32_t value);
// Offers the instruction at pc to the hooks there; 1 when one did its work.
int game_hook_run(Machine& m, uint32_t pc);
// Calls the per-frame function of every hack that is on.
void game_hacks_frame(Machine& m);
// 1 when the game's system-cursor hack is on.
int game_system_cursor(Machine& m);
// The guard test: the anchor's bytes of chip or slow RAM have its CRC-32.
int game_anchor_ok(Machine& m, const CodeAnchor* anchor);
