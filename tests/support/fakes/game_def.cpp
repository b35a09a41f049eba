// Stand-in for the game definition: a mouse game with one drive and no hacks.
#include "core/game.h"

const GameDef game_def = {
    .id = "test",
    .title = "Test",
    .disk_table = nullptr,
    .disk_count = 0,
    .drives = {-1, -1, -1, -1},
    .drives_optional = nullptr,
    .drive_count = 1,
    .pointer_sprites = 0,
    .view = {0, 0, 0, 0},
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
