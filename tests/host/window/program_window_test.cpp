// oskavelle-testgame as the user starts it, in a window on the test's X
// server: it boots a Disk 1 built here, plays into SDL's dummy audio
// driver, takes F12 screenshots and F5 and F9 states pressed through the
// server, and ends with exit code 0 when the window is closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "asm/headless_idle.h"
#include "tests/host/window/x_tools.h"
#include "tests/support/disk_files.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/x_close.h"
#include "tests/support/xvfb.h"

namespace {

// Waits up to 30 seconds for the program to print text.
bool printed(const RunningProcess& program, const std::string& text)
{
    for (int i = 0; i < 1500; i++) {
        if (process_output(program).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

uint32_t window_of(const std::string& title)
{
    for (int i = 0; i < 1500; i++) {
        if (uint32_t window = x_find_window(title))
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

} // namespace

TEST(ProgramWindow, BootsShowsTakesShotsAndStatesAndQuitsWhenClosed)
{
    XVFB_REQUIRE();
    X_TOOLS_REQUIRE();
    TempDir dir;
    Bytes image = adf_image("TST1", 1);
    std::copy(asm_headless_idle, asm_headless_idle + asm_headless_idle_size, image.begin());
    std::string disk1 = dir.at("disk1.adf");
    write_file(disk1, image);
    std::string pref = dir.at("pref");
    RunningProcess program = process_start(
        OSK_TESTGAME_PROGRAM, {"--pref", pref, disk1}, dir.path,
        {{"SDL_AUDIO_DRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    uint32_t window = window_of("Test Game");
    ASSERT_NE(window, 0u) << process_finish(program, 5).err;
    ASSERT_TRUE(printed(program, "Unknown dump of Disk 1: running anyway"));

    // The idle bootblock leaves the frame black: the whole window is.
    XPicture picture = x_picture(window);
    ASSERT_EQ(picture.error, "");
    EXPECT_EQ(picture.width, 960);
    EXPECT_EQ(picture.height, 768);
    EXPECT_EQ(std::count(picture.pixels.begin(), picture.pixels.end(), 0u),
              (long)picture.pixels.size());

    EXPECT_EQ(x_key(window, "F12"), "");
    EXPECT_TRUE(printed(program, "shot " + pref + "/shots/frame-"));
    EXPECT_EQ(x_key(window, "F5"), "");
    EXPECT_TRUE(printed(program, "state saved to " + pref + "/state.sav (frame "));
    EXPECT_EQ(x_key(window, "F9"), "");
    EXPECT_TRUE(printed(program, "state loaded from " + pref + "/state.sav (frame "));

    ASSERT_EQ(x_close_window(window), "");
    ProcessRun run = process_finish(program, 60);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nframes "), std::string::npos) << run.out;
    EXPECT_TRUE(file_exists(pref + "/state.sav"));
    Bytes settings = read_file(pref + "/settings.ini");
    EXPECT_EQ(std::string(settings.begin(), settings.end()), "disk.disk1=" + disk1 + "\n");
}
