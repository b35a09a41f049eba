// The window tests' use of the X server's own tools: xdotool presses keys
// in a window and finds windows, xwd reads a window's or the screen's
// pixels back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/xvfb.h"

// Skips the test when xdotool and xwd are not installed (fails instead
// under CI).
#define X_TOOLS_REQUIRE()                                                                   \
    do {                                                                                    \
        if (program_on_path("xdotool").empty() || program_on_path("xwd").empty()) {         \
            if (std::getenv("CI"))                                                          \
                FAIL() << "xdotool or xwd is not installed (scripts/setup installs them)";  \
            GTEST_SKIP() << "xdotool or xwd is not installed (scripts/setup installs them)"; \
        }                                                                                   \
    } while (0)

// Presses and releases a key (an X keysym name such as F12) in the window,
// through the server. "" when xdotool did so.
std::string x_key(uint32_t window, const std::string& key);

// Presses a key (down) or lets it go, alone, in the window through the
// server, so that a key can be held across other keys. "" when xdotool
// did so.
std::string x_key_hold(uint32_t window, const std::string& key, bool down);

// Moves the pointer to (x, y) of the window and clicks the left button,
// through the server. "" when xdotool did so.
std::string x_click(uint32_t window, int x, int y);

// A window's pixels as 0x00RRGGBB, row by row.
struct XPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    std::string error; // why there is no picture, or ""
    uint32_t at(int x, int y) const { return pixels[(size_t)y * width + x]; }
};
// The window's contents as the X server holds them, read with xwd.
XPicture x_picture(uint32_t window);
// The whole screen as the X server shows it, read with xwd.
XPicture x_screen();
// Where the window's top left corner lies on the screen, as xdotool gives
// it. "" when it did so.
std::string x_window_origin(uint32_t window, int* x, int* y);
// The first window whose name is title; 0 when there is none yet.
uint32_t x_find_window(const std::string& title);
// The first window whose name is title, waiting up to 30 seconds for it;
// 0 when none showed.
uint32_t x_wait_window(const std::string& title);
// A window other than besides whose name is title, waiting up to 30
// seconds for it; 0 when none showed. Every window's name is read, since a
// search by name misses one whose name is set only in UTF-8, as SDL's
// message box sets it.
uint32_t x_wait_window_besides(const std::string& title, uint32_t besides);
