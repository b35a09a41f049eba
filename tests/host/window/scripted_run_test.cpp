// The window run of the host tests' game, whose hacks are one off and one on
// by default, driven by a script inside the test.
// A script's run must come out alike on every machine whatever its
// settings.ini holds and whatever the host's mouse does, so the hacks stay
// off unless the script turns them on, and only the script moves the
// Amiga's mouse.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/machine/amiga.h"
#include "core/script/script.h"
#include "sdl/settings.h"
#include "sdl/window.h"
#include "tests/host/window/window_fixture.h"
#include "tests/support/files.h"

Machine machine;

namespace {

class ScriptedRun : public WindowFixture {};

} // namespace

TEST_F(ScriptedRun, KeepsTheHacksOffAndAloneMovesTheMouse)
{
    const std::string ini = "hack.turbo=1\n";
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
    EXPECT_EQ((machine.paula.ports.mouse_x - before.mouse_x) & 0xFF, 3);
    EXPECT_EQ((machine.paula.ports.mouse_y - before.mouse_y) & 0xFF, 0xFE);
}
