// The video output's pieces that need no window: the view in frame units,
// the picture's placement, the CRT path's half-resolution copy and the
// check of the GL context.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sdl/video.h"
#include "tests/support/machine_fixture.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(VideoView, BeamUnitsBecomeFrameUnitsInsideTheBuffer)
{
    struct Case {
        GameView view;
        FrameRect expected;
        int result;
    };
    const Case cases[] = {
        {{129, 56, 320, 200}, {9, 31, 320, 200}, 0},  // this game's
        {{0, 0, 0, 0}, {0, 17, 320, 256}, 0},         // the default, taken untested
        {{5, 5, 0, 7}, {0, 17, 320, 256}, 0},
        {{120, 25, 335, 288}, {0, 0, 335, 288}, 0},   // the whole buffer
        {{119, 56, 320, 200}, {-1, 31, 320, 200}, -1}, // left of the buffer
        {{129, 24, 320, 200}, {9, -1, 320, 200}, -1},  // above it
        {{136, 56, 320, 200}, {16, 31, 320, 200}, -1}, // one column past the right edge
        {{129, 114, 320, 200}, {9, 89, 320, 200}, -1}, // one line past the bottom
        {{129, 56, 320, -1}, {9, 31, 320, -1}, -1},
    };
    for (const Case& c : cases) {
        FrameRect out{};
        EXPECT_EQ(video_view_of(c.view, out), c.result) << c.view.x << "," << c.view.y;
        EXPECT_EQ(out.x, c.expected.x);
        EXPECT_EQ(out.y, c.expected.y);
        EXPECT_EQ(out.w, c.expected.w);
        EXPECT_EQ(out.h, c.expected.h);
    }
    // The test game has no view of its own.
    FrameRect out{};
    EXPECT_EQ(sdl_video_view(out), 0);
    EXPECT_EQ(out.y, 17);
    EXPECT_EQ(out.w, 320);
}

TEST(VideoPlace, WholeMultiplesAspectAndForcedScale)
{
    const FrameRect view = {9, 31, 320, 200};
    struct Case {
        int window_w, window_h, forced, scale;
        int x, y, w, h;
    };
    const Case cases[] = {
        {1280, 960, 0, 0, 0, 80, 1280, 800},   // integer: 4 times
        {1280, 960, 0, 1, 0, 80, 1280, 800},   // float: the same
        {1000, 1000, 0, 1, 0, 187, 1000, 625}, // float: full width
        {1000, 400, 0, 1, 180, 0, 640, 400},   // float: full height
        {1000, 1000, 0, 0, 20, 200, 960, 600}, // integer: 3 times
        {300, 150, 0, 0, -10, -25, 320, 200},  // not even once: cut, centred
        {1280, 800, 2, 1, 320, 200, 640, 400}, // forced 2 where 4 would fit
        {700, 450, 3, 1, 30, 25, 640, 400},    // forced 3 where only 2 fits
        {300, 150, 2, 0, -10, -25, 320, 200},  // forced, not even once
        {333, 201, 0, 1, 6, 0, 321, 201},      // float: divisions truncate
        {1, 1, 0, 1, 0, 0, 1, 1},              // float: never less than a pixel
        {1, 600, 0, 1, 0, 299, 1, 1},
    };
    for (const Case& c : cases) {
        VideoPlacement out{};
        ASSERT_EQ(video_place(c.window_w, c.window_h, view, c.forced, c.scale, out), 0);
        EXPECT_EQ(out.x, c.x) << c.window_w << "x" << c.window_h;
        EXPECT_EQ(out.y, c.y) << c.window_w << "x" << c.window_h;
        EXPECT_EQ(out.w, c.w) << c.window_w << "x" << c.window_h;
        EXPECT_EQ(out.h, c.h) << c.window_w << "x" << c.window_h;
        EXPECT_EQ(out.window_w, c.window_w);
        EXPECT_EQ(out.window_h, c.window_h);
        EXPECT_EQ(std::memcmp(&out.source, &view, sizeof view), 0);
    }
}

TEST(VideoPlace, FailsForAnEmptyWindowOrAnInvalidView)
{
    VideoPlacement out{};
    const FrameRect view = {9, 31, 320, 200};
    EXPECT_EQ(video_place(0, 600, view, 0, 1, out), -1);
    EXPECT_EQ(video_place(800, 0, view, 0, 0, out), -1);
    EXPECT_EQ(video_place(-5, 600, view, 2, 0, out), -1);
    EXPECT_EQ(video_place(800, 600, FrameRect{16, 31, 320, 200}, 0, 1, out), -1);
    EXPECT_EQ(video_place(800, 600, FrameRect{9, 31, 0, 200}, 0, 0, out), -1);
}

TEST(VideoCrtHalf, AveragesEachTwoByTwoPerComponentRounded)
{
    MachinePtr m = make_machine();
    const FrameRect view = {3, 5, 2, 2};
    // Frame pixels of view column c, line l: rows 2 (y + l) and the next,
    // columns 2 (x + c) and the next.
    auto put = [&](int c, int l, uint32_t a, uint32_t b, uint32_t d, uint32_t e) {
        int row = 2 * (view.y + l);
        int column = 2 * (view.x + c);
        m->frame[row][column] = a;
        m->frame[row][column + 1] = b;
        m->frame[row + 1][column] = d;
        m->frame[row + 1][column + 1] = e;
    };
    put(0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);   // no carry out of a component
    put(1, 0, 0x010203, 0x020203, 0x020203, 0x020203);   // 7 + 2 >> 2 = 2; 8 + 2 >> 2 = 2; 12 + 2 >> 2 = 3
    put(0, 1, 0x000001, 0x000000, 0x000001, 0x000000);   // 2 + 2 >> 2 = 1
    put(1, 1, 0x00FF01, 0x000000, 0x000000, 0x000000);   // 255 + 2 >> 2 = 64; 1 + 2 >> 2 = 0
    m->frame[2 * view.y][2 * view.x + 4] = 0x123456;     // outside the view
    uint32_t out[4] = {};
    video_crt_half(*m, view, out);
    EXPECT_EQ(out[0], 0xFFFFFFu);
    EXPECT_EQ(out[1], 0x020203u);
    EXPECT_EQ(out[2], 0x000001u);
    EXPECT_EQ(out[3], 0x004000u);
}

static const char* version_text;
static const char* absent_entry;

static const GLubyte* OSK_GLAPI fake_get_string(GLenum name)
{
    return name == GL_VERSION ? reinterpret_cast<const GLubyte*>(version_text) : nullptr;
}

static void OSK_GLAPI fake_entry() {}

static void* fake_lookup(const char* name)
{
    if (absent_entry && std::strcmp(name, absent_entry) == 0)
        return nullptr;
    if (std::strcmp(name, "glGetString") == 0)
        return reinterpret_cast<void*>(&fake_get_string);
    return reinterpret_cast<void*>(&fake_entry);
}

TEST(VideoGlLoad, NeedsOpenGl33WithEveryEntryPoint)
{
    struct Case {
        const char* version;
        const char* absent;
        int result;
        const char* messages;
    };
    const Case cases[] = {
        {"3.3 (Core Profile) Mesa 22.3.6", nullptr, 0, ""},
        {"4.6.0 NVIDIA 535", nullptr, 0, ""},
        {"3.2 Mesa", nullptr, -1, "video: OpenGL 3.3 needed, the context has 3.2\n"},
        {"2.1 Mesa", nullptr, -1, "video: OpenGL 3.3 needed, the context has 2.1\n"},
        {"4.5 Mesa", "glGenVertexArrays", -1,
         "video: OpenGL 3.3 needed, the context has 4.5\n"
         "video: the context has no glGenVertexArrays\n"},
        {"3.0 Mesa", "glReadPixels", -1,
         "video: OpenGL 3.3 needed, the context has 3.0\n"
         "video: the context has no glReadPixels\n"},
    };
    for (const Case& c : cases) {
        version_text = c.version;
        absent_entry = c.absent;
        CaptureStderr();
        EXPECT_EQ(video_gl_load(fake_lookup), c.result) << c.version;
        EXPECT_EQ(GetCapturedStderr(), c.messages) << c.version;
    }
}
