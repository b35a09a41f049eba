// The pieces of the window's input and pacing that need no window: the
// pacing deadline, the key tables and the keys the Amiga holds, the mouse
// hand-over's two ways and the controllers' sticks and ports.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/machine/amiga.h"
#include "core/machine/paula.h"
#include "sdl/keys.h"
#include "sdl/mouse.h"
#include "sdl/pacing.h"
#include "sdl/pad.h"
#include "tests/support/machine_fixture.h"

TEST(Pacing, SleepsToTheDeadlineAndDropsLongDelays)
{
    struct Case {
        uint64_t now, deadline;
        uint64_t sleep, deadline_after;
    };
    const uint64_t d = 1000000000;
    const Case cases[] = {
        {d - 5000000, d, 5000000, d},                    // early: sleep the rest
        {d, d, 0, d},                                    // on time
        {d + 50000000, d, 0, d},                         // late: run the next pass at once
        {d + PACE_GIVE_UP_NS - 1, d, 0, d},              // 200,318,870 behind: still catching up
        {d + PACE_GIVE_UP_NS, d, 0, d + PACE_GIVE_UP_NS}, // 200,318,871 behind: the time is dropped
        {d + 3000000000, d, 0, d + 3000000000},
    };
    for (const Case& c : cases) {
        uint64_t deadline = c.deadline;
        EXPECT_EQ(sdl_pace(c.now, deadline), c.sleep) << c.now - c.deadline;
        EXPECT_EQ(deadline, c.deadline_after) << c.now - c.deadline;
    }
}

// The loop's clock as a host sees it: every pass takes work_ns, and one
// pass stalls for stall_ns. Counts the passes after the stall that ran
// without sleeping before the loop was on time again.
static int passes_behind_after_stall(uint64_t work_ns, uint64_t stall_ns)
{
    uint64_t now = 0;
    uint64_t deadline = 0;
    int late = 0;
    for (int pass = 0; pass < 200; pass++) {
        deadline += PACE_FRAME_NS;
        now += work_ns + (pass == 50 ? stall_ns : 0);
        uint64_t sleep = sdl_pace(now, deadline);
        if (pass > 50 && sleep == 0)
            late++;
        now += sleep;
    }
    return late;
}

TEST(Pacing, HostThatFallsBehindBySecondsRunsNoBurstOfFrames)
{
    EXPECT_EQ(passes_behind_after_stall(2000000, 0), 0);
    // 150 ms behind: caught up within the next frames (each pass gains
    // 18 ms), not dropped.
    int caught_up = passes_behind_after_stall(2000000, 150000000);
    EXPECT_GE(caught_up, 7);
    EXPECT_LE(caught_up, 9);
    // Seconds behind: the deadline starts again, so the passes after the
    // stall sleep as usual.
    EXPECT_EQ(passes_behind_after_stall(2000000, 3000000000), 0);
    EXPECT_EQ(passes_behind_after_stall(2000000, 60000000000), 0);
}

TEST(Keys, BuiltInTableGivesUsKeyboardRawKeys)
{
    struct Case {
        int scancode;
        int raw;
    };
    const Case cases[] = {
        {4, 0x20},  {5, 0x35},  {16, 0x37}, {20, 0x10}, {29, 0x31}, // A B M Q Z
        {30, 0x01}, {38, 0x09}, {39, 0x0A},                         // 1 9 0
        {40, 0x44}, {41, 0x45}, {42, 0x41}, {43, 0x42}, {44, 0x40}, // Return Esc BS Tab Space
        {58, 0x50}, {62, 0x54}, {67, 0x59},                         // F1 F5 F10
        {76, 0x46}, {79, 0x4E}, {80, 0x4F}, {81, 0x4D}, {82, 0x4C}, // Del, arrows
        {224, 0x63}, {225, 0x60}, {226, 0x64}, {229, 0x61}, {230, 0x65},
        // Dropped: nothing, punctuation, F11, F12, the keypad, Right Ctrl,
        // the GUI keys, and numbers no key has.
        {0, -1}, {45, -1}, {68, -1}, {69, -1}, {89, -1}, {228, -1}, {227, -1}, {231, -1},
        {511, -1}, {-3, -1}, {100000, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdl_key_builtin(c.scancode), c.raw) << c.scancode;
}

TEST(Keys, GameCommandsAndKeyMapComeBeforeTheBuiltInTable)
{
    EXPECT_EQ(sdl_key_amiga(16), 0x37);  // m: bound to the map command
    EXPECT_EQ(sdl_key_amiga(72), 0x19);  // Pause: the pause command's second key
    EXPECT_EQ(sdl_key_amiga(4), 0x30);   // a: the game's key map
    EXPECT_EQ(sdl_key_amiga(100), 0x30); // a key only the map has
    EXPECT_EQ(sdl_key_amiga(5), 0x35);   // b: the built-in table
    EXPECT_EQ(sdl_key_amiga(45), -1);
}

TEST(KeysHeld, ReleasedInRawKeyOrderAndNeverTwice)
{
    MachinePtr m = make_machine();
    sdl_keys_release(*m); // none held from an earlier test
    int32_t tail = m->key_tail;
    sdl_key_send(*m, 0x40, 0); // space
    sdl_key_send(*m, 0x20, 0); // A
    sdl_key_send(*m, 0x4C, 0); // up
    sdl_key_send(*m, 0x4C, 1);
    sdl_keys_release(*m);      // the menu opens with space and A down
    sdl_keys_release(*m);      // and stays open: nothing more
    sdl_key_send(*m, 0x40, 1); // space let go after the menu closed
    sdl_key_send(*m, 0x12, 1); // E pressed while the menu was open
    sdl_key_send(*m, 0x20, 0); // A pressed again: the game's once more
    sdl_key_send(*m, 0x20, 1);
    EXPECT_EQ(keys_queued(*m, tail),
              (std::vector<uint8_t>{0x40, 0x20, 0x4C, 0xCC, 0xA0, 0xC0, 0x20, 0xA0}));
}

// A 960 x 600 window of as many pixels showing the view {9, 31, 320, 200}
// three times over.
static VideoPlacement placement_3x()
{
    VideoPlacement place;
    EXPECT_EQ(video_place(960, 600, {9, 31, 320, 200}, 0, 0, place), 0);
    EXPECT_EQ(place.w, 960);
    return place;
}

TEST(MouseRelative, SendsWholeGamePixelsAndCarriesTheRest)
{
    struct Case {
        float ax, ay;
        int dx, dy;
        float rest_x, rest_y;
    };
    const Case cases[] = {
        {2.5f, -1.75f, 2, -1, 0.5f, -0.75f}, // truncated toward zero
        {0.9f, -0.9f, 0, 0, 0.9f, -0.9f},
        {300.0f, -128.5f, 127, -127, 173.0f, -1.5f}, // at most 127 a frame
        {1e30f, -1e30f, 127, -127, 1e30f, -1e30f},   // no overflow for absurd motion
    };
    for (const Case& c : cases) {
        MouseState mouse = {};
        mouse.ax = c.ax;
        mouse.ay = c.ay;
        MouseMove move = mouse_relative(mouse);
        EXPECT_EQ(move.dx, c.dx) << c.ax;
        EXPECT_EQ(move.dy, c.dy) << c.ay;
        EXPECT_FLOAT_EQ(mouse.ax, c.rest_x) << c.ax;
        EXPECT_FLOAT_EQ(mouse.ay, c.rest_y) << c.ay;
    }
}

TEST(MouseRelative, MotionIsCountedInGamePixels)
{
    MouseState mouse = {};
    VideoPlacement place = placement_3x();
    mouse_motion_add(mouse, 30.0f, -6.0f, place, 960, 600);
    EXPECT_FLOAT_EQ(mouse.ax, 10.0f);
    EXPECT_FLOAT_EQ(mouse.ay, -2.0f);
    // A window of 480 x 300 coordinates holding 960 x 600 pixels: a
    // coordinate is two pixels.
    mouse = {};
    mouse_motion_add(mouse, 30.0f, -6.0f, place, 480, 300);
    EXPECT_FLOAT_EQ(mouse.ax, 20.0f);
    EXPECT_FLOAT_EQ(mouse.ay, -4.0f);
}

TEST(MouseAbsolute, SteersTheGamePointerTowardsTheHostPointer)
{
    VideoPlacement place = placement_3x();
    struct Case {
        float x, y; // host pointer in the window
        int px, py; // game pointer in frame units
        int dx, dy;
    };
    const Case cases[] = {
        {480.0f, 300.0f, 100, 100, 69, 31},   // target (169, 131)
        {480.0f, 300.0f, 169, 131, 0, 0},
        {480.0f, 300.0f, 0, 0, 127, 127},     // far: at most 127
        {480.0f, 300.0f, 328, 250, -127, -119},
        {0.0f, 0.0f, 9, 31, -1, -1},          // at the top-left edge: pushed on
        {0.0f, 0.0f, 5, 20, -1, -1},          // beyond it too
        {0.0f, 0.0f, 20, 40, -11, -9},        // towards it
        {959.9f, 599.9f, 328, 230, 1, 1},     // the bottom-right edge
        {959.9f, 599.9f, 340, 300, 1, 1},
        {959.9f, 599.9f, 300, 200, 28, 30},
    };
    for (const Case& c : cases) {
        MouseState mouse = {};
        mouse.x = c.x;
        mouse.y = c.y;
        mouse.ax = 5.0f;
        mouse.ay = -5.0f;
        MouseMove move = mouse_absolute(mouse, place, 960, 600, c.px, c.py);
        EXPECT_EQ(move.dx, c.dx) << c.x << "," << c.y << " pointer " << c.px << "," << c.py;
        EXPECT_EQ(move.dy, c.dy) << c.x << "," << c.y << " pointer " << c.px << "," << c.py;
        EXPECT_EQ(mouse.ax, 0.0f);
        EXPECT_EQ(mouse.ay, 0.0f);
    }
}

TEST(MouseAbsolute, PointerOverTheBlackBordersAimsAtTheNearestEdge)
{
    // A 1,000 x 1,000 window: the picture is 1,000 x 625 at (0, 187).
    VideoPlacement place;
    ASSERT_EQ(video_place(1000, 1000, {9, 31, 320, 200}, 0, 1, place), 0);
    MouseState mouse = {};
    mouse.x = 500.0f;
    mouse.y = 50.0f; // above the picture
    MouseMove move = mouse_absolute(mouse, place, 1000, 1000, 169, 31);
    EXPECT_EQ(move.dx, 0);  // the middle column, 9 + 160, where the pointer is
    EXPECT_EQ(move.dy, -1); // the top line, where the pointer is: pushed on
    mouse.y = 990.0f;       // below it
    move = mouse_absolute(mouse, place, 1000, 1000, 169, 100);
    EXPECT_EQ(move.dy, 127); // towards the bottom line 230, at most 127 a frame
}

TEST(MouseTinyWindow, PlacementAndMotionStayFinite)
{
    // A window about a pixel wide at the "float" scale still shows the
    // view on a pixel: a pixel of motion crosses the whole view, and the
    // host pointer in that pixel's middle aims at the view's middle.
    struct Case {
        int window_w, window_h;
        float x, y; // host pointer in the middle of the picture's pixel
    };
    const Case cases[] = {
        {1, 1, 0.5f, 0.5f},
        {1, 600, 0.5f, 299.5f},
    };
    const FrameRect view = {9, 31, 320, 200};
    for (const Case& c : cases) {
        VideoPlacement place;
        ASSERT_EQ(video_place(c.window_w, c.window_h, view, 0, 1, place), 0);
        MouseState mouse = {};
        mouse_motion_add(mouse, 1.0f, 1.0f, place, c.window_w, c.window_h);
        EXPECT_FLOAT_EQ(mouse.ax, 320.0f) << c.window_w << "x" << c.window_h;
        EXPECT_FLOAT_EQ(mouse.ay, 200.0f) << c.window_w << "x" << c.window_h;
        MouseMove move = mouse_relative(mouse);
        EXPECT_EQ(move.dx, 127);
        EXPECT_EQ(move.dy, 127);
        EXPECT_TRUE(std::isfinite(mouse.ax) && std::isfinite(mouse.ay));
        mouse.x = c.x;
        mouse.y = c.y;
        move = mouse_absolute(mouse, place, c.window_w, c.window_h, 169, 131);
        EXPECT_EQ(move.dx, 0) << c.window_w << "x" << c.window_h; // the view's middle
        EXPECT_EQ(move.dy, 0) << c.window_w << "x" << c.window_h;
    }
}

TEST(Pad, StickCountsBeyondHalfWay)
{
    struct Case {
        int x, y;
        uint32_t bits;
    };
    const Case cases[] = {
        {0, 0, 0},
        {-16383, 0, 0}, {-16384, 0, JOY_LEFT},
        {16382, 0, 0},  {16383, 0, JOY_RIGHT},
        {0, -16384, JOY_UP}, {0, 16383, JOY_DOWN},
        {-32768, 32767, JOY_LEFT | JOY_DOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pad_stick_bits(c.x, c.y), c.bits) << c.x << "," << c.y;
}

TEST(Pad, ControllersFillPort2ThenPort1WithTwoJoysticks)
{
    EXPECT_EQ(pad_port_for(2, 0, 0), 1); // first: player 1 in port 2
    EXPECT_EQ(pad_port_for(2, 0, 1), 0); // second: player 2 in port 1
    EXPECT_EQ(pad_port_for(2, 1, 1), 1); // third: port 2
    EXPECT_EQ(pad_port_for(2, 1, 0), 1);
    EXPECT_EQ(pad_port_for(1, 0, 1), 1); // one port: always port 2
}
