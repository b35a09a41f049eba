// The window run of a game with hacks, driven by a script inside the test.
// A script's run must come out alike on every machine whatever its
// settings.ini holds and whatever the host's mouse does, so the hacks stay
// off unless the script turns them on, and only the script moves the
// Amiga's mouse.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/hooks/game.h"
#include "core/machine/amiga.h"
#include "core/script/script.h"
#include "sdl/settings.h"
#include "sdl/window.h"
#include "tests/host/window/window_fixture.h"
#include "tests/support/files.h"

Machine machine;

namespace {

// Frames each hack has run, counted while it is on.
uint32_t hack_frames[2];

void on_frame_a(Machine&, uint32_t)
{
    hack_frames[0]++;
}

void on_frame_b(Machine&, uint32_t)
{
    hack_frames[1]++;
}

// One hack on by default, one off by default that settings.ini turns on.
const GameHack hack_a = {{"a", "Hack A", "On by default.", 0, 1, nullptr}, nullptr, 0, on_frame_a};
const GameHack hack_b = {{"b", "Hack B", "Off by default.", 0, 0, nullptr}, nullptr, 0, on_frame_b};
const GameHack* const hacks[2] = {&hack_a, &hack_b};

int any_image(const uint8_t*, uint32_t)
{
    return 1;
}

const GameDisk disks[1] = {
    {"disk1", "Disk 1", 0, any_image},
};

class ScriptedRun : public WindowFixture {};

} // namespace

const GameDef game_def = {
    .id = "hackgame",
    .title = "Hack Game",
    .disk_table = disks,
    .disk_count = 1,
    .drives = {0, -1, -1, -1},
    .drives_optional = nullptr,
    .drive_count = 1,
    .pointer_sprites = 1,
    .view = {0, 0, 0, 0},
    .joysticks = 0,
    .hacks = hacks,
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

TEST_F(ScriptedRun, KeepsTheHacksOffAndAloneMovesTheMouse)
{
    const std::string ini = "hack.b=1\n";
    write_file(pref + "settings.ini", Bytes(ini.begin(), ini.end()));
    ASSERT_EQ(sdl_settings_load((pref + "settings.ini").c_str()), 0);
    Script script;
    script_init(script, "mouse 3 -2\nwait 5\n");
    run.machine = &machine;
    run.options = &line.options;
    run.script = &script;
    line.images[line.image_count++] = strdup(disk1.c_str());
    ASSERT_EQ(window_start(run, line), WINDOW_GO);
    const InputPorts before = machine.paula.ports;

    // The host's mouse moves all along, over the middle of the window.
    int code = WINDOW_GO;
    for (int i = 0; i < 20 && code == WINDOW_GO; i++) {
        SDL_Event motion = {};
        motion.type = SDL_EVENT_MOUSE_MOTION;
        motion.motion.windowID = SDL_GetWindowID(run.window);
        motion.motion.x = 300.0f + 10 * i;
        motion.motion.y = 200.0f + 5 * i;
        motion.motion.xrel = 10;
        motion.motion.yrel = 5;
        ASSERT_TRUE(SDL_PushEvent(&motion));
        code = window_pass(run);
    }
    EXPECT_EQ(code, 0) << "the script's end";
    EXPECT_EQ(sdl_hack_value(machine, 0), 0u);
    EXPECT_EQ(sdl_hack_value(machine, 1), 0u);
    EXPECT_EQ(hack_frames[0], 0u);
    EXPECT_EQ(hack_frames[1], 0u);
    EXPECT_EQ((machine.paula.ports.mouse_x - before.mouse_x) & 0xFF, 3);
    EXPECT_EQ((machine.paula.ports.mouse_y - before.mouse_y) & 0xFF, 0xFE);
}
