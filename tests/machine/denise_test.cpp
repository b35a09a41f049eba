// Denise's display: where fetched plane bits land on the line, the fetch and
// modulo timing, the display window, the palette with extra-half-brite,
// writes in the middle of a line, interlaced fields, the copper slots that
// bitplane DMA takes, and reading the frame back.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/machine/custom.h"
#include "core/machine/sched.h"
#include "core/machine/state.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint32_t PLANES = 0x10000; // plane i's data at PLANES + i * 0x1000

// A PAL screen of 320 x 256 lowres pixels from line 44 and position 129,
// with bitplane DMA on and planes to be chosen.
struct Display {
    MachinePtr m = make_machine();
    DeniseState& d = m->denise;

    Display()
    {
        m->paula.dmacon = DMAF_DMAEN | DMAF_BPLEN;
        write(0x08E, 0x2C81); // DIWSTRT
        write(0x090, 0x2CC1); // DIWSTOP
        write(0x092, 0x0038); // DDFSTRT
        write(0x094, 0x00D0); // DDFSTOP
        for (int i = 0; i < DENISE_PLANES; i++)
            d.bplpt[i] = PLANES + 0x1000 * (uint32_t)i;
        // 0x123 is odd, so the 32 colours differ; none is black, which the
        // frame buffer starts with.
        for (int i = 0; i < 32; i++)
            write(0x180 + 2 * i, (uint16_t)((i * 0x123 + 0x010) & 0xFFF));
    }

    void write(int reg, uint16_t value) { denise_write(*m, reg, value); }

    // BPLCON0 with the plane count and the given other bits.
    void planes(int count, uint16_t bits = 0) { write(0x100, (uint16_t)(count << 12 | bits)); }

    void plane_word(int plane, int word, uint16_t value)
    {
        poke16(*m, PLANES + 0x1000 * (uint32_t)(plane - 1) + 2 * (uint32_t)word, value);
    }

    // One whole line as the scheduler runs it.
    void line(int number)
    {
        denise_begin_line(*m, number);
        denise_end_line(*m);
    }

    uint32_t left(int pos) const { return d.line_buffer[pos][0]; }
    uint32_t right(int pos) const { return d.line_buffer[pos][1]; }
};

struct PixelCase {
    const char* name;
    int plane;        // 1-6
    int word;         // the word of the plane's line
    int bit;          // its bit, 15 the leftmost pixel
    uint16_t bplcon1; // scroll delays
    uint16_t ddfstrt;
    int pos;          // the lowres position where the pixel shows
    bool hires = false; // then the bit and the next one: both halves of the position
};

TEST(Denise, SinglePlaneBitsLandAtTheirPositions)
{
    const PixelCase cases[] = {
        {"first pixel of the line", 1, 0, 15, 0x0000, 0x38, 129},
        {"last pixel of the first word", 1, 0, 0, 0x0000, 0x38, 144},
        {"last pixel of the line", 1, 19, 0, 0x0000, 0x38, 448},
        {"plane 2 takes the even delay", 2, 0, 15, 0x0010, 0x38, 130},
        {"plane 2 ignores the odd delay", 2, 0, 15, 0x000F, 0x38, 129},
        {"plane 3 takes the odd delay", 3, 0, 15, 0x000F, 0x38, 144},
        {"plane 5 in the second word", 5, 1, 7, 0x0003, 0x38, 156},
        {"a fetch 4 clocks into a unit starts the same", 1, 0, 15, 0x0000, 0x34, 129},
        {"and its delays wrap past 15", 1, 0, 15, 0x0007, 0x34, 136},
        {"an early fetch: word 0 lies left of the window", 4, 1, 15, 0x0000, 0x30, 129},
        {"hires from 0x3C", 1, 0, 15, 0x0000, 0x3C, 129, true},
        // The fetch waits for colour clock 0x40, but its data show from 121.
        {"hires from 0x39 shows data before its fetch", 1, 0, 15, 0x0000, 0x39, 121, true},
        {"hires from 0x3A likewise", 1, 0, 5, 0x0000, 0x3A, 126, true},
    };
    for (const PixelCase& c : cases) {
        Display s;
        s.planes(c.plane, c.hires ? 0x8000 : 0);
        if (c.hires) // the window opens early enough for a hires start at 0x39
            s.write(0x08E, 0x2C71);
        s.write(0x102, c.bplcon1);
        s.write(0x092, c.ddfstrt);
        s.plane_word(c.plane, c.word, (uint16_t)(c.hires ? 3 << (c.bit - 1) : 1 << c.bit));
        s.line(44);
        uint32_t on = s.d.colour[1 << (c.plane - 1)];
        uint32_t off = s.d.colour[0];
        EXPECT_EQ(s.left(c.pos), on) << c.name;
        EXPECT_EQ(s.right(c.pos), on) << c.name;
        EXPECT_EQ(s.left(c.pos - 1), off) << c.name;
        EXPECT_EQ(s.left(c.pos + 1), off) << c.name;
        // Line 44 is frame rows 38 and 39; position p is columns 2 (p - 120) and the next.
        int column = 2 * (c.pos - 120);
        for (int row : {38, 39})
            for (int half : {0, 1})
                EXPECT_EQ(s.m->frame[row][column + half], on) << c.name;
        EXPECT_EQ(s.m->frame[38][column - 1], off) << c.name;
    }
}

TEST(Denise, AllPlanesMakeTheColourIndex)
{
    Display s;
    s.planes(5);
    // Pixel 0 has planes 1, 3 and 4 set: index 0b01101 = 13.
    for (int plane : {1, 3, 4})
        s.plane_word(plane, 0, 0x8000);
    s.line(44);
    EXPECT_EQ(s.left(129), s.d.colour[13]);
}

TEST(Denise, LowresFetchTimingAndModulos)
{
    Display s;
    s.planes(2);
    s.write(0x108, 8);                   // BPL1MOD
    s.write(0x10A, (uint16_t)-0x2000);   // BPL2MOD wraps below 0
    s.d.bplpt[1] = 0x1000;
    denise_begin_line(*s.m, 44);
    denise_render_to(*s.m, 0x37);
    EXPECT_EQ(s.d.fetch_state, 0) << "the fetch lies ahead";
    denise_render_to(*s.m, 0x38);
    EXPECT_EQ(s.d.fetch_state, 1);
    EXPECT_EQ(s.d.fetch_words, 20);
    EXPECT_EQ(s.d.modulo_at, 216);
    EXPECT_EQ(s.d.bplpt[0], PLANES + 40);
    denise_render_to(*s.m, 215);
    EXPECT_EQ(s.d.bplpt[0], PLANES + 40) << "modulos wait for colour clock 216";
    denise_render_to(*s.m, 216);
    EXPECT_EQ(s.d.bplpt[0], PLANES + 48);
    EXPECT_EQ(s.d.bplpt[1], (0x1000u + 40 - 0x2000) & 0x1FFFFE);
    EXPECT_EQ(s.d.modulo_at, -1);
    EXPECT_EQ(s.d.bplpt[2], PLANES + 0x2000) << "planes not shown are not fetched";
}

TEST(Denise, ChipRamWrittenAfterTheFetchDoesNotReachTheLine)
{
    Display s;
    s.planes(1);
    s.plane_word(1, 10, 0x8000);
    denise_begin_line(*s.m, 44);
    denise_render_to(*s.m, 0x38);
    s.plane_word(1, 10, 0x0000);
    s.plane_word(1, 11, 0x8000);
    denise_end_line(*s.m);
    EXPECT_EQ(s.left(129 + 160), s.d.colour[1]);
    EXPECT_EQ(s.left(129 + 176), s.d.colour[0]);
}

TEST(Denise, HiresFetchAndHalves)
{
    Display s;
    s.planes(1, 0x8000);
    s.write(0x092, 0x3C);
    s.write(0x094, 0xD4);
    s.plane_word(1, 0, 0x8000 | 0x0010); // pixels 0 and 11
    s.plane_word(1, 39, 0x0001);         // the last pixel, 639
    denise_begin_line(*s.m, 100);
    denise_render_to(*s.m, 63);
    EXPECT_EQ(s.d.fetch_state, 0);
    denise_render_to(*s.m, 64);
    EXPECT_EQ(s.d.fetch_words, 40);
    EXPECT_EQ(s.d.modulo_at, 64 + 160);
    denise_end_line(*s.m);
    EXPECT_EQ(s.left(129), s.d.colour[1]);
    EXPECT_EQ(s.right(129), s.d.colour[0]);
    EXPECT_EQ(s.left(129 + 5), s.d.colour[0]);
    EXPECT_EQ(s.right(129 + 5), s.d.colour[1]);
    EXPECT_EQ(s.right(129 + 319), s.d.colour[1]);
    // Hires delays count lowres positions too: 3 moves pixel 0 to 132.
    Display t;
    t.planes(1, 0x8000);
    t.write(0x092, 0x3C);
    t.write(0x094, 0xD4);
    t.write(0x102, 0x0003);
    t.plane_word(1, 0, 0x8000);
    t.line(100);
    EXPECT_EQ(t.right(131), t.d.colour[0]);
    EXPECT_EQ(t.left(132), t.d.colour[1]);
    EXPECT_EQ(t.right(132), t.d.colour[0]);
}

TEST(Denise, DisplayWindowLines)
{
    struct Case {
        uint16_t diwstop;
        int vstop;
    };
    for (Case c : {Case{0x2CC1, 300}, Case{0xF4C1, 244}, Case{0x80C1, 128}, Case{0x0000, 256}}) {
        Display s;
        s.write(0x090, c.diwstop);
        EXPECT_EQ(denise_window(s.d).vstop, c.vstop) << std::hex << c.diwstop;
    }
    Display s;
    s.planes(1);
    s.d.bplpt[0] = PLANES;
    for (int w = 0; w < 20; w++)
        s.plane_word(1, w, 0xFFFF);
    s.d.bplpt[0] = PLANES;
    s.line(43);
    EXPECT_EQ(s.d.bplpt[0], PLANES) << "no fetch above the window";
    EXPECT_EQ(s.left(200), s.d.colour[0]);
    s.line(299);
    EXPECT_EQ(s.left(128), s.d.colour[0]);
    EXPECT_EQ(s.left(129), s.d.colour[1]);
    EXPECT_EQ(s.left(448), s.d.colour[1]);
    EXPECT_EQ(s.left(449), s.d.colour[0]);
    uint32_t after = s.d.bplpt[0];
    s.line(300);
    EXPECT_EQ(s.d.bplpt[0], after) << "no fetch below the window";
    EXPECT_EQ(s.left(200), s.d.colour[0]);
}

TEST(Denise, LinesWithoutAFetchShowColourZeroAndAddNoModulo)
{
    struct Case {
        const char* name;
        uint16_t ddfstop;
        uint16_t dmacon;
        int planes;
    };
    const Case cases[] = {
        {"stop below the start", 0x30, DMAF_DMAEN | DMAF_BPLEN, 6},
        {"bitplane DMA off", 0xD0, DMAF_DMAEN, 6},
        {"master DMA off", 0xD0, DMAF_BPLEN, 6},
        {"no planes", 0xD0, DMAF_DMAEN | DMAF_BPLEN, 0},
    };
    for (const Case& c : cases) {
        Display s;
        s.planes(c.planes);
        s.write(0x094, c.ddfstop);
        s.write(0x108, 100);
        s.m->paula.dmacon = c.dmacon;
        s.plane_word(1, 0, 0xFFFF);
        s.line(50);
        EXPECT_EQ(s.d.fetch_state, -1) << c.name;
        EXPECT_EQ(s.d.bplpt[0], PLANES) << c.name;
        EXPECT_EQ(s.left(130), s.d.colour[0]) << c.name;
        EXPECT_EQ(denise_copper_blocked(*s.m, 0x38 + 2), 0) << c.name;
    }
}

// A border line of one colour follows another of that colour; whatever
// put other pixels into the line buffer in between is drawn over.
TEST(Denise, BorderLinesDrawOverWhatCameBetween)
{
    struct Case {
        const char* name;
        void (*between)(Display& s);
    };
    const Case cases[] = {
        {"a line of plane data",
         [](Display& s) {
             s.planes(1);
             s.plane_word(1, 0, 0xFFFF);
             s.line(44);
         }},
        {"a border line of another colour",
         [](Display& s) {
             uint32_t colour = s.d.colour[0];
             s.write(0x180, 0x0F0);
             s.line(31);
             s.d.colour[0] = colour;
         }},
        {"a state whose line was of plane data",
         [](Display& s) {
             Display other;
             other.planes(1);
             other.plane_word(1, 0, 0xFFFF);
             other.line(44);
             std::vector<uint8_t> state(state_size());
             ASSERT_EQ(state_save(*other.m, state.data(), state_size()), state_size());
             ASSERT_EQ(state_load(*s.m, state.data(), state_size()), nullptr);
         }},
    };
    for (const Case& c : cases) {
        Display s;
        s.line(30);
        c.between(s);
        s.line(32);
        // Line 32 is frame rows 14 and 15.
        int others = 0;
        for (int row : {14, 15})
            for (int column = 0; column < FRAME_WIDTH; column++)
                others += s.m->frame[row][column] != s.d.colour[0];
        EXPECT_EQ(others, 0) << c.name;
    }
}

TEST(Denise, SevenPlanesFetchAndShowSix)
{
    Display s;
    s.planes(7);
    s.plane_word(6, 0, 0x8000);
    s.line(44);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(s.d.bplpt[i], PLANES + 0x1000 * (uint32_t)i + 40) << i;
    // Index 32 is colour 0 at half brightness.
    s.write(0x180, 0x0FFF);
    s.line(45);
    s.d.bplpt[5] = PLANES + 0x5000;
    s.line(46);
    EXPECT_EQ(s.left(129), 0x777777u);
}

TEST(Denise, PaletteTakesTwelveBitsAndExtraHalfBriteHalvesThem)
{
    Display s;
    s.write(0x18A, 0xAF85); // COLOR05; the top 4 bits are ignored
    EXPECT_EQ(s.d.colour[5], 0xFF8855u);
    s.planes(6);
    // Planes 1, 3 and 6: index 32 + 5.
    for (int plane : {1, 3, 6})
        s.plane_word(plane, 0, 0x8000);
    s.line(44);
    EXPECT_EQ(s.left(129), 0x774422u);
    // With five planes the sixth is not read.
    Display t;
    t.write(0x18A, 0x0F85);
    t.planes(5);
    for (int plane : {1, 3, 6})
        t.plane_word(plane, 0, 0x8000);
    t.line(44);
    EXPECT_EQ(t.left(129), 0xFF8855u);
}

TEST(Denise, HamAndDualPlayfieldDrawAsOnePlayfieldAndSaySoOnce)
{
    struct Case {
        uint16_t bits;
        const char* message;
    };
    const Case cases[] = {
        {0x0800, "BPLCON0 0x6800: HAM and dual playfield render as a single playfield"},
        {0x0400, "BPLCON0 0x6400: HAM and dual playfield render as a single playfield"},
    };
    for (const Case& c : cases) {
        Display s;
        s.planes(6, c.bits);
        for (int plane : {2, 4})
            s.plane_word(plane, 0, 0x8000);
        s.line(44);
        EXPECT_EQ(s.left(129), s.d.colour[10]) << c.message;
        s.line(45);
        EXPECT_EQ(log_recorder_lines(), std::vector<std::string>{c.message});
    }
}

TEST(Denise, CopperColourWriteInTheMiddleOfALine)
{
    // WAIT for line 100 at colour clock 0x80, then COLOR00 = 0x0F0: the
    // MOVE's second word comes in the slot at 0x84, so the new colour
    // shows from lowres position 2 * 0x84 + 1 on.
    Display s;
    s.m->paula.dmacon = DMAF_DMAEN | DMAF_COPEN;
    s.m->copper.cop1lc = 0x1000;
    const uint16_t list[] = {0x0180, 0x0F00, 0x6481, 0xFFFE, 0x0180, 0x00F0, 0xFFFF, 0xFFFE};
    for (int i = 0; i < 8; i++)
        poke16(*s.m, 0x1000 + 2 * (uint32_t)i, list[i]);
    sched_catch_up(*s.m, 454 * 313 * 2);
    int row = 2 * (100 - 25);
    int column = 2 * (264 - 120);
    EXPECT_EQ(s.m->frame[row][column + 1], 0xFF0000u);
    EXPECT_EQ(s.m->frame[row][column + 2], 0x00FF00u);
    EXPECT_EQ(s.m->frame[row + 1][column + 2], 0x00FF00u);
    EXPECT_EQ(s.m->frame[row - 1][FRAME_WIDTH - 1], 0xFF0000u);
    EXPECT_EQ(s.m->frame[row + 2][0], 0x00FF00u);
}

TEST(Denise, InterlacedFramesDrawOneFieldEach)
{
    Display s;
    s.write(0x100, 0x0004); // LACE, no planes
    uint32_t colours[3] = {0x111111, 0x222222, 0x333333};
    for (int frame = 0; frame < 3; frame++) {
        denise_begin_frame(*s.m);
        s.d.colour[0] = colours[frame];
        for (int line = 25; line < 313; line++)
            s.line(line);
        if (frame == 0) {
            EXPECT_EQ(s.d.field, 1);
            EXPECT_EQ(s.m->frame[0][0], 0u) << "field 1 leaves the even rows";
            EXPECT_EQ(s.m->frame[1][0], 0x111111u);
            EXPECT_EQ(s.m->frame[575][669], 0x111111u);
        }
    }
    // Frames 1 and 2 drew fields 0 and 1.
    EXPECT_EQ(s.m->frame[100][5], 0x222222u);
    EXPECT_EQ(s.m->frame[101][5], 0x333333u);
    denise_begin_frame(*s.m);
    EXPECT_EQ(s.d.capture_field, 1);
    EXPECT_EQ(denise_capture(*s.m, 0, 0), 0x333333u);
    EXPECT_EQ(s.d.field, 0);

    // LACE cleared counts from the next frame on: then both rows of a line
    // are written and the field stays.
    s.write(0x100, 0x0000);
    s.d.colour[0] = 0x444444;
    for (int line = 25; line < 313; line++)
        s.line(line);
    denise_begin_frame(*s.m);
    EXPECT_EQ(s.d.field, 0);
    s.d.colour[0] = 0x555555;
    for (int line = 25; line < 313; line++)
        s.line(line);
    EXPECT_EQ(s.m->frame[100][5], 0x555555u);
    EXPECT_EQ(s.m->frame[101][5], 0x555555u);
    denise_begin_frame(*s.m);
    EXPECT_EQ(s.d.capture_field, 0);
}

TEST(Denise, CaptureReadsTheLeftHalfAndNothingOutsideTheFrame)
{
    auto m = make_machine();
    for (int row = 0; row < FRAME_HEIGHT; row++)
        for (int column = 0; column < FRAME_WIDTH; column++)
            m->frame[row][column] = (uint32_t)(row << 12 | column);
    struct Case {
        int x, y;
        uint8_t field;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 0, 0, 34 << 12 | 0},          // line 42, position 120
        {0, 0, 1, 35 << 12 | 0},          // field 1's row
        {334, 270, 1, 575 << 12 | 668},   // the last line and position
        {10, -17, 0, 0 << 12 | 20},       // line 25, above the usual picture
        {10, -18, 1, 0},                  // above the frame buffer
        {0, 271, 0, 0},                   // below it
        {335, 0, 0, 0},                   // right of it
        {-1, 0, 0, 0},                    // left of it
    };
    for (const Case& c : cases) {
        m->denise.capture_field = c.field;
        EXPECT_EQ(denise_capture(*m, c.x, c.y), c.expected) << c.x << ", " << c.y;
    }
}

struct BlockCase {
    const char* name;
    uint16_t bplcon0;
    uint16_t ddfstrt;
    std::vector<int> blocked; // the slots taken from 0x30 to 0x4E
};

TEST(Denise, BitplaneDmaTakesCopperSlots)
{
    const BlockCase cases[] = {
        {"lowres 4 planes", 0x4000, 0x38, {}},
        {"lowres 5 planes", 0x5000, 0x38, {0x3E, 0x46, 0x4E}},
        {"lowres 6 planes", 0x6000, 0x38, {0x3A, 0x3E, 0x42, 0x46, 0x4A, 0x4E}},
        {"lowres 7 planes count as 6", 0x7000, 0x38, {0x3A, 0x3E, 0x42, 0x46, 0x4A, 0x4E}},
        {"lowres 5 planes from 0x34", 0x5000, 0x34, {0x3A, 0x42, 0x4A}},
        {"hires 2 planes", 0x8000 | 0x2000, 0x3C, {}},
        {"hires 3 planes", 0x8000 | 0x3000, 0x3C, {0x42, 0x46, 0x4A, 0x4E}},
        {"hires 4 planes", 0x8000 | 0x4000, 0x3C,
         {0x40, 0x42, 0x44, 0x46, 0x48, 0x4A, 0x4C, 0x4E}},
    };
    for (const BlockCase& c : cases) {
        Display s;
        s.write(0x100, c.bplcon0);
        s.write(0x092, c.ddfstrt);
        denise_begin_line(*s.m, 100);
        std::vector<int> blocked;
        for (int slot = 0x30; slot < 0x50; slot += 2)
            if (denise_copper_blocked(*s.m, slot))
                blocked.push_back(slot);
        EXPECT_EQ(blocked, c.blocked) << c.name;
    }
    // The fetch ends with its last unit; lines outside the window take nothing.
    Display s;
    s.write(0x100, 0x6000);
    denise_begin_line(*s.m, 100);
    EXPECT_EQ(denise_copper_blocked(*s.m, 0xD2), 1);
    EXPECT_EQ(denise_copper_blocked(*s.m, 0xDA), 0);
    denise_begin_line(*s.m, 300);
    EXPECT_EQ(denise_copper_blocked(*s.m, 0x3A), 0);
}

TEST(Denise, UnusedDisplayRegistersAreLoggedOnce)
{
    Display s;
    s.write(0x106, 0x0C00);
    s.write(0x106, 0x0C00);
    s.write(0x110, 0x1234);
    EXPECT_EQ(log_recorder_lines(),
              (std::vector<std::string>{"display register 0x106 write ignored",
                                        "display register 0x110 write ignored"}));
}

// The colour of a playfield index as Denise shows it.
uint32_t reference_colour(const DeniseState& d, int index)
{
    return index < 32 ? d.colour[index] : (d.colour[index - 32] >> 1) & 0x777777;
}

TEST(Denise, LinesDrawnInPiecesMatchThePixelRule)
{
    // Random plane data, delays, fetch windows and modes, drawn in random
    // pieces as the CPU and the copper split a line; every pixel must be
    // the one that the per-pixel rule gives, and none drawn before the
    // fetch shows plane data (a hires fetch from DDFSTRT 0x39 waits for
    // colour clock 0x40, after the display start that 0x39 gives).
    std::mt19937 random(18);
    const uint16_t starts[] = {0x20, 0x28, 0x30, 0x34, 0x38, 0x39, 0x3A, 0x3C, 0x44};
    for (int trial = 0; trial < 300; trial++) {
        Display s;
        bool hires = random() & 1;
        int planes = 1 + (int)(random() % (hires ? 4 : 6));
        s.planes(planes, hires ? 0x8000 : 0);
        s.write(0x102, (uint16_t)(random() & 0xFF));
        s.write(0x092, starts[random() % 9]);
        s.write(0x094, (uint16_t)(0xB0 + (random() % 0x30)));
        s.write(0x08E, (uint16_t)(0x2C00 | (random() % 0x90 + 0x40)));
        s.write(0x090, (uint16_t)(0x2C00 | (random() % 0x30 + 0xA0)));
        for (int plane = 1; plane <= 6; plane++)
            for (int word = 0; word < 64; word++)
                s.plane_word(plane, word, (uint16_t)random());
        denise_begin_line(*s.m, 120);
        // The positions drawn by the renders before the one that fetches.
        int fetched_from = 0;
        for (int hpos = 0; hpos < 227; hpos += 1 + (int)(random() % 24)) {
            if (s.d.fetch_state == 0)
                fetched_from = s.d.render_pos;
            denise_render_to(*s.m, hpos);
        }
        if (s.d.fetch_state == 0)
            fetched_from = s.d.render_pos;
        denise_end_line(*s.m);
        DisplayWindow w = denise_window(s.d);
        for (int pos = 120; pos < 455; pos++)
            for (int half = 0; half < 2; half++) {
                bool inside = pos >= w.hstart && pos < w.hstop;
                int index = pos < fetched_from ? 0 : denise_playfield(s.d, pos, hires ? half : 0);
                uint32_t expected = inside ? reference_colour(s.d, index) : s.d.colour[0];
                ASSERT_EQ(s.d.line_buffer[pos][half], expected)
                    << "trial " << trial << ", position " << pos << ", half " << half;
            }
    }
}

} // namespace
