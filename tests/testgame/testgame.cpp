// The test game's description.
#include "tests/testgame/testgame.h"

#include <cstring>

#include "core/machine/amiga.h"

// The length is compared before the mark is read, so memcmp stays inside the image; a null image
// or one of another size gives 0.
static int has_mark(const uint8_t* image, uint32_t length, const char* mark)
{
    return image && length == ADF_SIZE
           && std::memcmp(image + TESTGAME_MARK_OFFSET, mark, 4) == 0;
}

int testgame_identify_disk1(const uint8_t* image, uint32_t length)
{
    return has_mark(image, length, "TST1");
}

int testgame_identify_disk2(const uint8_t* image, uint32_t length)
{
    return has_mark(image, length, "TST2");
}

// The save disk has no identify function, so its pointer is null and must be checked before a
// call. The order matters: game_def.drives refers to 0 and 2, Disk 1 and the save disk, and fills
// the slots past drive_count with -1.
const GameDisk testgame_disks[3] = {
    {"disk1", "Disk 1", 0, testgame_identify_disk1},
    {"disk2", "Disk 2", 0, testgame_identify_disk2},
    {"save", "Save disk", 1, nullptr},
};

const GameDef game_def = {
    .id = "testgame",
    .title = "Test Game",
    .disk_table = testgame_disks,
    .disk_count = 3,
    .drives = {0, 2, -1, -1},
    .drives_optional = nullptr,
    .drive_count = 2,
    .pointer_sprites = 1,
    .view = {0, 0, 0, 0}, // the default picture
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
