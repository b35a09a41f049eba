// graphics' clip context and regions: draw_open, the Region structures the
// rectangle operations leave in emulated memory, checked against a grid of
// booleans under random operations, and the limit of 64 rectangles.
#include <random>

#include "tests/os/draw_fixture.h"

namespace {

constexpr uint32_t RECT_ARG = 0x10800; // the Rectangle argument
constexpr uint32_t HAND_REGION = 0x10900;
constexpr uint32_t HAND_NODES = 0x11000;
const std::string TOO_MANY = "graphics: a Region of more than 64 rectangles";

struct Regions : Draw {
    uint32_t new_region()
    {
        call(LVO_NEW_REGION);
        return m.cpu.d[0];
    }
    // One of the three rectangle operations; returns D0.
    uint32_t op(uint32_t lvo, uint32_t region, Rect r)
    {
        poke16(m, RECT_ARG, (uint16_t)r.min_x);
        poke16(m, RECT_ARG + 2, (uint16_t)r.min_y);
        poke16(m, RECT_ARG + 4, (uint16_t)r.max_x);
        poke16(m, RECT_ARG + 6, (uint16_t)r.max_y);
        m.cpu.a[0] = region;
        m.cpu.a[1] = RECT_ARG;
        m.cpu.d[0] = 0xD0D0D0D0;
        call(lvo);
        return m.cpu.d[0];
    }
    Rect bounds(uint32_t region) const
    {
        return {(int16_t)peek16(m, region), (int16_t)peek16(m, region + 2), (int16_t)peek16(m, region + 4),
                (int16_t)peek16(m, region + 6)};
    }
    // The rectangles in absolute coordinates, walking Next and checking
    // each Prev.
    std::vector<Rect> rects(uint32_t region) const
    {
        std::vector<Rect> out;
        Rect b = bounds(region);
        uint32_t prev = 0;
        for (uint32_t n = peek32(m, region + 8); n && out.size() < 300; n = peek32(m, n)) {
            EXPECT_EQ(peek32(m, n + 4), prev) << "Prev of " << std::hex << n;
            out.push_back({b.min_x + (int16_t)peek16(m, n + 8), b.min_y + (int16_t)peek16(m, n + 10),
                           b.min_x + (int16_t)peek16(m, n + 12), b.min_y + (int16_t)peek16(m, n + 14)});
            prev = n;
        }
        return out;
    }
    uint32_t region_of(const std::vector<Rect>& start)
    {
        uint32_t region = new_region();
        for (const Rect& r : start)
            op(LVO_OR_RECT_REGION, region, r);
        EXPECT_EQ(rects(region), start);
        return region;
    }
};

TEST_F(Regions, OrRectRegionKeepsWhatTheNewRectangleDoesNotCover)
{
    uint32_t region = new_region();
    ASSERT_NE(region, 0u);
    EXPECT_EQ(op(LVO_OR_RECT_REGION, region, {0, 0, 9, 9}), 1u);
    EXPECT_EQ(rects(region), (std::vector<Rect>{{0, 0, 9, 9}}));
    EXPECT_EQ(bounds(region), (Rect{0, 0, 9, 9}));
    op(LVO_OR_RECT_REGION, region, {5, 5, 14, 14});
    EXPECT_EQ(rects(region), (std::vector<Rect>{{0, 0, 9, 4}, {0, 5, 4, 9}, {5, 5, 14, 14}}));
    EXPECT_EQ(bounds(region), (Rect{0, 0, 14, 14}));

    // Rectangles are stored relative to the region's bounds.
    uint32_t far = new_region();
    op(LVO_OR_RECT_REGION, far, {20, 30, 25, 35});
    uint32_t node = peek32(m, far + 8);
    EXPECT_EQ(bounds(far), (Rect{20, 30, 25, 35}));
    EXPECT_EQ(peek32(m, node + 8), 0u);
    EXPECT_EQ(peek32(m, node + 12), 0x00050005u);
    EXPECT_EQ(fatal(), "");
}

TEST_F(Regions, RectangleOperations)
{
    struct Case {
        const char* name;
        std::vector<Rect> start;
        uint32_t lvo;
        Rect r;
        std::vector<Rect> expected;
        Rect bounds;
        uint32_t d0;
    } cases[] = {
        {"clear inside splits in four", {{0, 0, 9, 9}}, LVO_CLEAR_RECT_REGION, {3, 3, 5, 6},
         {{0, 0, 9, 2}, {0, 7, 9, 9}, {0, 3, 2, 6}, {6, 3, 9, 6}}, {0, 0, 9, 9}, 1},
        {"clear over everything", {{0, 0, 9, 9}}, LVO_CLEAR_RECT_REGION, {-5, -5, 20, 20}, {}, {0, 0, 0, 0}, 1},
        {"clear elsewhere", {{0, 0, 9, 9}}, LVO_CLEAR_RECT_REGION, {10, 0, 12, 9}, {{0, 0, 9, 9}}, {0, 0, 9, 9}, 1},
        {"and outside empties", {{0, 0, 9, 9}}, LVO_AND_RECT_REGION, {20, 20, 30, 30}, {}, {0, 0, 0, 0},
         0xD0D0D0D0},
        {"and cuts each", {{0, 0, 9, 9}, {20, 0, 29, 9}}, LVO_AND_RECT_REGION, {5, 5, 24, 20},
         {{5, 5, 9, 9}, {20, 5, 24, 9}}, {5, 5, 24, 9}, 0xD0D0D0D0},
        {"or of an empty rectangle on nothing", {}, LVO_OR_RECT_REGION, {5, 5, 4, 9}, {}, {0, 0, 0, 0}, 1},
        // An empty rectangle covers nothing: the region must not be split
        // into overlapping parts around it.
        {"or of an empty rectangle", {{0, 0, 9, 9}}, LVO_OR_RECT_REGION, {5, 5, 4, 9}, {{0, 0, 9, 9}},
         {0, 0, 9, 9}, 1},
        {"clear of an empty rectangle", {{0, 0, 9, 9}}, LVO_CLEAR_RECT_REGION, {5, 5, 9, 4}, {{0, 0, 9, 9}},
         {0, 0, 9, 9}, 1},
        {"negative coordinates", {{-10, -10, -1, -1}}, LVO_OR_RECT_REGION, {-5, -20, 0, -5},
         {{-10, -4, -1, -1}, {-10, -10, -6, -5}, {-5, -20, 0, -5}}, {-10, -20, 0, -1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t region = region_of(c.start);
        EXPECT_EQ(op(c.lvo, region, c.r), c.d0);
        EXPECT_EQ(rects(region), c.expected);
        EXPECT_EQ(bounds(region), c.bounds);
    }
    EXPECT_EQ(fatal(), "");
}

TEST_F(Regions, MemoryComesBackAndNewRegionFailsQuietly)
{
    uint32_t before = hle_avail(m, 0);
    uint32_t region = region_of({{0, 0, 9, 9}, {20, 0, 29, 9}});
    op(LVO_CLEAR_RECT_REGION, region, {3, 3, 25, 6});
    EXPECT_EQ(rects(region).size(), 6u);
    m.cpu.a[0] = region;
    call(LVO_CLEAR_REGION);
    EXPECT_EQ(peek32(m, region + 8), 0u);
    EXPECT_EQ(bounds(region), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(hle_avail(m, 0), before - 16) << "only the Region itself is left";
    op(LVO_OR_RECT_REGION, region, {1, 2, 3, 4});
    m.cpu.a[0] = region;
    call(LVO_DISPOSE_REGION);
    EXPECT_EQ(hle_avail(m, 0), before);

    for (uint32_t size = 0x100000; size >= 8; size /= 2)
        while (hle_alloc(m, size, 0, 0)) {
        }
    m.cpu.d[0] = 0xD0D0D0D0;
    EXPECT_EQ(new_region(), 0u);
    EXPECT_EQ(fatal(), "");
}

TEST_F(Regions, NewRegionIsCleared)
{
    // Dirty the memory NewRegion will hand out first.
    uint32_t block = hle_alloc(m, 16, 0, 0);
    for (uint32_t i = 0; i < 16; i += 4)
        poke32(m, block + i, 0xDEADBEEF);
    hle_free(m, block, 16);
    EXPECT_EQ(new_region(), block);
    for (uint32_t i = 0; i < 12; i += 4)
        EXPECT_EQ(peek32(m, block + i), 0u);
}

// Random rectangle operations on one region, each compared with the same
// operation on a grid of booleans: the rectangles cover the grid's cells
// exactly, never overlap, and the bounds are their hull.
TEST_F(Regions, MatchABooleanGridUnderRandomOperations)
{
    constexpr int LO = -8, SPAN = 48, SIZE = SPAN + 7; // corners in the span, rectangles in the grid
    int limits_met = 0, fresh_regions = 0;
    for (uint32_t seed = 1; seed <= 24; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        fresh();
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> coordinate(LO, LO + SPAN - 1);
        std::uniform_int_distribution<int> extent(-1, 6); // -1: an empty rectangle
        std::vector<char> grid(SIZE * SIZE);
        uint32_t available = hle_avail(m, 0);
        uint32_t region = new_region();
        for (int step = 0; step < 400; step++) {
            int x = coordinate(random), y = coordinate(random);
            Rect r = {x, y, x + extent(random), y + extent(random)};
            // Mostly OrRectRegion and ClearRectRegion, which split rectangles;
            // AndRectRegion now and then with a large rectangle.
            int kind = random() % 24 == 0 ? 0 : 1 + (int)(random() % 2);
            if (kind == 0)
                r = {x - 24, y - 24, x + 24, y + 24};
            static const uint32_t lvos[3] = {LVO_AND_RECT_REGION, LVO_OR_RECT_REGION, LVO_CLEAR_RECT_REGION};
            std::vector<Rect> before = rects(region);
            op(lvos[kind], region, r);
            if (m.fatal) {
                EXPECT_EQ(fatal(), TOO_MANY);
                EXPECT_EQ(rects(region), before) << "the region stays as it was";
                limits_met++;
                break;
            }
            for (int cy = LO; cy < LO + SIZE; cy++)
                for (int cx = LO; cx < LO + SIZE; cx++) {
                    bool in = r.min_x <= cx && cx <= r.max_x && r.min_y <= cy && cy <= r.max_y;
                    char& cell = grid[(cy - LO) * SIZE + (cx - LO)];
                    cell = kind == 0 ? cell && in : kind == 1 ? cell || in : cell && !in;
                }
            std::vector<Rect> now = rects(region);
            std::vector<int> cover(SIZE * SIZE);
            Rect hull = {0, 0, 0, 0};
            for (size_t i = 0; i < now.size(); i++) {
                const Rect& p = now[i];
                ASSERT_TRUE(p.min_x <= p.max_x && p.min_y <= p.max_y) << "empty rectangle " << p;
                hull = i ? Rect{std::min(hull.min_x, p.min_x), std::min(hull.min_y, p.min_y),
                                std::max(hull.max_x, p.max_x), std::max(hull.max_y, p.max_y)}
                         : p;
                ASSERT_TRUE(p.min_x >= LO && p.min_y >= LO && p.max_x < LO + SIZE && p.max_y < LO + SIZE) << p;
                for (int cy = p.min_y; cy <= p.max_y; cy++)
                    for (int cx = p.min_x; cx <= p.max_x; cx++)
                        cover[(cy - LO) * SIZE + (cx - LO)]++;
            }
            EXPECT_EQ(bounds(region), hull) << "step " << step;
            for (int i = 0; i < SIZE * SIZE; i++)
                ASSERT_EQ(cover[i], grid[i] ? 1 : 0)
                    << "step " << step << " cell " << i % SIZE + LO << ", " << i / SIZE + LO;
        }
        if (!m.fatal) {
            fresh_regions++;
            m.cpu.a[0] = region;
            call(LVO_DISPOSE_REGION);
            EXPECT_EQ(hle_avail(m, 0), available) << "every RegionRectangle freed";
        }
    }
    EXPECT_GT(limits_met, 0) << "no seed reached the limit of 64 rectangles";
    EXPECT_GT(fresh_regions, 0) << "every seed reached the limit";
}

TEST_F(Regions, SixtyFourRectanglesAndNoMore)
{
    std::vector<Rect> rows;
    for (int i = 0; i < 64; i++)
        rows.push_back({0, 2 * i, 5, 2 * i});
    uint32_t full = region_of(rows);
    int32_t read[DRAW_MAX_RECTS][4];
    EXPECT_EQ(draw_region_read(m, full, read), 64);
    EXPECT_EQ(fatal(), "");
    EXPECT_EQ(op(LVO_OR_RECT_REGION, full, {0, 200, 5, 200}), 1u);
    EXPECT_EQ(fatal(), TOO_MANY);
    EXPECT_EQ(rects(full), rows);

    fresh();
    rows.push_back({0, 128, 5, 128});
    region(HAND_REGION, HAND_NODES, rows);
    EXPECT_EQ(draw_region_read(m, HAND_REGION, read), 64);
    EXPECT_EQ(fatal(), TOO_MANY);
    EXPECT_EQ((Rect{read[63][0], read[63][1], read[63][2], read[63][3]}), rows[63]);
}

// A region made by hand may hold overlapping rectangles. Split around a
// rectangle inside all of them, 64 give 4 x 64 parts, and OrRectRegion adds
// one more, before the limit is checked; the region stays as it was.
TEST_F(Regions, TheLargestListAnOperationBuildsIsRefused)
{
    for (uint32_t lvo : {LVO_OR_RECT_REGION, LVO_CLEAR_RECT_REGION}) {
        fresh();
        std::vector<Rect> same(64, Rect{0, 0, 10, 10});
        region(HAND_REGION, HAND_NODES, same);
        uint32_t available = hle_avail(m, 0);
        op(lvo, HAND_REGION, {3, 3, 5, 5});
        EXPECT_EQ(fatal(), TOO_MANY);
        EXPECT_EQ(rects(HAND_REGION), same);
        EXPECT_EQ(hle_avail(m, 0), available);
    }
}

// A chain that loops back is no region of 64 rectangles or fewer: freeing
// it would free the same block over and over.
TEST_F(Regions, ALoopingChainIsNotFreed)
{
    region(HAND_REGION, HAND_NODES, {{0, 0, 3, 3}});
    poke32(m, HAND_NODES, HAND_NODES);
    uint32_t available = hle_avail(m, 0);
    m.cpu.a[0] = HAND_REGION;
    call(LVO_CLEAR_REGION);
    EXPECT_EQ(fatal(), TOO_MANY);
    EXPECT_EQ(hle_avail(m, 0), available);
    EXPECT_EQ(peek32(m, HAND_REGION + 8), HAND_NODES);
}

TEST_F(Regions, OpenReadsBitmapLayerAndClipRegion)
{
    DrawContext c;
    poke8(RASTPORT + RP_MASK, 0x05);
    poke8(BITMAP + BM_DEPTH, 12);
    ASSERT_EQ(draw_open(m, RASTPORT, c), 0);
    EXPECT_EQ(c.bitmap, BITMAP);
    EXPECT_EQ(c.bytes_per_row, 4);
    EXPECT_EQ(c.rows, 16);
    EXPECT_EQ(c.depth, 8);
    EXPECT_EQ(c.mask, 0x05);
    EXPECT_EQ(c.region_count, -1);
    EXPECT_EQ((Rect{c.clip_min_x, c.clip_min_y, c.clip_max_x, c.clip_max_y}), (Rect{0, 0, 31, 15}));
    EXPECT_EQ(c.origin_x + c.origin_y, 0);

    struct Case {
        Rect layer, clip;
    } cases[] = {
        {{10, 4, 20, 9}, {10, 4, 20, 9}},
        {{-6, -2, 50, 40}, {0, 0, 31, 15}}, // only the bitmap's part
    };
    for (const Case& k : cases) {
        layer(k.layer);
        ASSERT_EQ(draw_open(m, RASTPORT, c), 0);
        EXPECT_EQ(c.origin_x, k.layer.min_x);
        EXPECT_EQ(c.origin_y, k.layer.min_y);
        EXPECT_EQ((Rect{c.clip_min_x, c.clip_min_y, c.clip_max_x, c.clip_max_y}), k.clip);
        EXPECT_EQ(c.region_count, -1);
    }
    clip_region({{1, 2, 3, 4}, {-3, 0, 5, 1}});
    ASSERT_EQ(draw_open(m, RASTPORT, c), 0);
    ASSERT_EQ(c.region_count, 2);
    EXPECT_EQ((Rect{c.region_rects[1][0], c.region_rects[1][1], c.region_rects[1][2], c.region_rects[1][3]}),
              (Rect{-3, 0, 5, 1}));

    poke32(m, RASTPORT + RP_BITMAP, 0);
    EXPECT_EQ(draw_open(m, RASTPORT, c), -1);
    EXPECT_EQ(fatal(), "graphics: a RastPort with no BitMap");
}

} // namespace
