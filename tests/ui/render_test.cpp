// The OpenGL back-end under an X server of the test's own: a document is
// drawn into a window and read back, and its colours and box edges lie
// where layout put them.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "gl/gl.h"
#include "tests/ui/ui_support.h"
#include "tests/support/xvfb.h"
#include "ui/gl3.h"

// Leak checks are off in this program: D-Bus and the Mesa driver, which
// SDL unloads, keep allocations to the end; the engine's own are checked
// by the other tests.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

namespace {

// The back-end with an image loader of the test's: every image is a 4 x 4
// opaque green square.
class TestRender : public ui::RenderGl3 {
public:
    ui::TextureHandle LoadTexture(ui::Vector2i& dimensions, const std::string& source) override
    {
        if (source.find("green.png") == std::string::npos)
            return 0;
        std::vector<uint8_t> pixels(4 * 4 * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i + 1] = 255;
            pixels[i + 3] = 255;
        }
        dimensions = {4, 4};
        return GenerateTexture(pixels.data(), dimensions);
    }
};

constexpr int W = 320, H = 240;

const char* const sheet =
    "body { display: block; width: 100%; height: 100%; font-family: Lato; font-size: 16px; color: #ffffff; }\n"
    "div, p { display: block; }\n"
    "#red { position: absolute; left: 10px; top: 10px; width: 50px; height: 30px; background-color: #ff0000; }\n"
    "#framed { position: absolute; left: 80px; top: 10px; width: 40px; height: 40px; border: 4px #0000ff;"
    " background-color: #00ff00; }\n"
    "#round { position: absolute; left: 140px; top: 10px; width: 60px; height: 60px; border-radius: 20px;"
    " background-color: #ffff00; }\n"
    "#half { position: absolute; left: 220px; top: 10px; width: 40px; height: 40px; background-color: #ffffff;"
    " opacity: 0.5; }\n"
    "#text { position: absolute; left: 10px; top: 80px; width: 150px; color: #00ffff; font-size: 24px; }\n"
    "#img { position: absolute; left: 220px; top: 80px; } img { width: 24px; height: 24px; }\n"
    "#scroll { position: absolute; left: 10px; top: 150px; width: 100px; height: 40px; overflow-y: auto; }\n"
    "#tall { height: 200px; background-color: #ff00ff; }\n"
    "scrollbarvertical { width: 8px; } slidertrack { background-color: #808080; }"
    " sliderbar { background-color: #ffffff; min-height: 10px; }\n"
    "#under { position: absolute; left: 200px; top: 150px; width: 50px; height: 50px; background-color: #ff0000; }\n"
    "#over { position: absolute; left: 200px; top: 150px; width: 50px; height: 50px; background-color: #0000ff80; }\n"
    "input { position: absolute; left: 130px; top: 150px; width: 14px; height: 14px; background-color: #303030; }\n"
    "input:checked { background-color: #e0e0e0; }\n";

const char* const body = "<div id=\"red\"/><div id=\"framed\"/><div id=\"round\"/><div id=\"half\"/>"
                         "<div id=\"text\">Open Disk\xE2\x80\xA6 \xC3\x97</div><div id=\"img\"><img src=\"green.png\"/></div>"
                         "<div id=\"scroll\"><div id=\"tall\"/></div><div id=\"under\"/><div id=\"over\"/>"
                         "<input type=\"checkbox\" checked=\"\"/>";

struct Rgb {
    int r, g, b; // 0..255
};

} // namespace

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        XVFB_REQUIRE();
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window = SDL_CreateWindow("ui test", W, H, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        gl_context = SDL_GL_CreateContext(window);
        ASSERT_NE(gl_context, nullptr) << SDL_GetError();
        ASSERT_GE(gl_load(reinterpret_cast<GlGetProc>(SDL_GL_GetProcAddress)), 30003) << gl_missing();
        render = std::make_unique<TestRender>();
        ASSERT_TRUE(render->IsValid());
        ui::SetFileInterface(&files);
        ui::SetRenderInterface(render.get());
        ui::SetSystemInterface(&log);
        ASSERT_TRUE(ui::Initialise());
        ASSERT_TRUE(ui::LoadFontFace(LATO_REGULAR));
        ASSERT_TRUE(ui::LoadFontFace(LATO_BOLD));
        context = ui::CreateContext("render", {W, H});
        files.files["test.rcss"] = sheet;
        document = context->LoadDocumentFromMemory(rml_page(body), "test.rml");
        ASSERT_NE(document, nullptr);
        document->Show();
    }
    void TearDown() override
    {
        ui::Shutdown();
        ui::SetRenderInterface(nullptr);
        ui::SetFileInterface(nullptr);
        ui::SetSystemInterface(nullptr);
        render.reset();
        if (gl_context)
            SDL_GL_DestroyContext(gl_context);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
    // Draws a frame over a black picture and reads it back, top row first.
    void draw()
    {
        gl.Viewport(0, 0, W, H);
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        context->Update();
        render->SetViewport(W, H);
        render->BeginFrame();
        context->Render();
        render->EndFrame();
        gl.Finish();
        std::vector<uint8_t> rows(static_cast<size_t>(W) * H * 4);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.ReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        pixels.assign(rows.size(), 0);
        for (int y = 0; y < H; y++)
            std::copy_n(&rows[static_cast<size_t>(H - 1 - y) * W * 4], W * 4, &pixels[static_cast<size_t>(y) * W * 4]);
        ASSERT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    Rgb at(int x, int y) const
    {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * W + static_cast<size_t>(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    void expect(int x, int y, Rgb want, int tolerance = 3)
    {
        Rgb got = at(x, y);
        EXPECT_NEAR(got.r, want.r, tolerance) << "at " << x << "," << y;
        EXPECT_NEAR(got.g, want.g, tolerance) << "at " << x << "," << y;
        EXPECT_NEAR(got.b, want.b, tolerance) << "at " << x << "," << y;
    }

    SDL_Window* window = nullptr;
    SDL_GLContext gl_context = nullptr;
    std::unique_ptr<TestRender> render;
    MemoryFiles files;
    KeepingLog log;
    ui::Context* context = nullptr;
    ui::ElementDocument* document = nullptr;
    std::vector<uint8_t> pixels;
};

TEST_F(RenderTest, ColoursAndEdgesLieWhereLayoutPutThem)
{
    draw();
    // A plain box: its edges are exact.
    ui::Element* red = document->GetElementById("red");
    ASSERT_EQ(red->box.x, 10);
    expect(10, 10, {255, 0, 0});
    expect(59, 39, {255, 0, 0});
    expect(9, 10, {0, 0, 0});
    expect(10, 9, {0, 0, 0});
    expect(60, 20, {0, 0, 0});
    expect(30, 40, {0, 0, 0});
    // Border and background.
    expect(80, 30, {0, 0, 255});
    expect(83, 30, {0, 0, 255});
    expect(84, 30, {0, 255, 0});
    expect(127, 30, {0, 0, 255});
    expect(128, 30, {0, 0, 0});
    // Round corners leave the corner out but keep the sides.
    expect(140, 10, {0, 0, 0});
    expect(141, 11, {0, 0, 0});
    expect(170, 10, {255, 255, 0});
    expect(140, 40, {255, 255, 0});
    expect(170, 40, {255, 255, 0});
    // Their curve is smooth: pixels that it crosses are partly covered.
    int partly = 0;
    for (int y = 10; y < 30; y++)
        for (int x = 140; x < 160; x++)
            partly += at(x, y).r > 30 && at(x, y).r < 225;
    EXPECT_GE(partly, 12);
    // Half opacity over black.
    expect(240, 30, {128, 128, 128}, 4);
    // The image, drawn 24 x 24.
    ui::Element* img = document->GetElementById("img");
    expect(static_cast<int>(img->box.x) + 12, static_cast<int>(img->box.y) + 12, {0, 255, 0});
    expect(static_cast<int>(img->box.x) + 25, static_cast<int>(img->box.y) + 12, {0, 0, 0});
    // The scroll container clips its content and shows its bar.
    expect(20, 160, {255, 0, 255});
    expect(20, 195, {0, 0, 0});
    expect(105, 155, {255, 255, 255});
    expect(105, 185, {128, 128, 128});
    // A translucent box blends over the one below it.
    expect(225, 175, {127, 0, 128}, 4);
    // The ticked checkbox.
    expect(137, 157, {0xE0, 0xE0, 0xE0});
    // Text: pixels of its colour inside its box, none outside it.
    ui::Element* text = document->GetElementById("text");
    int inside = 0, outside = 0;
    for (int y = 60; y < 140; y++)
        for (int x = 0; x < 200; x++) {
            Rgb p = at(x, y);
            bool cyan = p.r < 40 && p.g > 200 && p.b > 200;
            bool in = x >= text->box.x && x < text->box.x + text->box.width && y >= text->box.y &&
                      y < text->box.y + text->box.height;
            (in ? inside : outside) += cyan;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
}

TEST_F(RenderTest, ScrollingMovesTheContentInsideItsClip)
{
    draw();
    ui::Element* scroll = document->GetElementById("scroll");
    context->ProcessMouseMove(20, 160, 0);
    context->ProcessMouseWheel(1, 0);
    EXPECT_FLOAT_EQ(scroll->GetScrollTop(), 40);
    draw();
    expect(20, 160, {255, 0, 255});
    // The slider moved down its track.
    expect(105, 151, {128, 128, 128});
    expect(105, 160, {255, 255, 255});
}

namespace {

const char* const bound_sheet =
    "body { display: block; width: 100%; height: 100%; font-family: Lato; font-size: 20px; color: #ffffff; }\n"
    "div { display: block; }\n"
    "#row { position: absolute; left: 10px; top: 10px; width: 200px; height: 30px; display: flex;"
    " justify-content: space-between; align-items: center; }\n"
    ".item { width: 20px; height: 20px; background-color: #404040; }\n"
    ".item.on { background-color: #00ff00; }\n"
    ".item:hover { background-color: #ff0000; }\n"
    "#chips { position: absolute; left: 10px; top: 60px; width: 100px; }\n"
    ".chip { display: inline-block; width: 30px; height: 10px; margin-right: 5px; background-color: #0000ff; }\n"
    "#label { position: absolute; left: 10px; top: 120px; text-decoration: underline; color: #ffff00; }\n"
    "#bold { position: absolute; left: 10px; top: 170px; font-weight: bold; color: #ffff00; }\n";

const char* const bound_body = "<div id=\"row\"><div class=\"item\" data-for=\"c : states\" data-class-on=\"c == 'on'\"/></div>"
                               "<div id=\"chips\"><div class=\"chip\" data-for=\"c : states\"/></div>"
                               "<div id=\"label\">{{label}}</div><div id=\"bold\">{{label}}</div>";

} // namespace

TEST_F(RenderTest, ABoundDocumentDrawsItsRowsAndFollowsTheModel)
{
    std::vector<std::string> states = {"on", "off", "on", "off"};
    std::string label = "Hacks";
    ui::DataModelConstructor c = context->CreateDataModel("m");
    ASSERT_TRUE(c.RegisterArray<std::vector<std::string>>());
    ASSERT_TRUE(c.Bind("states", &states));
    ASSERT_TRUE(c.Bind("label", &label));
    ui::DataModelHandle handle = c.GetModelHandle();
    context->UnloadDocument(document);
    files.files["test.rcss"] = bound_sheet;
    document = context->LoadDocumentFromMemory(rml_page(bound_body, "data-model=\"m\""), "test.rml");
    ASSERT_NE(document, nullptr);
    document->Show();
    draw();
    // Four flex items spread over 200 pixels, centred in the row's 30.
    const int xs[] = {10, 70, 130, 190};
    for (int i = 0; i < 4; i++) {
        expect(xs[i] + 1, 16, i % 2 ? Rgb{0x40, 0x40, 0x40} : Rgb{0, 255, 0});
        expect(xs[i] + 18, 34, i % 2 ? Rgb{0x40, 0x40, 0x40} : Rgb{0, 255, 0});
        expect(xs[i] + 1, 14, {0, 0, 0});
    }
    // Inline-blocks: two fit on the 100-pixel line, two on the next.
    std::vector<ui::Element*> chips;
    for (auto& e : document->GetElementById("chips")->children)
        if (e->IsClassSet("chip"))
            chips.push_back(e.get());
    ASSERT_EQ(chips.size(), 4u);
    EXPECT_EQ(chips[0]->box.y, chips[1]->box.y);
    EXPECT_GT(chips[2]->box.y, chips[1]->box.y + 10);
    EXPECT_EQ(chips[1]->box.x, 45);
    EXPECT_EQ(chips[2]->box.x, 10);
    for (ui::Element* chip : chips) {
        expect(static_cast<int>(chip->box.x) + 1, static_cast<int>(chip->box.y) + 1, {0, 0, 255});
        expect(static_cast<int>(chip->box.x) + 28, static_cast<int>(chip->box.y) + 8, {0, 0, 255});
        expect(static_cast<int>(chip->box.x) + 31, static_cast<int>(chip->box.y) + 5, {0, 0, 0});
    }
    expect(81, static_cast<int>(chips[0]->box.y) + 5, {0, 0, 0});
    // The underline: a row of text-coloured pixels across the label's width
    // below the glyphs' baseline.
    ui::Element* text = document->GetElementById("label");
    const ui::TextRun& run = text->children[0]->runs.at(0);
    int best = 0;
    for (int y = static_cast<int>(run.baseline); y < static_cast<int>(text->box.y + text->box.height); y++) {
        int n = 0;
        for (int x = static_cast<int>(run.x); x < static_cast<int>(run.x + run.width); x++)
            n += at(x, y).r > 200 && at(x, y).g > 200 && at(x, y).b < 60;
        best = std::max(best, n);
    }
    EXPECT_GE(best, static_cast<int>(run.width) - 2);
    // The bold face is wider than the regular one for the same text.
    ui::Element* bold = document->GetElementById("bold");
    EXPECT_GT(bold->children[0]->runs.at(0).width, run.width);
    // The model changes: one row fewer, the first now off.
    states = {"off", "on", "on"};
    handle.DirtyVariable("states");
    draw();
    expect(11, 16, {0x40, 0x40, 0x40});
    expect(111, 16, {0, 255, 0});
    expect(191, 16, {0, 255, 0});
    // Hover restyles the box under the pointer.
    context->ProcessMouseMove(115, 25, 0);
    draw();
    expect(111, 16, {255, 0, 0});
    expect(191, 16, {0, 255, 0});
}

namespace {

// Pills like the menu's Resume (fill and border alike), lit ones and
// wider borders; plain buttons and outlined pills whose edges take every
// fraction of a pixel that the ratios give.
const char* const edge_sheet =
    "body { display: block; width: 100%; height: 100%; font-family: Lato; font-size: 16dp; background-color: #202020; }\n"
    "div { display: block; position: absolute; }\n"
    ".pill { left: 11dp; width: 120dp; height: 28dp; border-radius: 14dp; border: 1dp #e0e0e0;"
    " background-color: #e0e0e0; }\n"
    "#p0 { top: 10dp; } #p1 { top: 50dp; border-color: #ffffff; }"
    " #p2 { top: 90dp; border: 3dp #ffffff; background-color: #808080; }\n"
    ".button { width: 29dp; height: 15dp; border: 1dp #808080; background-color: #303030; }\n"
    "#b0 { left: 140dp; top: 10dp; } #b1 { left: 140dp; top: 31dp; } #b2 { left: 140dp; top: 52dp; }"
    " #b3 { left: 140dp; top: 73dp; }\n"
    "#b4 { left: 178dp; top: 11dp; } #b5 { left: 178dp; top: 32dp; } #b6 { left: 178dp; top: 53dp; }"
    " #b7 { left: 178dp; top: 74dp; }\n"
    ".nav { width: 29dp; height: 17dp; border: 1dp #808080; border-radius: 9dp; }\n"
    "#n0 { left: 140dp; top: 100dp; } #n1 { left: 140dp; top: 121dp; } #n2 { left: 178dp; top: 101dp; }"
    " #n3 { left: 178dp; top: 122dp; }\n";

const char* const edge_body =
    "<div id=\"p0\" class=\"pill\"/><div id=\"p1\" class=\"pill\"/><div id=\"p2\" class=\"pill\"/>"
    "<div id=\"b0\" class=\"button\"/><div id=\"b1\" class=\"button\"/><div id=\"b2\" class=\"button\"/>"
    "<div id=\"b3\" class=\"button\"/><div id=\"b4\" class=\"button\"/><div id=\"b5\" class=\"button\"/>"
    "<div id=\"b6\" class=\"button\"/><div id=\"b7\" class=\"button\"/>"
    "<div id=\"n0\" class=\"nav\"/><div id=\"n1\" class=\"nav\"/><div id=\"n2\" class=\"nav\"/>"
    "<div id=\"n3\" class=\"nav\"/>";

// The dp ratios of the menu: its smallest window (320 pixels for the
// 600dp panel), one, and a display scale of 1.5.
const float edge_ratios[] = {320.0f / 600, 1, 1.5f};

} // namespace

class EdgeTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        context->UnloadDocument(document);
        files.files["test.rcss"] = edge_sheet;
        document = context->LoadDocumentFromMemory(rml_page(edge_body), "test.rml");
        ASSERT_NE(document, nullptr);
        document->Show();
    }
    int grey(int x, int y) const
    {
        Rgb p = at(x, y);
        return p.r + p.g + p.b;
    }
};

TEST_F(EdgeTest, TheCurvedEndsOfFilledBorderedPillsAreSmooth)
{
    // Fill and border are both lighter than the page, so across a curved
    // end, row by row, no pixel is darker than both its neighbours: one is
    // where the page shows through a border that fades out and a fill that
    // fades in.
    for (float ratio : edge_ratios) {
        context->SetDensityIndependentPixelRatio(ratio);
        draw();
        for (const char* id : {"p0", "p1", "p2"}) {
            const ui::Box& b = document->GetElementById(id)->box;
            int x0 = static_cast<int>(b.x) - 1, x1 = static_cast<int>(b.x + b.width) + 1;
            int y0 = static_cast<int>(b.y) - 1, y1 = static_cast<int>(b.y + b.height) + 1;
            int end = static_cast<int>(b.height / 2) + 2;
            int dips = 0;
            std::string first;
            for (int y = y0; y <= y1; y++)
                for (int x = x0 + 1; x < x1; x++) {
                    if (x > x0 + end && x < x1 - end)
                        continue;
                    if (grey(x, y) < std::min(grey(x - 1, y), grey(x + 1, y)) - 6 && dips++ == 0)
                        first = std::to_string(x) + "," + std::to_string(y);
                }
            EXPECT_EQ(dips, 0) << id << " ratio " << ratio << ", the first at " << first;
        }
    }
}

TEST_F(EdgeTest, OneDpBordersCoverWholePixelsOnEverySide)
{
    // Each side of a 1dp border, crossed in its middle, has a pixel of the
    // border's own colour, also where 1dp is about half a pixel, and the
    // sides are equally wide. A pill's straight sides are its top and
    // bottom.
    struct Shape {
        const char* id;
        int sides; // checked: 4, or 2 for top and bottom
    } shapes[] = {{"b0", 4}, {"b1", 4}, {"b2", 4}, {"b3", 4}, {"b4", 4}, {"b5", 4},
                  {"b6", 4}, {"b7", 4}, {"n0", 2}, {"n1", 2}, {"n2", 2}, {"n3", 2}};
    for (float ratio : edge_ratios) {
        context->SetDensityIndependentPixelRatio(ratio);
        draw();
        for (const Shape& shape : shapes) {
            const ui::Box& b = document->GetElementById(shape.id)->box;
            int left = static_cast<int>(std::floor(b.x)), right = static_cast<int>(std::ceil(b.x + b.width)) - 1;
            int top = static_cast<int>(std::floor(b.y)), bottom = static_cast<int>(std::ceil(b.y + b.height)) - 1;
            int mx = (left + right) / 2, my = (top + bottom) / 2;
            auto border = [&](int x, int y) {
                Rgb p = at(x, y);
                return std::abs(p.r - 0x80) <= 3 && std::abs(p.g - 0x80) <= 3 && std::abs(p.b - 0x80) <= 3;
            };
            // Top, bottom, right, left.
            int widths[4] = {};
            for (int k = 0; k < 3; k++) {
                widths[0] += border(mx, top + k);
                widths[1] += border(mx, bottom - k);
                widths[2] += border(right - k, my);
                widths[3] += border(left + k, my);
            }
            for (int side = 0; side < shape.sides; side++) {
                EXPECT_GE(widths[side], 1) << shape.id << " side " << side << " ratio " << ratio;
                EXPECT_EQ(widths[side], widths[0]) << shape.id << " side " << side << " ratio " << ratio;
            }
        }
    }
}
