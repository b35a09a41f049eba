// graphics' drawing vectors on a small bitmap of two planes: pens and
// modes, lines against the ideal line, filled rectangles, whole-RastPort
// fills, pixels, clipping by a layer and its clip region, memory clears,
// blits into a RastPort, user copper lists, and bitmaps that reach past RAM.
#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "tests/os/draw_fixture.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// The scribbled picture with every pixel for which inside holds set to the
// pen given by paint.
std::vector<int> painted(const std::vector<int>& before, int width,
                         const std::function<bool(int x, int y)>& inside,
                         const std::function<int(int old)>& paint)
{
    std::vector<int> out = before;
    for (size_t i = 0; i < out.size(); i++)
        if (inside((int)i % width, (int)i / width))
            out[i] = paint(out[i]);
    return out;
}

bool in_rect(const Rect& r, int x, int y)
{
    return r.min_x <= x && x <= r.max_x && r.min_y <= y && y <= r.max_y;
}

bool no_log_line_starting(const std::string& start)
{
    for (const std::string& line : log_recorder_lines())
        if (line.rfind(start, 0) == 0)
            return false;
    return true;
}

TEST_F(Draw, PensAndModesTakeTheLowByte)
{
    struct Case {
        uint32_t lvo, offset;
    } cases[] = {{LVO_SET_APEN, RP_FGPEN}, {LVO_SET_BPEN, RP_BGPEN}, {LVO_SET_DRMD, RP_DRAWMODE}};
    for (const Case& c : cases) {
        call_rp(c.lvo, 0x12345607);
        EXPECT_EQ(peek8(RASTPORT + c.offset), 0x07) << c.lvo;
        EXPECT_EQ(m.cpu.d[0], 0x12345607u) << "D0 unchanged";
    }
    for (uint32_t lvo : {258u, 600u, 612u, 894u})
        EXPECT_EQ(hle_vector_call(m, HLE_PAGE_GRAPHICS, lvo), -1) << lvo;
}

TEST_F(Draw, DrawSetsThePixelsOfTheLineFromThePenPosition)
{
    call_rp(LVO_MOVE, 0, 0);
    call_rp(LVO_DRAW, 3, 1);
    std::vector<int> expected(width * height);
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {2, 1}, {3, 1}})
        expected[y * width + x] = 1;
    EXPECT_EQ(picture(), expected);
    EXPECT_EQ(peek16(m, RASTPORT + RP_CP_X), 3);
    EXPECT_EQ(peek16(m, RASTPORT + RP_CP_Y), 1);

    call_rp(LVO_DRAW, 3, 1); // to where the pen stands: one pixel
    EXPECT_EQ(picture(), expected);
    call_rp(LVO_MOVE, 10, 5);
    call_rp(LVO_DRAW, 10, 5);
    expected[5 * width + 10] = 1;
    EXPECT_EQ(picture(), expected);
    EXPECT_EQ(fatal(), "");
}

// Lines from the centre of a 64 x 64 bitmap in every octant, along the
// axes and the diagonals: one pixel for each step of the major axis, each
// within half a pixel of the ideal line, both end points drawn; in
// COMPLEMENT mode on a filled bitmap exactly those pixels are inverted.
TEST_F(Draw, LinesFollowTheIdealLineInEveryOctant)
{
    width = height = 64;
    bitmap(BITMAP, width, height, 1, PLANE0, 0);
    const int c = 32;
    const int steps[] = {-20, -13, -7, -1, 0, 1, 7, 13, 20};
    for (int dx : steps)
        for (int dy : steps) {
            SCOPED_TRACE("to " + std::to_string(dx) + ", " + std::to_string(dy));
            poke8(RASTPORT + RP_DRAWMODE, JAM1);
            call_rp(LVO_SET_RAST, 0);
            call_rp(LVO_MOVE, c, c);
            call_rp(LVO_DRAW, (uint32_t)(c + dx), (uint32_t)(c + dy));
            Pixels line;
            for (int y = 0; y < height; y++)
                for (int x = 0; x < width; x++)
                    if (pen(x, y))
                        line.insert({x - c, y - c});
            int major = std::max(std::abs(dx), std::abs(dy));
            EXPECT_EQ((int)line.size(), major + 1);
            EXPECT_TRUE(line.count({0, 0}) && line.count({dx, dy}));
            std::set<int> majors;
            for (auto [x, y] : line) {
                bool shallow = std::abs(dx) >= std::abs(dy);
                int along = shallow ? x : y;
                double across = shallow ? y : x;
                double ideal = major ? (double)along * (shallow ? dy : dx) / (shallow ? dx : dy) : 0;
                EXPECT_LE(std::fabs(across - ideal), 0.5) << x << ", " << y;
                majors.insert(along);
            }
            EXPECT_EQ((int)majors.size(), major + 1) << "one pixel per step";

            call_rp(LVO_SET_RAST, 1);
            poke8(RASTPORT + RP_DRAWMODE, COMPLEMENT);
            call_rp(LVO_MOVE, c, c);
            call_rp(LVO_DRAW, (uint32_t)(c + dx), (uint32_t)(c + dy));
            for (int y = 0; y < height; y++)
                for (int x = 0; x < width; x++)
                    ASSERT_EQ(pen(x, y), line.count({x - c, y - c}) ? 0 : 1) << x << ", " << y;
        }
    EXPECT_EQ(fatal(), "");
}

TEST_F(Draw, RefusedLinesAndFills)
{
    struct Case {
        uint32_t lvo;
        std::function<void(Draw&)> arrange;
        std::string message;
    } cases[] = {
        {LVO_DRAW, [](Draw& d) { poke16(d.m, RASTPORT + RP_LINEPTRN, 0xAAAA); },
         "graphics Draw with a line pattern (0xAAAA) is not implemented"},
        {LVO_DRAW, [](Draw& d) { d.poke8(RASTPORT + RP_DRAWMODE, JAM1 | INVERSVID); },
         "graphics Draw in draw mode 0x04 (INVERSVID) is not implemented"},
        {LVO_RECT_FILL, [](Draw& d) { poke32(d.m, RASTPORT + RP_AREAPTRN, 0x30000); },
         "graphics RectFill with an area pattern is not implemented"},
        {LVO_RECT_FILL, [](Draw& d) { d.poke8(RASTPORT + RP_DRAWMODE, JAM2 | INVERSVID); },
         "graphics RectFill in draw mode 0x05 (INVERSVID) is not implemented"},
        {LVO_WRITE_PIXEL, [](Draw& d) { d.poke8(RASTPORT + RP_DRAWMODE, COMPLEMENT | INVERSVID); },
         "graphics WritePixel in draw mode 0x06 (INVERSVID) is not implemented"},
    };
    for (const Case& c : cases) {
        fresh();
        c.arrange(*this);
        call_rp(c.lvo, 0, 0, 9, 9);
        EXPECT_EQ(fatal(), c.message);
        EXPECT_EQ(picture(), std::vector<int>(width * height)) << c.message;
    }
}

TEST_F(Draw, RectFillFillsTheInclusiveRectangleInFgPen)
{
    struct Case {
        const char* name;
        Rect r;
        uint8_t pen, mode, mask;
        std::function<int(int old)> paint;
    } cases[] = {
        {"pen 2", {3, 2, 12, 6}, 2, JAM2, 0xFF, [](int) { return 2; }},
        {"JAM1 fills alike", {3, 2, 12, 6}, 3, JAM1, 0xFF, [](int) { return 3; }},
        {"past the bitmap's edges", {-5, -5, 40, 3}, 1, JAM2, 0xFF, [](int) { return 1; }},
        {"only plane 0 in the Mask", {0, 0, 31, 15}, 2, JAM2, 0x01, [](int old) { return old & 2; }},
        {"complement", {7, 1, 9, 14}, 1, COMPLEMENT, 0xFF, [](int old) { return old ^ 3; }},
        {"inverted rectangle", {5, 5, 4, 9}, 1, JAM2, 0xFF, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scribble();
        std::vector<int> before = picture();
        poke8(RASTPORT + RP_FGPEN, c.pen);
        poke8(RASTPORT + RP_DRAWMODE, c.mode);
        poke8(RASTPORT + RP_MASK, c.mask);
        rect_fill(c.r.min_x, c.r.min_y, c.r.max_x, c.r.max_y);
        if (!c.paint) {
            EXPECT_EQ(picture(), before);
            continue;
        }
        EXPECT_EQ(picture(), painted(before, width, [&](int x, int y) { return in_rect(c.r, x, y); }, c.paint));
        if (c.mode == COMPLEMENT) {
            rect_fill(c.r.min_x, c.r.min_y, c.r.max_x, c.r.max_y);
            EXPECT_EQ(picture(), before) << "twice restores";
        }
    }
    EXPECT_EQ(fatal(), "");
}

TEST_F(Draw, SetRastFillsTheLayerBoxInEveryPlane)
{
    scribble();
    poke8(RASTPORT + RP_MASK, 0x01);
    call_rp(LVO_SET_RAST, 0);
    EXPECT_EQ(picture(), std::vector<int>(width * height)) << "the Mask does not apply";
    call_rp(LVO_SET_RAST, 0x103);
    EXPECT_EQ(picture(), std::vector<int>(width * height, 3));

    // In a layer with a clip region: the whole layer box, columns 3-20
    // taking parts of bytes, and nothing outside it.
    scribble();
    std::vector<int> before = picture();
    layer({3, 2, 20, 9});
    clip_region({{0, 0, 1, 1}});
    call_rp(LVO_SET_RAST, 2);
    EXPECT_EQ(picture(), painted(before, width, [](int x, int y) { return in_rect({3, 2, 20, 9}, x, y); },
                                 [](int) { return 2; }));
    EXPECT_EQ(fatal(), "");
}

TEST_F(Draw, PixelsInALayerAndItsClipRegion)
{
    layer({8, 4, 23, 11});
    call_rp(LVO_WRITE_PIXEL, 0, 0);
    EXPECT_EQ(m.cpu.d[0], 0u);
    EXPECT_EQ(pen(8, 4), 1) << "RastPort 0, 0 lies at the layer's corner";
    poke8(RASTPORT + RP_FGPEN, 2);
    call_rp(LVO_WRITE_PIXEL, 15, 7);
    call_rp(LVO_READ_PIXEL, 15, 7);
    EXPECT_EQ(m.cpu.d[0], 2u);
    EXPECT_EQ(pen(23, 11), 2);

    std::vector<int> before = picture();
    for (auto [x, y] : {std::pair{-1, 0}, {16, 0}, {0, -1}, {0, 8}}) {
        call_rp(LVO_WRITE_PIXEL, (uint32_t)x, (uint32_t)y);
        EXPECT_EQ(m.cpu.d[0], 0xFFFFFFFFu) << x << ", " << y;
        call_rp(LVO_READ_PIXEL, (uint32_t)x, (uint32_t)y);
        EXPECT_EQ(m.cpu.d[0], 0xFFFFFFFFu) << x << ", " << y;
    }
    EXPECT_EQ(picture(), before);

    // With a clip region only its rectangles, in RastPort coordinates,
    // and only inside the layer.
    const std::vector<Rect> region = {{0, 0, 3, 3}, {10, 2, 20, 5}, {-4, 6, 1, 9}};
    clip_region(region);
    call_rp(LVO_SET_RAST, 0);
    poke8(RASTPORT + RP_FGPEN, 3);
    rect_fill(-10, -10, 40, 40);
    std::vector<int> expected = painted(
        std::vector<int>(width * height), width,
        [&](int x, int y) {
            bool in_region = false;
            for (const Rect& r : region)
                in_region |= in_rect(r, x - 8, y - 4);
            return in_region && in_rect({8, 4, 23, 11}, x, y);
        },
        [](int) { return 3; });
    EXPECT_EQ(picture(), expected);
    call_rp(LVO_WRITE_PIXEL, 5, 0);
    EXPECT_EQ(m.cpu.d[0], 0xFFFFFFFFu) << "between the region's rectangles";

    clip_region({}); // installed but empty: everything hidden
    rect_fill(-10, -10, 40, 40);
    EXPECT_EQ(picture(), expected);
    poke32(m, LAYER + 126, 0);
    rect_fill(-10, -10, 40, 40);
    EXPECT_EQ(picture(), painted(expected, width, [](int x, int y) { return in_rect({8, 4, 23, 11}, x, y); },
                                 [](int) { return 3; }));

    // A layer that starts left of the bitmap loses the columns before 0.
    call_rp(LVO_SET_RAST, 0);
    layer({-4, 0, 20, 15});
    rect_fill(0, 0, 5, 0);
    EXPECT_EQ(picture(), painted(std::vector<int>(width * height), width,
                                 [](int x, int y) { return y == 0 && x <= 1; }, [](int) { return 3; }));
    EXPECT_EQ(fatal(), "");
}

TEST_F(Draw, PixelsOfAPlainBitmap)
{
    scribble();
    int old = pen(31, 15);
    poke8(RASTPORT + RP_DRAWMODE, COMPLEMENT);
    call_rp(LVO_WRITE_PIXEL, 31, 15);
    EXPECT_EQ(m.cpu.d[0], 0u);
    call_rp(LVO_READ_PIXEL, 31, 15);
    EXPECT_EQ(m.cpu.d[0], (uint32_t)(old ^ 3));
    for (auto [x, y] : {std::pair{32, 0}, {0, 16}, {-1, 3}}) {
        call_rp(LVO_READ_PIXEL, (uint32_t)x, (uint32_t)y);
        EXPECT_EQ(m.cpu.d[0], 0xFFFFFFFFu) << x << ", " << y;
    }
    poke32(m, RASTPORT + RP_BITMAP, 0);
    call_rp(LVO_READ_PIXEL, 1, 1);
    EXPECT_EQ(m.cpu.d[0], 1u) << "D0 unchanged when there is no bitmap";
    EXPECT_EQ(fatal(), "graphics: a RastPort with no BitMap");
}

TEST_F(Draw, BltClearClearsBytesWithinRam)
{
    struct Case {
        const char* name;
        uint32_t start, count, flags, cleared;
    } cases[] = {
        {"rows and bytes per row", 0x30001, 4 << 16 | 40, 2, 160},
        {"a byte count", 0x30000, 7, 1, 7},
        {"to the end of slow RAM and no further", 0xC7FF00, 0xFFFFFFFF, 0, 0x100},
        {"nothing outside RAM", 0xE80000, 0x1000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        uint32_t probe = c.start < 0x200000 || c.start >= SLOW_BASE ? c.start : 0x30000;
        for (uint32_t i = 0; i < 0x200 && probe - 8 + i < SLOW_BASE + SLOW_SIZE; i++)
            poke8(probe - 8 + i, 0xA5);
        m.cpu.a[1] = c.start;
        m.cpu.d[0] = c.count;
        m.cpu.d[1] = c.flags;
        call(LVO_BLT_CLEAR);
        for (uint32_t i = 0; i < 0x200 && probe - 8 + i < SLOW_BASE + SLOW_SIZE; i++) {
            uint32_t a = probe - 8 + i;
            bool cleared = a >= c.start && a < c.start + c.cleared;
            ASSERT_EQ(peek8(a), cleared ? 0 : 0xA5) << std::hex << a;
        }
        EXPECT_TRUE(no_log_line_starting("write to unmapped"));
        EXPECT_EQ(fatal(), "");
    }
    m.cpu.d[1] = 4;
    call(LVO_BLT_CLEAR);
    EXPECT_EQ(fatal(), "BltClear with a fill value (V36) is not implemented");
}

// Bitmaps whose planes or rows reach past RAM are drawn only where they
// lie in RAM: no write leaves it, none wraps round the 24-bit address
// space into chip RAM, and fills of huge bitmaps finish.
TEST_F(Draw, BitmapsThatReachPastRam)
{
    std::vector<uint8_t> low(0x400);
    for (uint32_t i = 0; i < low.size(); i++)
        low[i] = peek8(i);
    auto low_chip_unchanged = [&] {
        for (uint32_t i = 0; i < low.size(); i++)
            if (peek8(i) != low[i])
                return false;
        return true;
    };

    // 128 rows of 4 bytes from 256 bytes before the end of slow RAM: the
    // first 64 rows are there.
    bitmap(BITMAP, 32, 128, 1, 0xC7FF00, 0);
    rect_fill(0, 0, 31, 127);
    for (uint32_t a = 0xC7FF00; a < 0xC80000; a++)
        ASSERT_EQ(peek8(a), 0xFF) << std::hex << a;
    call_rp(LVO_READ_PIXEL, 0, 100);
    EXPECT_EQ(m.cpu.d[0], 0u) << "a pixel past RAM reads as 0";
    call_rp(LVO_READ_PIXEL, 0, 63);
    EXPECT_EQ(m.cpu.d[0], 1u);

    // Planes at the top of the address space: rows past 0xFFFFFF do not
    // wrap onto chip RAM.
    bitmap(BITMAP, 32, 128, 2, 0xFFFF00, 0x01FFFF80);
    call_rp(LVO_SET_RAST, 3);
    rect_fill(0, 0, 31, 127);
    call_rp(LVO_MOVE, 0, 0);
    call_rp(LVO_DRAW, 31, 127);
    EXPECT_TRUE(low_chip_unchanged());

    // 65,535 rows of 65,534 bytes from 4 KB before the end of slow RAM.
    bitmap(BITMAP, 0xFFFE * 8, 0xFFFF, 1, 0xC7F000, 0);
    call_rp(LVO_SET_RAST, 0);
    call_rp(LVO_SET_RAST, 1);
    for (uint32_t a = 0xC7F000; a < 0xC80000; a += 0x111)
        ASSERT_EQ(peek8(a), 0xFF) << std::hex << a;
    rect_fill(-32768, -32768, 32767, 32767);
    EXPECT_TRUE(low_chip_unchanged());
    EXPECT_TRUE(no_log_line_starting("write to unmapped"));
    EXPECT_EQ(fatal(), "");
}

TEST_F(Draw, BltBitMapRastPortCombinesByTheMinterm)
{
    constexpr uint32_t SOURCE = 0x10600, SOURCE_PLANE = 0x22000;
    bitmap(SOURCE, 16, 4, 1, SOURCE_PLANE, 0);
    for (uint32_t i = 0; i < 8; i++)
        poke8(SOURCE_PLANE + i, (uint8_t)(0x5A ^ i * 0x33));
    auto source_bit = [&](int x, int y) { return peek8(SOURCE_PLANE + (uint32_t)(y * 2 + x / 8)) >> (7 - x % 8) & 1; };
    const int sx = 2, sy = 1, x = 5, y = 3, w = 9, h = 3;
    for (uint8_t minterm : {0xC0, 0x30, 0x60, 0x80, 0x00, 0xF0}) {
        for (uint8_t mask : {0xFF, 0x01}) {
            SCOPED_TRACE("minterm " + std::to_string(minterm) + " mask " + std::to_string(mask));
            scribble();
            std::vector<int> before = picture();
            poke8(RASTPORT + RP_MASK, mask);
            m.cpu.a[0] = SOURCE;
            m.cpu.a[1] = RASTPORT;
            const uint32_t args[7] = {sx, sy, x, y, w, h, minterm};
            for (int i = 0; i < 7; i++)
                m.cpu.d[i] = args[i];
            call(LVO_BLT_BITMAP_RASTPORT);
            EXPECT_EQ(m.cpu.d[0], 1u);
            std::vector<int> expected = before;
            for (int j = 0; j < h; j++)
                for (int i = 0; i < w; i++) {
                    int& p = expected[(y + j) * width + x + i];
                    int out = 0;
                    for (int plane = 0; plane < 2; plane++) {
                        int d = p >> plane & 1;
                        int s = plane == 0 ? source_bit(sx + i, sy + j) : 0; // the source has one plane
                        int term = s ? (d ? 7 : 6) : (d ? 5 : 4);
                        out |= (mask >> plane & 1 ? minterm >> term & 1 : d) << plane;
                    }
                    p = out;
                }
            EXPECT_EQ(picture(), expected);
        }
    }
    // An empty size draws nothing and still answers 1.
    scribble();
    std::vector<int> before = picture();
    m.cpu.d[0] = 0;
    m.cpu.d[4] = 0;
    call(LVO_BLT_BITMAP_RASTPORT);
    EXPECT_EQ(m.cpu.d[0], 1u);
    EXPECT_EQ(picture(), before);
    EXPECT_EQ(fatal(), "");
}

// A RastPort's own BitMap as the source: an area moved onto itself is
// copied whole whichever way it moves, also through a layer's offset.
TEST_F(Draw, BltBitMapRastPortWithinItsOwnBitmap)
{
    struct Case {
        int sx, sy, x, y, w, h; // source in bitmap pixels, destination in RastPort pixels
        bool layered;           // the RastPort's layer starts at bitmap 4, 2
    } cases[] = {
        {0, 2, 1, 2, 31, 1, false}, {1, 2, 0, 2, 31, 1, false}, {3, 1, 0, 4, 20, 9, false},
        {2, 5, 7, 3, 25, 9, false}, {4, 2, 1, 0, 24, 6, true},  {9, 3, 0, 0, 20, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sx) + "," + std::to_string(c.sy) + " to " +
                     std::to_string(c.x) + "," + std::to_string(c.y));
        fresh();
        scribble();
        for (uint32_t i = 0; i < 4; i++)
            poke8(PLANE0 + 2 * 4 + i, 0xA5);
        const int ox = c.layered ? 4 : 0, oy = c.layered ? 2 : 0;
        if (c.layered)
            layer({4, 2, 31, 15});
        std::vector<int> before = picture();
        m.cpu.a[0] = BITMAP;
        m.cpu.a[1] = RASTPORT;
        const uint32_t args[7] = {(uint32_t)c.sx, (uint32_t)c.sy, (uint32_t)c.x, (uint32_t)c.y,
                                  (uint32_t)c.w, (uint32_t)c.h, 0xC0};
        for (int i = 0; i < 7; i++)
            m.cpu.d[i] = args[i];
        call(LVO_BLT_BITMAP_RASTPORT);
        std::vector<int> expected = before;
        for (int j = 0; j < c.h; j++)
            for (int i = 0; i < c.w; i++)
                if (c.x + ox + i < width && c.y + oy + j < height)
                    expected[(c.y + oy + j) * width + c.x + ox + i] = before[(c.sy + j) * width + c.sx + i];
        EXPECT_EQ(picture(), expected);
    }
    EXPECT_EQ(fatal(), "");
}

TEST_F(Draw, UserCopperListInstructions)
{
    constexpr uint32_t UCOPLIST = 0x10A00, COPLIST = 0x10B00, INSTRUCTIONS = 0x10C00;
    poke32(m, UCOPLIST + 8, COPLIST);
    poke32(m, COPLIST + 16, INSTRUCTIONS);
    poke16(m, COPLIST + 30, 3); // MaxCount
    m.cpu.a[1] = UCOPLIST;
    m.cpu.d[0] = 0x180;
    m.cpu.d[1] = 0x0F00;
    call(LVO_CMOVE);
    EXPECT_EQ(peek16(m, INSTRUCTIONS), 0);
    EXPECT_EQ(peek32(m, INSTRUCTIONS + 2), 0x01800F00u);
    EXPECT_EQ(peek32(m, COPLIST + 16), INSTRUCTIONS) << "CMove does not move CopPtr";
    call(LVO_CBUMP);
    EXPECT_EQ(peek16(m, COPLIST + 28), 1);
    EXPECT_EQ(peek32(m, COPLIST + 16), INSTRUCTIONS + 6);
    m.cpu.d[0] = 100;
    m.cpu.d[1] = 0;
    call(LVO_CWAIT);
    EXPECT_EQ(peek16(m, INSTRUCTIONS + 6), 1);
    EXPECT_EQ(peek32(m, INSTRUCTIONS + 8), 100u << 16);
    call(LVO_CBUMP);
    EXPECT_EQ(fatal(), "");
    call(LVO_CBUMP);
    EXPECT_EQ(fatal(), "CBump past a CopList block's MaxCount (3) is not implemented");
    EXPECT_EQ(peek16(m, COPLIST + 28), 2);
    EXPECT_EQ(peek32(m, COPLIST + 16), INSTRUCTIONS + 12);
}

} // namespace
