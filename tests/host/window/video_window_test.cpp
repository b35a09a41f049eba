// The video output in a real window under the test's own X server: the
// frame buffer drawn through both paths and read back before the swap. The
// plain path must give the frame's pixels exactly where the placement puts
// them and black around them; the CRT path must match a CPU model of the
// same filter. Besides frames filled here, a frame that Denise drew from
// the test picture disk must show as that picture.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/machine/amiga.h"
#include "sdl/settings.h"
#include "sdl/video.h"
#include "tests/support/display_picture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/xvfb.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// This program's game view (window_game.cpp) in frame units.
constexpr FrameRect VIEW = {10, 35, 48, 30};

class VideoWindow : public testing::Test {
protected:
    void SetUp() override
    {
        XVFB_REQUIRE();
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        sdl_setting_override(SETTING_CRT, 0);
        sdl_setting_override(SETTING_SCALE, 1);
        sdl_scale_force(0);
    }
    void TearDown() override
    {
        if (started)
            sdl_video_quit();
        if (context)
            SDL_GL_DestroyContext(context);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
    // A window of w x h pixels with the video output started in it; the
    // start must print nothing (the CRT shader builds).
    void open(int w, int h)
    {
        window = SDL_CreateWindow("video test", w, h, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        ASSERT_TRUE(SDL_GL_MakeCurrent(window, context)) << SDL_GetError();
        int pixels_w = 0;
        int pixels_h = 0;
        ASSERT_TRUE(SDL_GetWindowSizeInPixels(window, &pixels_w, &pixels_h));
        ASSERT_EQ(pixels_w, w);
        ASSERT_EQ(pixels_h, h);
        window_w = w;
        window_h = h;
        CaptureStderr();
        int result = sdl_video_init();
        std::string messages = GetCapturedStderr();
        ASSERT_EQ(result, 0) << messages;
        ASSERT_EQ(messages, "");
        started = true;
    }
    // Draws and reads the window back before the swap, top row first, as
    // 0x00RRGGBB.
    std::vector<uint32_t> draw()
    {
        sdl_video_draw(*m, window);
        std::vector<uint8_t> rgba((size_t)window_w * window_h * 4);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
        gl.ReadPixels(0, 0, window_w, window_h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        EXPECT_EQ(gl.GetError(), (GLenum)GL_NO_ERROR);
        SDL_GL_SwapWindow(window);
        std::vector<uint32_t> out((size_t)window_w * window_h);
        for (int row = 0; row < window_h; row++)
            for (int x = 0; x < window_w; x++) {
                const uint8_t* p = &rgba[((size_t)(window_h - 1 - row) * window_w + x) * 4];
                out[(size_t)row * window_w + x] = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
            }
        return out;
    }
    VideoPlacement placement()
    {
        VideoPlacement place{};
        EXPECT_EQ(sdl_video_rect(window, place), 0);
        return place;
    }

    MachinePtr m = make_machine();
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool started = false;
    int window_w = 0;
    int window_h = 0;
};

// The plain path's picture: each window pixel inside the destination shows
// the nearest frame pixel of the view at full resolution, all else black.
static std::vector<uint32_t> plain_model(const Machine& m, const VideoPlacement& p)
{
    std::vector<uint32_t> out((size_t)p.window_w * p.window_h, 0);
    for (int y = std::max(p.y, 0); y < std::min(p.y + p.h, p.window_h); y++)
        for (int x = std::max(p.x, 0); x < std::min(p.x + p.w, p.window_w); x++) {
            int column = (int)std::floor((x - p.x + 0.5) * 2 * p.source.w / p.w);
            int row = (int)std::floor((y - p.y + 0.5) * 2 * p.source.h / p.h);
            out[(size_t)y * p.window_w + x] =
                m.frame[2 * p.source.y + row][2 * p.source.x + column] & 0xFFFFFF;
        }
    return out;
}

static int mismatches(const std::vector<uint32_t>& got, const std::vector<uint32_t>& expected,
                      int tolerance, int* worst)
{
    int count = 0;
    *worst = 0;
    for (size_t i = 0; i < got.size(); i++)
        for (int shift = 0; shift < 24; shift += 8) {
            int d = std::abs((int)((got[i] >> shift) & 0xFF) - (int)((expected[i] >> shift) & 0xFF));
            *worst = std::max(*worst, d);
            if (d > tolerance) {
                count++;
                break;
            }
        }
    return count;
}

// Even multiples only: at odd ones some pixel centres fall exactly on a
// texel edge, where nearest-neighbour sampling may take either texel.
TEST_F(VideoWindow, PlainPathDrawsTheViewExactlyAtWholeMultiples)
{
    open(116, 80);
    sdl_setting_override(SETTING_SCALE, 0);
    VideoPlacement place = placement();
    EXPECT_EQ(place.x, 10);
    EXPECT_EQ(place.y, 10);
    EXPECT_EQ(place.w, 96);
    EXPECT_EQ(place.h, 60);
    EXPECT_EQ(place.source.x, VIEW.x);
    EXPECT_EQ(place.source.y, VIEW.y);
    int worst = 0;
    for (uint32_t seed : {1u, 2u}) {
        frame_fill(*m, seed); // a new frame each time is uploaded anew
        EXPECT_EQ(mismatches(draw(), plain_model(*m, place), 0, &worst), 0) << "seed " << seed;
    }

    // A scale forced to 4 where 5 would fit.
    sdl_scale_force(4);
    SDL_SetWindowSize(window, 250, 160);
    SDL_SyncWindow(window);
    window_w = 250;
    window_h = 160;
    place = placement();
    EXPECT_EQ(place.w, 192);
    EXPECT_EQ(place.h, 120);
    EXPECT_EQ(place.x, 29);
    EXPECT_EQ(place.y, 20);
    EXPECT_EQ(mismatches(draw(), plain_model(*m, place), 0, &worst), 0);
}

// The CRT filter as the shader computes it, per window pixel.
struct CrtModel {
    std::vector<double> linear; // the half-resolution view, linear, 3 per texel
    int w, h;

    CrtModel(const Machine& m, const FrameRect& view) : linear((size_t)view.w * view.h * 3), w(view.w), h(view.h)
    {
        for (int l = 0; l < h; l++)
            for (int c = 0; c < w; c++)
                for (int k = 0; k < 3; k++) {
                    int shift = 16 - 8 * k;
                    int sum = 0;
                    for (int dy = 0; dy < 2; dy++)
                        for (int dx = 0; dx < 2; dx++)
                            sum += (m.frame[2 * (view.y + l) + dy][2 * (view.x + c) + dx] >> shift) & 0xFF;
                    double value = ((sum + 2) >> 2) / 255.0 * 1.3;
                    linear[((size_t)l * w + c) * 3 + k] =
                        value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
                }
    }
    double tap(int c, int l, int k) const
    {
        if (c < 0 || c >= w || l < 0 || l >= h)
            return 0.0;
        return linear[((size_t)l * w + c) * 3 + k];
    }
    static double falloff(double x, double sharpness) { return std::exp2(sharpness * x * x); }

    // uv as the quad interpolates it, frag as gl_FragCoord gives it.
    uint32_t pixel(double u, double v, float frag_x, float frag_y) const
    {
        double px = u * 2 - 1;
        double py = v * 2 - 1;
        double wx = px * (1 + py * py * 0.031);
        double wy = py * (1 + px * px * 0.041);
        double tx = (wx * 0.5 + 0.5) * w;
        double ty = (wy * 0.5 + 0.5) * h;
        int cx = (int)std::floor(tx);
        int cy = (int)std::floor(ty);
        double dx = 0.5 - (tx - cx);
        double dy = 0.5 - (ty - cy);
        double pix[5], bloom_pix[7], scan[3], bloom_scan[5];
        for (int i = -2; i <= 2; i++)
            pix[i + 2] = falloff(dx + i, -3.0);
        for (int i = -3; i <= 3; i++)
            bloom_pix[i + 3] = falloff(dx + i, -1.5);
        for (int i = -1; i <= 1; i++)
            scan[i + 1] = falloff(dy + i, -8.0);
        for (int i = -2; i <= 2; i++)
            bloom_scan[i + 2] = falloff(dy + i, -2.0);
        // The mask in the shader's single precision: at stripe edges double
        // precision would round the other way.
        float qx = frag_x * 1.000001f;
        float qy = frag_y * 1.000001f;
        float phase = (std::floor(qx) + 3.0f * std::floor(qy / 2.0f)) * 0.166666666f;
        phase -= std::floor(phase);
        int lit = phase < 0.333f ? 0 : phase < 0.666f ? 1 : 2;

        uint32_t out = 0;
        for (int k = 0; k < 3; k++) {
            auto across = [&](int line, int reach, const double* weights) {
                double sum = 0;
                double total = 0;
                for (int i = -reach; i <= reach; i++) {
                    sum += tap(cx + i, cy + line, k) * weights[i + reach];
                    total += weights[i + reach];
                }
                return sum / total;
            };
            const double* pix3 = pix + 1;
            double colour = across(-1, 1, pix3) * scan[0] + across(0, 2, pix) * scan[1] +
                            across(1, 1, pix3) * scan[2];
            colour += 0.15 * (across(-2, 2, pix) * bloom_scan[0] + across(-1, 3, bloom_pix) * bloom_scan[1] +
                              across(0, 3, bloom_pix) * bloom_scan[2] +
                              across(1, 3, bloom_pix) * bloom_scan[3] + across(2, 2, pix) * bloom_scan[4]);
            colour *= k == lit ? 1.5 : 0.5;
            double srgb = colour < 0.0031308 ? 12.92 * colour : 1.055 * std::pow(colour, 0.41666) - 0.055;
            srgb = std::min(std::max(srgb, 0.0), 1.0);
            out |= (uint32_t)std::lround(srgb * 255.0) << (16 - 8 * k);
        }
        return out;
    }
};

static std::vector<uint32_t> crt_model(const Machine& m, const VideoPlacement& p)
{
    CrtModel model(m, p.source);
    std::vector<uint32_t> out((size_t)p.window_w * p.window_h, 0);
    for (int y = std::max(p.y, 0); y < std::min(p.y + p.h, p.window_h); y++)
        for (int x = std::max(p.x, 0); x < std::min(p.x + p.w, p.window_w); x++)
            out[(size_t)y * p.window_w + x] =
                model.pixel((x - p.x + 0.5) / p.w, (y - p.y + 0.5) / p.h, (float)x + 0.5f,
                            (float)(p.window_h - 1 - y) + 0.5f);
    return out;
}

// Mesa's software renderer approximates exp2 and pow in single precision,
// and a pixel centre within a rounding error of a texel edge may fall in
// either cell: each component must lie within 2 of 255 of the model (Mesa
// 22 stays within 1).
constexpr int CRT_TOLERANCE = 2;

TEST_F(VideoWindow, CrtPathMatchesAModelOfTheFilter)
{
    open(150, 100);
    sdl_setting_override(SETTING_CRT, 1);
    VideoPlacement place = placement();
    EXPECT_EQ(place.x, 0);
    EXPECT_EQ(place.y, 3);
    EXPECT_EQ(place.w, 150);
    EXPECT_EQ(place.h, 93);
    frame_fill(*m, 5);
    int worst = 0;
    std::vector<uint32_t> got = draw();
    EXPECT_EQ(mismatches(got, crt_model(*m, place), CRT_TOLERANCE, &worst), 0) << "worst " << worst;
    // Not the plain picture.
    EXPECT_GT(mismatches(got, plain_model(*m, place), CRT_TOLERANCE, &worst), 1000);

    // Switched off, the same frame is plain again.
    sdl_setting_override(SETTING_CRT, 0);
    sdl_setting_override(SETTING_SCALE, 0);
    SDL_SetWindowSize(window, 200, 120);
    SDL_SyncWindow(window);
    window_w = 200;
    window_h = 120;
    place = placement();
    EXPECT_EQ(place.w, 192);
    EXPECT_EQ(mismatches(draw(), plain_model(*m, place), 0, &worst), 0);
}

// The machine's frame after the picture disk's boot, against the known
// picture: through the plain path exactly, through the CRT path as the
// model filters the known picture.
TEST_F(VideoWindow, PictureDiskFrameShowsThroughBothPaths)
{
    Bytes image = picture_test_disk();
    m = picture_run(image, PICTURE_FRAMES);
    ASSERT_EQ(m->fatal, 0u);
    MachinePtr known = make_machine();
    picture_test_frame(*known);
    open(116, 80);

    sdl_setting_override(SETTING_SCALE, 0);
    VideoPlacement place = placement();
    ASSERT_EQ(place.w, 96);
    ASSERT_EQ(place.h, 60);
    std::vector<uint32_t> expected = plain_model(*known, place);
    // The view holds both bands and stripes of both kinds, so that a frame
    // shifted by a line or a column shows.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(std::unique(expected.begin(), expected.end()) - expected.begin(), 5)
        << "black and four colours";
    int worst = 0;
    EXPECT_EQ(mismatches(draw(), plain_model(*known, place), 0, &worst), 0);

    sdl_setting_override(SETTING_CRT, 1);
    sdl_setting_override(SETTING_SCALE, 1);
    place = placement();
    EXPECT_EQ(place.h, 72);
    std::vector<uint32_t> got = draw();
    EXPECT_EQ(mismatches(got, crt_model(*known, place), CRT_TOLERANCE, &worst), 0) << "worst " << worst;
    EXPECT_GT(mismatches(got, plain_model(*known, place), CRT_TOLERANCE, &worst), 1000);
}

TEST_F(VideoWindow, ShadersThatDoNotBuildAreReportedByName)
{
    open(64, 64);
    const GLchar* broken = "#version 330 core\nvoid main() { this is not GLSL; }\n";
    CaptureStderr();
    GLuint shader = video_shader(GL_FRAGMENT_SHADER, 1, &broken, nullptr, "test fragment");
    std::string messages = GetCapturedStderr();
    EXPECT_EQ(shader, 0u);
    EXPECT_EQ(messages.rfind("video: test fragment shader: ", 0), 0u) << messages;
    EXPECT_GT(messages.size(), std::string("video: test fragment shader: \n").size());

    const GLchar* vertex_source = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    GLuint vertex = video_shader(GL_VERTEX_SHADER, 1, &vertex_source, nullptr, "test vertex");
    ASSERT_NE(vertex, 0u);
    CaptureStderr();
    EXPECT_EQ(video_link(vertex, 0, "test"), 0u);
    EXPECT_EQ(GetCapturedStderr(), "");
}
