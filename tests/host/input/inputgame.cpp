// A game for the input tests: two joystick ports, game commands (one with
// an id long enough to fill the stored text of the bindings), a key map
// row that overrides the built-in table, and no quick-state keys.
#include "core/hooks/game.h"

static const GameDisk input_disks[1] = {
    {"disk1", "Disk 1", 0, nullptr},
};

static const GameCommand input_commands[3] = {
    {"map", "Show the map", 0x37, {16, 0}},      // m
    {"pause", "Pause", 0x19, {19, 72}},          // p, Pause
    {"a_command_whose_id_is_long_enough_to_fill_the_stored_text", "Long", 0x5F, {0, 0}},
};

static const KeyMapEntry input_keymap[2] = {
    {4, 0x30},   // a: not the built-in 0x20
    {100, 0x30}, // the key beside left Shift, which the built-in table lacks
};

const GameDef game_def = {
    .id = "inputgame",
    .title = "Input Game",
    .disk_table = input_disks,
    .disk_count = 1,
    .drives = {0, -1, -1, -1},
    .drives_optional = nullptr,
    .drive_count = 1,
    .pointer_sprites = 1,
    .view = {0, 0, 0, 0},
    .joysticks = 2,
    .hacks = nullptr,
    .hack_count = 0,
    .system_cursor_hack = nullptr,
    .menu_key = 53, // the key left of 1
    .no_state_keys = 1,
    .keymap = input_keymap,
    .keymap_count = 2,
    .commands = input_commands,
    .command_count = 3,
    .grab_keyboard = 0,
};
