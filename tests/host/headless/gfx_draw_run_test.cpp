// A whole run of the test game on a disk whose bootblock opens a View of
// its own through graphics.library and draws into it with the library's
// pens, lines, rectangles and text. The picture expected is drawn here from
// the bootblock's list of calls by a model of its own: ideal lines rounded
// to the nearest pixel, rectangles, glyph rows written out below and the
// palette. The program's screenshot, read back with libpng, and the same
// disk booted here, seen through denise_capture, must both show it pixel
// for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "asm/gfx_draw_view.h"
#include "core/machine/amiga.h"
#include "core/machine/boot.h"
#include "tests/host/png_read.h"
#include "tests/support/disk_files.h"
#include "tests/support/files.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/process.h"

namespace {

constexpr int WIDTH = 320; // the bitmap and its ViewPort
constexpr int HEIGHT = 256;
constexpr uint32_t DONE = 0x600D;
constexpr uint32_t DONE_AT = BOOT_LOAD + 0x3F0;

enum Mode { JAM1, JAM2, COMPLEMENT };

// LoadRGB4's colours.
const uint16_t PALETTE[8] = {0x012, 0x35A, 0xF00, 0x0F0, 0x00F, 0xFF0, 0x0FF, 0xFFF};

// The font's glyphs, top row first: 'A' to 'C', then the glyph for every
// character the font lacks. Baseline 5, 8 pixels a character.
const char* const GLYPHS[4][7] = {
    {"..#..", ".#.#.", "#...#", "#####", "#...#", "#...#", "....."},
    {"####.", "#...#", "####.", "#...#", "#...#", "####.", "....."},
    {".###.", "#...#", "#....", "#....", "#...#", ".###.", "....."},
    {"######", "#....#", "#.##.#", "#.##.#", "#....#", "######", "##..##"},
};
constexpr int BASELINE = 5;
constexpr int ADVANCE = 8;

// The bitmap's pens as the bootblock's calls leave them.
struct Model {
    std::vector<int> pens = std::vector<int>(WIDTH * HEIGHT);

    void plot(int x, int y, int pen, Mode mode)
    {
        if (x < 0 || x >= WIDTH || y < 0 || y >= HEIGHT)
            return;
        int& p = pens[(size_t)(y * WIDTH + x)];
        p = mode == COMPLEMENT ? p ^ 7 : pen;
    }
    void rect(int x0, int y0, int x1, int y1, int pen, Mode mode)
    {
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                plot(x, y, pen, mode);
    }
    // The pixels nearest the ideal line, one for each step along its longer
    // axis; the lines are chosen so that no step falls half-way.
    void line(int x0, int y0, int x1, int y1, int pen, Mode mode)
    {
        int dx = x1 - x0, dy = y1 - y0;
        int steps = std::max(std::abs(dx), std::abs(dy));
        int major = steps, minor = std::abs(dx) >= std::abs(dy) ? std::abs(dy) : std::abs(dx);
        for (int i = 0; i <= steps; i++) {
            int twice = 2 * i * minor;
            if (major && twice % (2 * major) == major)
                ADD_FAILURE() << "a line with a step half-way: " << x0 << "," << y0;
            int near = major ? (twice + major) / (2 * major) : 0;
            int along_x = std::abs(dx) >= std::abs(dy) ? i : near;
            int along_y = std::abs(dx) >= std::abs(dy) ? near : i;
            plot(x0 + (dx < 0 ? -along_x : along_x), y0 + (dy < 0 ? -along_y : along_y), pen, mode);
        }
    }
    void text(int x, int y, const std::string& s, int fg, int bg, Mode mode)
    {
        int top = y - BASELINE;
        if (mode == JAM2)
            rect(x, top, x + ADVANCE * (int)s.size() - 1, top + 6, bg, JAM1);
        for (char c : s) {
            int g = c >= 'A' && c <= 'C' ? c - 'A' : 3;
            for (int r = 0; r < 7; r++)
                for (int k = 0; GLYPHS[g][r][k]; k++)
                    if (GLYPHS[g][r][k] == '#')
                        plot(x + k, top + r, fg, mode == COMPLEMENT ? COMPLEMENT : JAM1);
            x += ADVANCE;
        }
    }

    // What gfx_draw_view.s draws, in its order.
    Model()
    {
        rect(0, 0, WIDTH - 1, HEIGHT - 1, 1, JAM1); // SetRast
        rect(20, 30, 139, 99, 3, JAM2);
        rect(160, 20, 160, 60, 6, JAM1);
        rect(100, 80, 179, 129, 5, COMPLEMENT);
        const int ends[9][2] = {{301, 150}, {262, 201}, {205, 219}, {177, 141}, {189, 95},
                                {227, 21},  {271, 37},  {311, 101}, {200, 168}};
        for (const auto& e : ends)
            line(240, 128, e[0], e[1], 5, JAM1);
        line(190, 240, 300, 240, 0, JAM1);
        line(305, 150, 305, 230, 6, JAM1);
        line(290, 229, 345, 262, 7, JAM1);
        line(10, 121, 201, 60, 1, COMPLEMENT);
        line(20, 200, 91, 215, 2, JAM1);
        line(91, 215, 45, 247, 2, JAM1);
        line(45, 247, 20, 200, 2, JAM1);
        text(24, 150, "ABC", 2, 4, JAM2);
        text(24, 170, "CAB?", 7, 4, JAM1);
        text(110, 100, "BAC", 3, 4, COMPLEMENT);
    }

    // The colour at capture position x, y: the ViewPort's pixel (0, 0) is at
    // lowres position 129 of beam line 44, the capture's 0, 0 at 120 of 42;
    // COLOR00 around it.
    uint32_t colour(int x, int y) const
    {
        int px = x - 9, py = y - 2;
        bool inside = px >= 0 && px < WIDTH && py >= 0 && py < HEIGHT;
        int pen = inside ? pens[(size_t)(py * WIDTH + px)] : 0;
        uint32_t v = PALETTE[pen];
        return ((v & 0xF) | (v >> 4 & 0xF) << 8 | (v >> 8 & 0xF) << 16) * 0x11;
    }
};

const Model& model()
{
    static const Model picture;
    return picture;
}

TEST(GfxDrawRun, TheModelHoldsWhatIsDrawn)
{
    // Spot checks of the model itself: the octant lines' first steps, the
    // rectangles and their complemented overlap, a glyph's stray bit.
    const Model& p = model();
    auto pen = [&](int x, int y) { return p.pens[(size_t)(y * WIDTH + x)]; };
    EXPECT_EQ(pen(0, 0), 1);
    EXPECT_EQ(pen(240, 128), 5);
    EXPECT_EQ(pen(241, 128), 5); // towards 301, 150
    EXPECT_EQ(pen(240, 129), 5); // towards 262, 201
    EXPECT_EQ(pen(20, 30), 3);
    EXPECT_EQ(pen(120, 90), 3 ^ 7);
    EXPECT_EQ(pen(170, 90), 1 ^ 7);
    EXPECT_EQ(pen(319, 255), 1);
    EXPECT_EQ(pen(319, 246), 7); // the clipped line leaves by the right edge
    EXPECT_EQ(pen(26, 145), 2);  // the tip of the JAM2 'A'
    EXPECT_EQ(pen(25, 145), 4);
    EXPECT_EQ(pen(29, 145), 4); // bit 5 of the byte of 'A' is past its width
}

// The program's own headless run, its script waiting for the picture's
// eight colours and taking a screenshot two frames later.
TEST(GfxDrawRun, TheProgramsShotShowsTheDrawing)
{
    TempDir dir;
    std::string disk = dir.at("disk1.adf"), script = dir.at("run.txt"), pref = dir.at("pref");
    write_file(disk, boot_disk(asm_gfx_draw_view, asm_gfx_draw_view_size));
    const std::string text = "until colours 8 100\nwait 2\nshot drawn\n";
    write_file(script, Bytes(text.begin(), text.end()));
    ProcessRun r = process_run(OSK_TESTGAME_PROGRAM,
                               {"--pref", pref, "--headless", "--script", script, disk}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("/shots/drawn.png (frame "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", 8 colours)\n"), std::string::npos) << r.out;
    for (const char* word : {"fatal", "not implemented"}) {
        EXPECT_EQ(r.out.find(word), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find(word), std::string::npos) << r.err;
    }

    Decoded shot = png_decode(pref + "/shots/drawn.png");
    ASSERT_EQ(shot.error, "");
    ASSERT_EQ(shot.width, 320u);
    ASSERT_EQ(shot.height, 256u);
    int wrong = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 320; x++) {
            uint32_t pixel = shot.at((uint32_t)x, (uint32_t)y);
            uint32_t want = model().colour(x, y);
            if (pixel != want && wrong++ < 5)
                ADD_FAILURE() << "shot pixel " << x << ", " << y << ": 0x" << std::hex << pixel
                              << " instead of 0x" << want;
        }
    EXPECT_EQ(wrong, 0);
}

// The same disk booted here, frame by frame, as the program boots it; the
// whole captured frame, from beam line 25 to the last.
TEST(GfxDrawRun, TheCapturedFrameShowsTheDrawing)
{
    Bytes image = boot_disk(asm_gfx_draw_view, asm_gfx_draw_view_size);
    MachinePtr m = machine_booted(image);
    ASSERT_EQ(m->fatal, 0u);
    for (int frames = 0; peek32(*m, DONE_AT) != DONE && frames < 10; frames++)
        ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
    ASSERT_EQ(peek32(*m, DONE_AT), DONE);
    for (int i = 0; i < 2; i++)
        ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
    int wrong = 0;
    for (int y = -17; y < 271; y++)
        for (int x = 0; x < 335; x++) {
            uint32_t got = denise_capture(*m, x, y), want = model().colour(x, y);
            if (got != want && wrong++ < 5)
                ADD_FAILURE() << "line " << 42 + y << " position " << 120 + x << ": 0x" << std::hex
                              << got << " instead of 0x" << want;
        }
    EXPECT_EQ(wrong, 0);
}

} // namespace
