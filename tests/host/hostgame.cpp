// The host tests' game: the test game's disks with known dumps and hacks.
#include "tests/host/hostgame.h"

#include <cstring>

#include "core/machine/amiga.h"
#include "sdl/asset.h"
#include "sdl/dumps.h"

static int has_mark(const uint8_t* image, uint32_t length, const char* mark)
{
    return image && length == ADF_SIZE && std::memcmp(image + 1020, mark, 4) == 0;
}

static int host_identify_disk1(const uint8_t* image, uint32_t length)
{
    return has_mark(image, length, "TST1");
}

static int host_identify_disk2(const uint8_t* image, uint32_t length)
{
    return has_mark(image, length, "TST2");
}

static const GameDisk host_disks[3] = {
    {"disk1", "Disk 1", 0, host_identify_disk1},
    {"disk2", "Disk 2", 0, host_identify_disk2},
    {"save", "Save disk", 1, nullptr},
};

static const char* const speed_choices[] = {"slow", "normal", "fast", nullptr};

static const GameHack host_turbo = {
    {"turbo", "Turbo", "Runs faster.", 0, 0, nullptr}, nullptr, 0, nullptr};
static const GameHack host_speed = {
    {"speed", "Speed", "How fast.", 1, 1, speed_choices}, nullptr, 0, nullptr};
static const GameHack* const host_hacks[] = {&host_turbo, &host_speed};

static const int32_t host_drives_optional[4] = {0, 2, 1, -1};

const GameDef game_def = {
    .id = "hostgame",
    .title = "Host Game",
    .disk_table = host_disks,
    .disk_count = 3,
    .drives = {0, 2, -1, -1},
    .drives_optional = host_drives_optional,
    .drive_count = 3,
    .pointer_sprites = 1,
    .view = {0, 0, 0, 0},
    .joysticks = 0,
    .hacks = host_hacks,
    .hack_count = 2,
    .system_cursor_hack = nullptr,
    .menu_key = 0,
    .no_state_keys = 0,
    .keymap = nullptr,
    .keymap_count = 0,
    .commands = nullptr,
    .command_count = 0,
    .grab_keyboard = 0,
};

const char* const host_save_rejection = "a Microsoft Cabinet file, not an Amiga disk";

const KnownDump sdl_dumps[] = {
    {HOST_DISK1_VERIFIED, "disk1", nullptr, DUMP_VERIFIED, "Host Disk 1 (release)"},
    {HOST_DISK1_KNOWN, "disk1", nullptr, DUMP_KNOWN, "Host Disk 1 (budget)"},
    {HOST_DISK2_VERIFIED, "disk2", nullptr, DUMP_VERIFIED, "Host Disk 2 (release)"},
    {HOST_SAVE_REJECTED, "save", nullptr, DUMP_REJECTED, host_save_rejection},
    {HOST_SAVE_KNOWN, "save", nullptr, DUMP_KNOWN, "Blank save disk"},
    {HOST_STRAY_ROLE, "disk9", nullptr, DUMP_KNOWN, "Stray row"},
    {HOST_DISK1_GERMAN, "disk1", "German", DUMP_VERIFIED, "Host Disk 1 (German)"},
    {HOST_DISK2_GERMAN, "disk2", "German", DUMP_VERIFIED, "Host Disk 2 (German)"},
    {HOST_DISK2_FRENCH, "disk2", "French", DUMP_VERIFIED, "Host Disk 2 (French)"},
    {HOST_DISK1_REJECTED, "disk1", nullptr, DUMP_REJECTED, "a cracked copy; use an original"},
};
const uint32_t sdl_dump_count = sizeof sdl_dumps / sizeof sdl_dumps[0];

const SdlAsset sdl_menu_game[] = {{nullptr, nullptr, 0}};
