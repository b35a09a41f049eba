// The window run of the test game inside a test: an X server of the test's
// own, the host's state cleared, a Disk 1 that idles, message boxes
// recorded instead of shown, and the window shut down at the end. Each test
// program defines the one machine it runs.
#pragma once
#include <SDL3/SDL_video.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "asm/headless_idle.h"
#include "core/machine/amiga.h"
#include "sdl/disks.h"
#include "sdl/options.h"
#include "sdl/report.h"
#include "sdl/window.h"
#include "tests/host/host_support.h"
#include "tests/support/disk_files.h"
#include "tests/support/files.h"
#include "tests/support/xvfb.h"

extern Machine machine;

// One message box that the window run would have shown.
struct MessageBoxCall {
    uint32_t flags;
    std::string title;
    std::string message;
    SDL_Window* parent;
    bool parent_open; // the parent was still a window of SDL's then
};
inline std::vector<MessageBoxCall> message_boxes;
// Records the box in place of SDL's, which would wait for someone to press
// OK.
inline bool message_box_record(uint32_t flags, const char* title, const char* message,
                               SDL_Window* parent)
{
    message_boxes.push_back({flags, title, message, parent, SDL_GetWindowID(parent) != 0});
    return true;
}

class WindowFixture : public testing::Test {
protected:
    TempDir dir;
    std::string pref = dir.at("pref") + "/";
    std::string state = dir.at("state.sav");
    std::string disk1 = dir.at("disk1.adf");
    SdlCommandLine line = {};
    WindowRun run = {};
    MessageBoxFn shown_box = window_message_box;

    void SetUp() override
    {
        window_message_box = message_box_record;
        message_boxes.clear();
        XVFB_REQUIRE();
        setenv("SDL_AUDIO_DRIVER", "dummy", 1);
        host_reset();
        sdl_booted = 0;
        sdl_fatal_shown = 0;
        write_file(disk1, boot_disk(asm_headless_idle, asm_headless_idle_size));
        std::filesystem::create_directory(dir.at("pref"));
        amiga_init(machine);
        ASSERT_EQ(sdl_disks_init(pref.c_str()), 0);
    }
    void TearDown() override
    {
        if (run.open)
            window_shutdown(run);
        window_message_box = shown_box;
    }
    void passes(int n)
    {
        for (int i = 0; i < n; i++)
            ASSERT_EQ(window_pass(run), WINDOW_GO);
    }
};
