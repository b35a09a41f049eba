// The window tests' game: a view small enough for a CPU model of the CRT
// filter, away from the frame buffer's edges, so that a placement that
// reads the wrong rows or columns shows.
#include "core/hooks/game.h"

static const GameDisk window_disks[1] = {
    {"disk1", "Disk 1", 0, nullptr},
};

const GameDef game_def = {
    .id = "windowgame",
    .title = "Window Game",
    .disk_table = window_disks,
    .disk_count = 1,
    .drives = {0, -1, -1, -1},
    .drives_optional = nullptr,
    .drive_count = 1,
    .pointer_sprites = 1,
    .view = {130, 60, 48, 30}, // frame units {10, 35, 48, 30}
    .joysticks = 0,
    .hacks = nullptr,
    .hack_count = 0,
    .system_cursor_hack = nullptr,
    .menu_key = 0,
    .no_state_keys = 0,
    .keymap = nullptr,
    .keymap_count = 0,
    .commands = nullptr,
    .command_count = 0,
    .grab_keyboard = 0,
};
