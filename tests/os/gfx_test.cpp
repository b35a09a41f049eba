// graphics.library's other display vectors called natively: initialisers,
// colour maps and rasters, sprites, BltBitMap, the beam and WaitTOF.
#include <random>

#include "core/machine/amiga.h"
#include "tests/os/gfx_fixture.h"

namespace gfx_test {
namespace {

// Distances of the vectors below the library base, written as positive numbers: 36 passed to call
// is LVO -36. A test loads the 68000 registers by hand, passes one of these to call_returns and
// then reads D0 and emulated memory. Plain call is for runs that end in a fatal message or, as in
// WaitTOF, stay parked inside the vector.
constexpr uint32_t LVO_BLT_BITMAP = 30, LVO_INIT_RASTPORT = 198, LVO_INIT_VPORT = 204,
                   LVO_WAIT_BLIT = 228, LVO_WAIT_TOF = 270, LVO_INIT_VIEW = 360,
                   LVO_VBEAM_POS = 384, LVO_INIT_BITMAP = 390, LVO_GET_SPRITE = 408,
                   LVO_FREE_SPRITE = 414, LVO_CHANGE_SPRITE = 420, LVO_MOVE_SPRITE = 426,
                   LVO_OWN_BLITTER = 456, LVO_DISOWN_BLITTER = 462, LVO_ALLOC_RASTER = 492,
                   LVO_FREE_RASTER = 498, LVO_GET_COLOR_MAP = 570, LVO_FREE_COLOR_MAP = 576,
                   LVO_SET_CHIP_REV = 888;
// A byte with one bit per sprite: bit n set means sprite n is taken, so 0x8B stands for sprites 0,
// 1, 3 and 7.
constexpr uint32_t SPRITE_RESERVED = HLE_GFX_BASE + GFX_SPRITE_RESERVED;

// Works by difference: the block is filled with a pattern first, so a byte the initialiser should
// have cleared and a byte it should have left alone both show up by offset.
TEST_F(Gfx, InitialisersClearTheirStructures)
{
    constexpr uint32_t block = 0x10000;
    struct Case {
        uint32_t lvo;
        bool in_a0;
        uint32_t cleared; // bytes from the start that are cleared or set
        // The exceptions to zero inside the cleared range. 68000 words are big-endian, so
        // InitView's bytes 12-13 are the word 44 and bytes 14-15 the word 129, the View offsets
        // that the sprite test adds in later.
        std::vector<std::pair<uint32_t, uint8_t>> bytes; // offset and value
    } cases[] = {
        {LVO_INIT_VIEW, false, 18, {{12, 0}, {13, 44}, {14, 0}, {15, 129}}},
        {LVO_INIT_VPORT, true, 40, {{34, 0x24}}},
        {LVO_INIT_RASTPORT, false, 78,
         {{24, 0xFF}, {25, 0xFF}, {27, 0xFF}, {28, 1}, {34, 0xFF}, {35, 0xFF}}},
    };
    for (const Case& c : cases) {
        // 120 bytes reach past the longest cleared range, 78, so a clear that runs too far
        // destroys the pattern and is caught.
        for (uint32_t i = 0; i < 120; i++)
            poke8(block + i, 0xA5);
        // InitVPort takes its structure in A0, the other two in A1. The register not in use holds
        // 0, so a vector reading the wrong one would leave the block at 0xA5 and fail.
        m.cpu.a[0] = c.in_a0 ? block : 0;
        m.cpu.a[1] = c.in_a0 ? 0 : block;
        call_returns(c.lvo);
        for (uint32_t i = 0; i < 120; i++) {
            uint8_t expected = i < c.cleared ? 0 : 0xA5;
            for (auto [offset, value] : c.bytes)
                if (offset == i)
                    expected = value;
            EXPECT_EQ(peek8(block + i), expected) << "LVO -" << c.lvo << " byte " << i;
        }
    }
    // InitRastPort already ran in the loop on the same machine; with this second call the count of
    // 1 shows that the message is logged once, not per call.
    m.cpu.a[1] = block;
    call_returns(LVO_INIT_RASTPORT);
    EXPECT_EQ(log_recorder_count("InitRastPort: rp_Font left 0, there is no ROM font"), 1);
}

// BytesPerRow is the width rounded up to whole 16-bit words: 17 pixels take two words, 4 bytes,
// and a single pixel still takes 2. Arguments are cut to their fields: width 0x10040 counts as 64
// and gives 8, height 0x10010 as 16, and depth 0x103 is stored as 3.
TEST_F(Gfx, InitBitMapSetsTheRowSizeAndLeavesThePlanes)
{
    struct Case {
        uint32_t depth, width, height;
        uint16_t bpr, rows;
        uint8_t stored_depth;
    } cases[] = {
        {5, 320, 256, 40, 256, 5},
        {1, 1, 1, 2, 1, 1},
        {2, 17, 0x10010, 4, 16, 2},
        {0x103, 0x10040, 8, 8, 8, 3},
    };
    for (const Case& c : cases) {
        // The pattern makes the plane pointers recognisable afterwards. InitBitMap must not touch
        // them, because filling them in is the caller's job.
        for (uint32_t i = 0; i < 40; i++)
            poke8(BITMAP + i, 0xA5);
        m.cpu.a[0] = BITMAP;
        m.cpu.d[0] = c.depth;
        m.cpu.d[1] = c.width;
        m.cpu.d[2] = c.height;
        call_returns(LVO_INIT_BITMAP);
        EXPECT_EQ(peek16(m, BITMAP + BM_BYTES_PER_ROW), c.bpr) << c.width;
        EXPECT_EQ(peek16(m, BITMAP + BM_ROWS), c.rows) << c.height;
        EXPECT_EQ(peek8(BITMAP + BM_FLAGS), 0);
        EXPECT_EQ(peek8(BITMAP + BM_DEPTH), c.stored_depth);
        EXPECT_EQ(peek16(m, BITMAP + BM_PAD), 0);
        EXPECT_EQ(peek32(m, BITMAP + BM_PLANES), 0xA5A5A5A5u);
    }
}

TEST_F(Gfx, ColorMapsAndRastersComeFromAndGoBackToMemory)
{
    // Free memory is the measure for the whole test: each allocation must lower it by its exact
    // size and each release must bring it back to this figure.
    uint32_t before = avail();
    m.cpu.d[0] = 0x10020; // 32 entries: only the low word counts
    call_returns(LVO_GET_COLOR_MAP);
    uint32_t map = m.cpu.d[0];
    ASSERT_NE(map, 0u);
    EXPECT_EQ(peek16(m, map + CM_COUNT), 32);
    uint32_t table = peek32(m, map + CM_COLORTABLE);
    ASSERT_NE(table, 0u);
    for (uint32_t i = 0; i < 32; i++)
        EXPECT_EQ(peek16(m, table + 2 * i), 0) << i;
    // 8 bytes for the ColorMap itself and 64 for its table, 32 colours of two bytes.
    EXPECT_EQ(avail(), before - 8 - 64);
    m.cpu.a[0] = map;
    call_returns(LVO_FREE_COLOR_MAP);
    EXPECT_EQ(avail(), before);
    // Freeing a null ColorMap must simply return; the same is asked of FreeRaster with a null
    // raster below.
    m.cpu.a[0] = 0;
    call_returns(LVO_FREE_COLOR_MAP);

    // No table for 0 entries: the ColorMap is given back too.
    m.cpu.d[0] = 0;
    call_returns(LVO_GET_COLOR_MAP);
    EXPECT_EQ(m.cpu.d[0], 0u);
    EXPECT_EQ(avail(), before);

    uint32_t chip = hle_avail(m, MEMF_CHIP);
    // The high word is noise that must be ignored. 321 pixels need 21 words, one more than 320
    // would.
    m.cpu.d[0] = 0x10000 | 321; // 42 bytes a row
    m.cpu.d[1] = 10;
    call_returns(LVO_ALLOC_RASTER);
    uint32_t raster = m.cpu.d[0];
    EXPECT_NE(raster, 0u);
    // A raster has to lie in chip RAM, here the addresses below 0x80000, since the custom chips
    // can fetch from nowhere else.
    EXPECT_LT(raster, 0x80000u);
    EXPECT_EQ(hle_avail(m, MEMF_CHIP), chip - 424); // 420 bytes as the allocator rounds them
    m.cpu.a[0] = raster;
    // A raster carries no record of its size: FreeRaster works it out again from width and height,
    // so they must match the allocation for the balance to come out even.
    m.cpu.d[0] = 321;
    m.cpu.d[1] = 10;
    call_returns(LVO_FREE_RASTER);
    EXPECT_EQ(hle_avail(m, MEMF_CHIP), chip);
    m.cpu.a[0] = 0;
    call_returns(LVO_FREE_RASTER);

    m.cpu.d[0] = 640;
    // 640 pixels are 80 bytes a row, so 8000 rows ask for 640000 bytes against the 524288 below
    // 0x80000. The failure is reported as 0 in D0.
    m.cpu.d[1] = 8000; // more than chip RAM holds
    call_returns(LVO_ALLOC_RASTER);
    EXPECT_EQ(m.cpu.d[0], 0u);
}

// The steps form one sequence: each starts from the mask the previous one left, so their order
// matters. After sprites 1 and 2 are freed from 0x0F the mask is 0x09, and the next request for
// any sprite gets 1, giving 0x0B.
TEST_F(Gfx, GetSpriteAndFreeSpriteKeepSpriteReserved)
{
    constexpr uint32_t sprite = 0x10000;
    struct Step {
        uint32_t lvo;
        uint32_t number;
        int32_t result;     // D0 after GetSprite
        uint8_t reserved;   // SpriteReserved afterwards
    } steps[] = {
        {LVO_GET_SPRITE, 0, 0, 0x01},
        {LVO_GET_SPRITE, 0xFFFF, 1, 0x03},  // any: the lowest free
        {LVO_GET_SPRITE, 0xFFFFFFFF, 2, 0x07},
        {LVO_GET_SPRITE, 3, 3, 0x0F},
        {LVO_GET_SPRITE, 3, -1, 0x0F},      // taken
        {LVO_GET_SPRITE, 8, -1, 0x0F},
        {LVO_FREE_SPRITE, 1, 0, 0x0D},
        {LVO_FREE_SPRITE, 0x10002, 0, 0x09}, // only the low word counts
        {LVO_FREE_SPRITE, 8, 0, 0x09},
        {LVO_GET_SPRITE, 0x1FFFF, 1, 0x0B},
        {LVO_GET_SPRITE, 7, 7, 0x8B},
    };
    for (const Step& s : steps) {
        m.cpu.a[0] = sprite;
        m.cpu.d[0] = s.number;
        // The mark tells whether the vector stored a number. A GetSprite that succeeds replaces it
        // with the sprite's number; one that fails must leave it as it is.
        poke16(m, sprite + SS_NUM, 0xEEEE);
        call_returns(s.lvo);
        EXPECT_EQ(peek8(SPRITE_RESERVED), s.reserved) << s.lvo << " " << s.number;
        if (s.lvo == LVO_GET_SPRITE) {
            EXPECT_EQ((int32_t)m.cpu.d[0], s.result) << s.number;
            EXPECT_EQ(peek16(m, sprite + SS_NUM), s.result < 0 ? 0xEEEE : s.result);
        }
    }
    // With every bit set there is no sprite left to hand out, so even a request for any sprite
    // gets -1.
    poke8(SPRITE_RESERVED, 0xFF);
    m.cpu.d[0] = 0xFFFFFFFF;
    call_returns(LVO_GET_SPRITE);
    EXPECT_EQ((int32_t)m.cpu.d[0], -1) << "all eight taken";
}

TEST_F(Gfx, ChangeSpriteAndMoveSpritePlaceTheSpriteThroughTheOffsets)
{
    constexpr uint32_t sprite = 0x10000, data = 0x12346, other = 0x13000;
    make_view(320, 256, 2, 40);
    poke16(m, VIEWPORT + VP_DXOFFSET, 4);
    poke16(m, VIEWPORT + VP_DYOFFSET, 200);
    poke16(m, sprite + SS_HEIGHT, 16);
    poke16(m, sprite + SS_X, 10);
    poke16(m, sprite + SS_Y, 20);
    poke16(m, sprite + SS_NUM, 2);

    // Without a loaded View only the ViewPort's offsets count: x' 14, y' 220.
    m.cpu.a[0] = VIEWPORT;
    m.cpu.a[1] = sprite;
    m.cpu.a[2] = data;
    call_returns(LVO_CHANGE_SPRITE);
    EXPECT_EQ(peek32(m, sprite + SS_POSCTLDATA), data);
    // The list holds two moves of four bytes for each sprite, so sprite 2's pair lies 16 bytes on.
    // Data 0x12346 is split into high word 0x0001 and low word 0x2346.
    EXPECT_EQ(peek16(m, 0x42A + 16), 0x0001) << "SPR2PTH in the system copper list";
    EXPECT_EQ(peek16(m, 0x42E + 16), 0x2346) << "SPR2PTL";
    EXPECT_EQ(peek16(m, 0x428 + 16), 0x0128) << "the move's register is kept";
    EXPECT_EQ(peek16(m, data), 0xDC07);
    EXPECT_EQ(peek16(m, data + 2), 0xEC00);

    // With the View: x' = 10 + 4 + 129 - 1 = 142, y' = 20 + 200 + 44 = 264, e = 280.
    poke32(m, HLE_GFX_BASE + GFX_ACTIVIEW, VIEW);
    // A0 and A1 still hold the ViewPort and the sprite from the ChangeSprite call. The data
    // address comes from the sprite, where that call stored it, so MoveSprite needs just x and y.
    m.cpu.d[0] = 10;
    m.cpu.d[1] = 20;
    call_returns(LVO_MOVE_SPRITE);
    EXPECT_EQ(peek16(m, data), 0x0847);
    EXPECT_EQ(peek16(m, data + 2), 0x1806); // start bit 8, stop bit 8, horizontal bit 0 clear
    m.cpu.d[0] = 0xFFFF0000u | (uint16_t)-3; // x -3: x' 129, an odd start
    m.cpu.d[1] = 0;
    call_returns(LVO_MOVE_SPRITE);
    EXPECT_EQ((int16_t)peek16(m, sprite + SS_X), -3);
    EXPECT_EQ(peek16(m, data), (uint16_t)(244 << 8 | 64));
    EXPECT_EQ(peek16(m, data + 2), (uint16_t)(4 << 8 | 0x2 | 0x1));

    // A sprite without data is not positioned; one numbered above 7 leaves
    // the copper list alone.
    poke16(m, other + SS_NUM, 8);
    m.cpu.a[1] = other;
    m.cpu.a[2] = 0;
    call_returns(LVO_MOVE_SPRITE);
    // A null data pointer must not be written through, which would put the position words at
    // address 0.
    EXPECT_EQ(peek32(m, 0), 0u);
    m.cpu.a[2] = 0x14000;
    call_returns(LVO_CHANGE_SPRITE);
    // Catches a number that was masked into range: 8 taken modulo 8 would have redirected sprite 0
    // to 0x14000.
    for (uint32_t s = 0; s < 8; s++)
        EXPECT_NE(peek16(m, 0x42E + 8 * s), 0x4000) << s;
    // The number matters for the copper list alone; the position words are still written into the
    // sprite's data.
    EXPECT_NE(peek16(m, 0x14002), 0);
}

// Plane 0 of a BitMap as rows of bits, for the reference blits.
struct Plane {
    uint32_t address;
    uint32_t stride;
};

// Reads one pixel. The leftmost pixel of a word is its top bit: x 17 is word 1, mask 0x4000.
static bool bit(const Machine& m, const Plane& p, int x, int y)
{
    uint16_t word = peek16(m, p.address + (uint32_t)y * p.stride + 2 * (uint32_t)(x >> 4));
    return word & (0x8000 >> (x & 15));
}

struct GfxBlit : Gfx {
    static constexpr uint32_t SRC = 0x10000, DST = 0x10100;

    // Sets eight plane pointers whatever the depth, 0x2000 bytes apart. Planes starting at 0x20000
    // therefore end before 0x30000, and source and destination sets stay apart.
    void bitmap(uint32_t at, uint16_t bpr, uint8_t depth, uint32_t planes)
    {
        poke16(m, at + BM_BYTES_PER_ROW, bpr);
        poke8(at + BM_DEPTH, depth);
        for (uint32_t i = 0; i < 8; i++)
            poke32(m, at + BM_PLANES + 4 * i, planes + i * 0x2000);
    }
    // A fixed seed gives the same pixels on each run, so a failure can be repeated. It writes
    // whole words, so bytes must be even.
    void fill(uint32_t at, uint32_t bytes, uint32_t seed)
    {
        std::mt19937 random(seed);
        for (uint32_t i = 0; i < bytes; i += 2)
            poke16(m, at + i, (uint16_t)random());
    }
    // Returns D0, the number of planes blitted. Negative arguments reach the vector as 32-bit
    // two's complement.
    uint32_t blit(int sx, int sy, int dx, int dy, int w, int h, uint8_t minterm, uint8_t mask)
    {
        m.cpu.a[0] = SRC;
        m.cpu.a[1] = DST;
        m.cpu.d[0] = (uint32_t)sx;
        m.cpu.d[1] = (uint32_t)sy;
        m.cpu.d[2] = (uint32_t)dx;
        m.cpu.d[3] = (uint32_t)dy;
        m.cpu.d[4] = (uint32_t)w;
        m.cpu.d[5] = (uint32_t)h;
        m.cpu.d[6] = minterm;
        // Just the low byte is the plane mask; the set bits above it must not select anything.
        m.cpu.d[7] = 0xFFFFFF00u | mask;
        call_returns(LVO_BLT_BITMAP);
        return m.cpu.d[0];
    }
};

// The high four bits of the minterm say for which input pairs the result is 1: 0x80 both set, 0x40
// source alone, 0x20 destination alone, 0x10 neither. 0x60 is thus exclusive or, and 0x50 inverts
// the destination whatever the source holds.
TEST_F(GfxBlit, MintermsCombineSourceAndDestination)
{
    struct Case {
        uint8_t minterm;
        bool (*f)(bool b, bool c);
    } cases[] = {
        {0xC0, [](bool b, bool) { return b; }},
        {0x30, [](bool b, bool) { return !b; }},
        {0x00, [](bool, bool) { return false; }},
        {0x50, [](bool, bool c) { return !c; }},
        {0x60, [](bool b, bool c) { return b != c; }},
        {0x80, [](bool b, bool c) { return b && c; }},
    };
    for (const Case& c : cases) {
        fresh();
        bitmap(SRC, 8, 1, 0x20000);
        bitmap(DST, 10, 1, 0x30000);
        fill(0x20000, 8 * 20, 1);
        fill(0x30000, 10 * 20, 2);
        // A copy of the destination, needed because the blit overwrites it while several minterms
        // depend on its old value.
        std::vector<uint8_t> before(10 * 20);
        for (uint32_t i = 0; i < before.size(); i++)
            before[i] = peek8(0x30000 + i);
        EXPECT_EQ(blit(5, 2, 11, 3, 37, 9, c.minterm, 1), 1u);
        Plane src{0x20000, 8}, dst{0x30000, 10};
        // The whole bitmap is compared, not just the target area, so a stray write beside the
        // rectangle fails too. The area moves from 5,2 to 11,3, so target pixel x,y comes from x -
        // 6, y - 1.
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 80; x++) {
                bool old = before[(uint32_t)y * 10 + (uint32_t)(x >> 3)] & (0x80 >> (x & 7));
                bool inside = x >= 11 && x < 48 && y >= 3 && y < 12;
                bool expected = inside ? c.f(bit(m, src, x - 6, y - 1), old) : old;
                ASSERT_EQ(bit(m, dst, x, y), expected)
                    << "minterm 0x" << std::hex << (int)c.minterm << std::dec << " at " << x
                    << "," << y;
            }
    }
}

// Source and target overlap, so copying in the wrong direction would read pixels already
// overwritten. With shift 17 the 35 columns from 30 go to 47-81, and columns 47-64 are both read
// and written. The cases cover both directions on each axis.
TEST_F(GfxBlit, AnAreaShiftedOntoItselfIsCopiedWhole)
{
    struct Case {
        int dx, dy; // the shift
    } cases[] = {{3, 0}, {-3, 0}, {17, 0}, {0, 2}, {0, -2}, {5, 1}, {-20, -1}};
    for (const Case& c : cases) {
        fresh();
        bitmap(SRC, 12, 1, 0x20000);
        poke32(m, DST, 0); // not used: the source BitMap is also the destination
        fill(0x20000, 12 * 16, 3);
        std::vector<bool> before(96 * 16);
        Plane plane{0x20000, 12};
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 96; x++)
                before[(size_t)y * 96 + (size_t)x] = bit(m, plane, x, y);
        m.cpu.a[0] = m.cpu.a[1] = SRC;
        m.cpu.d[0] = 30;
        m.cpu.d[1] = 4;
        m.cpu.d[2] = (uint32_t)(30 + c.dx);
        m.cpu.d[3] = (uint32_t)(4 + c.dy);
        m.cpu.d[4] = 35;
        m.cpu.d[5] = 6;
        m.cpu.d[6] = 0xC0;
        m.cpu.d[7] = 0xFF;
        call_returns(LVO_BLT_BITMAP);
        EXPECT_EQ(m.cpu.d[0], 1u);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 96; x++) {
                // A pixel inside the moved area must hold what stood one shift back in the
                // snapshot, any other what it held before.
                int sx = x - c.dx, sy = y - c.dy;
                bool inside = x >= 30 + c.dx && x < 65 + c.dx && y >= 4 + c.dy && y < 10 + c.dy;
                bool expected = before[(size_t)(inside ? sy : y) * 96 + (size_t)(inside ? sx : x)];
                ASSERT_EQ(bit(m, plane, x, y), expected)
                    << "shift " << c.dx << "," << c.dy << " at " << x << "," << y;
            }
    }
}

// The count is of planes that both BitMaps have and the mask selects. Depths 3 and 5 give 3; mask
// 0x05 picks planes 0 and 2; 0xF8 starts at plane 3, which the source lacks. An empty or negative
// size blits nothing and returns 0.
TEST_F(GfxBlit, PlanesCountedAndOddBlitsRefused)
{
    bitmap(SRC, 8, 3, 0x20000);
    bitmap(DST, 8, 5, 0x30000);
    struct Case {
        int w, h;
        uint8_t mask;
        uint32_t planes;
    } cases[] = {
        {16, 4, 0xFF, 3}, {16, 4, 0x05, 2}, {16, 4, 0xF8, 0}, {0, 4, 0xFF, 0}, {16, -1, 0xFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blit(0, 0, 0, 0, c.w, c.h, 0xC0, c.mask), c.planes) << (int)c.mask;
    poke8(SRC + BM_DEPTH, 0);
    EXPECT_EQ(blit(0, 0, 0, 0, 16, 4, 0xC0, 0xFF), 0u);

    // Planes of different strides whose areas overlap cannot be ordered.
    fresh();
    bitmap(SRC, 8, 1, 0x20000);
    // Row 2 of the source also starts at 0x20010. Because the strides differ, the distance between
    // matching rows changes from row to row, and no single copy direction suits them all.
    bitmap(DST, 10, 1, 0x20010);
    m.cpu.a[0] = SRC;
    m.cpu.a[1] = DST;
    m.cpu.d[0] = m.cpu.d[1] = m.cpu.d[2] = m.cpu.d[3] = 0;
    m.cpu.d[4] = 16;
    m.cpu.d[5] = 4;
    m.cpu.d[6] = 0xC0;
    m.cpu.d[7] = 1;
    call(LVO_BLT_BITMAP);
    EXPECT_EQ(fatal(), "BltBitMap between overlapping planes of strides 8 and 10");
    EXPECT_EQ(m.cpu.d[0], 0u);
}

// The wait does not block: the vector notes the frame to wait for, 42, and parks the program
// counter. Each hle_dispatch then tests again, giving 1 while frame 41 lasts and 0 once the return
// address has been popped.
TEST_F(Gfx, WaitTOFReturnsOnceTheNextFrameHasBegun)
{
    m.frame_count = 41;
    EXPECT_EQ(call(LVO_WAIT_TOF), 0);
    EXPECT_EQ(m.cpu.pc, (uint32_t)HLE_WAIT_TOF);
    EXPECT_EQ(m.hle.tof_frame, 42u);
    EXPECT_EQ(hle_dispatch(m), 1) << "still frame 41";
    m.frame_count = 42;
    EXPECT_EQ(hle_dispatch(m), 0);
    EXPECT_EQ(m.cpu.pc, RETURN);
    EXPECT_EQ(m.cpu.a[7], STACK);
}

TEST_F(Gfx, BeamChipRevisionAndBlitterVectors)
{
    for (uint32_t line : {0u, 44u, 312u}) {
        m.cycles = m.done = (uint64_t)line * 454 + 100;
        m.cpu.d[0] = 0xFFFF;
        call_returns(LVO_VBEAM_POS);
        EXPECT_EQ(m.cpu.d[0], line);
    }
    // These three have nothing to do here and must leave D0 as it was.
    for (uint32_t lvo : {LVO_WAIT_BLIT, LVO_OWN_BLITTER, LVO_DISOWN_BLITTER}) {
        m.cpu.d[0] = 0x5555;
        call_returns(lvo);
        EXPECT_EQ(m.cpu.d[0], 0x5555u) << lvo;
    }
    // All ones is SETCHIPREV_BEST. The revision bits come back in D0 and are also stored in
    // GfxBase; any specific revision, such as 3 below, ends the run.
    m.cpu.d[0] = 0xFFFFFFFF;
    call_returns(LVO_SET_CHIP_REV);
    EXPECT_EQ(m.cpu.d[0], 31u);
    EXPECT_EQ(peek8(HLE_GFX_BASE + GFX_CHIP_REV_BITS0), 31);
    EXPECT_EQ(peek8(HLE_GFX_BASE + GFX_MEM_TYPE), 3);
    m.cpu.d[0] = 3;
    call(LVO_SET_CHIP_REV);
    EXPECT_EQ(fatal(),
              "graphics SetChipRev(0x00000003) is not implemented; only SETCHIPREV_BEST is");
}

// A vector that nothing handles stops the run with its offset in decimal and hexadecimal and the
// caller's address, rather than returning with a made-up result.
TEST_F(Gfx, VectorsOfNeitherHalfEndTheRun)
{
    call(36);
    EXPECT_EQ(fatal(), "graphics.library LVO -36 (0x024) is not implemented, called from 0x012344");
}

} // namespace
} // namespace gfx_test
