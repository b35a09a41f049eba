// The description of Vorthane: Beyond the Rim.
#include "game/vorthane.h"

const GameDisk vorthane_disks[3] = {
    {"disk1", "Disk 1", 0, vorthane_identify_disk1},
    {"disk2", "Disk 2", 0, vorthane_identify_disk2},
    {"save", "Save disk", 1, nullptr},
};

const GameDef game_def = {
    .id = "vorthane",
    .title = "Vorthane: Beyond the Rim",
    .disk_table = vorthane_disks,
    .disk_count = 3,
    // The game boots from Disk 1 in DF0 and asks for Disk 2 there later; it
    // keeps its saves on the disk in DF1.
    .drives = {0, 2, -1, -1},
    .drives_optional = nullptr,
    .drive_count = 2,
    .pointer_sprites = 1, // sprite 0 is the game's pointer
    .view = {129, 56, 320, 200},
    .joysticks = 0,
    .hacks = vorthane_hacks,
    .hack_count = 3,
    .system_cursor_hack = &vorthane_hack_system_cursor,
    .menu_key = 0,
    .no_state_keys = 0,
    .keymap = nullptr,
    .keymap_count = 0,
    .commands = nullptr,
    .command_count = 0,
    .grab_keyboard = 0,
};
