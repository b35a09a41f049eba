// The window run of the test game inside a test: an X server of the test's
// own, the host's state cleared, a Disk 1 that idles, and the window shut
// down at the end. Each test program defines the one machine it runs.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

class WindowFixture : public testing::Test {
protected:
    TempDir dir;
    std::string pref = dir.at("pref") + "/";
    std::string state = dir.at("state.sav");
    std::string disk1 = dir.at("disk1.adf");
    SdlCommandLine line = {};
    WindowRun run = {};

    void SetUp() override
    {
        XVFB_REQUIRE();
        setenv("SDL_AUDIO_DRIVER", "dummy", 1);
        host_reset();
        sdl_booted = 0;
        write_file(disk1, boot_disk(asm_headless_idle, asm_headless_idle_size));
        std::filesystem::create_directory(dir.at("pref"));
        amiga_init(machine);
        ASSERT_EQ(sdl_disks_init(pref.c_str()), 0);
    }
    void TearDown() override
    {
        if (run.open)
            window_shutdown(run);
    }
    void passes(int n)
    {
        for (int i = 0; i < n; i++)
            ASSERT_EQ(window_pass(run), WINDOW_GO);
    }
};
