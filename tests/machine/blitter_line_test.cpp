// The blitter's line mode: lines in all eight octants against the ideal
// pixels, the state a line leaves, one pixel per row, the texture, the
// longest line, the zero flag and wrapping addresses. Lines are set up
// through the registers as a program sets them up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "core/machine/custom.h"
#include "tests/support/machine_fixture.h"

namespace {

using Pixel = std::pair<int, int>; // x, y
using Pixels = std::set<Pixel>;

constexpr uint32_t PLANE = 0x20000; // the bitmap
constexpr int PITCH = 40;           // bytes a row: 320 pixels
constexpr int ROWS = 120;
constexpr uint16_t MINTERM_OR = 0xCA;  // D = A AND B OR NOT A AND C: the textured pixel
constexpr uint16_t MINTERM_XOR = 0x4A; // D = A XOR C where the texture is set

uint32_t word_of(int x, int y, uint32_t plane = PLANE, int pitch = PITCH)
{
    return plane + (uint32_t)(y * pitch + (x >> 4) * 2);
}

struct Line {
    int x0, y0, x1, y1;
};

struct LineOptions {
    uint16_t minterm = MINTERM_OR;
    uint16_t texture = 0xFFFF; // BLTBDAT
    unsigned texture_start = 0; // BSH
    bool single = false;        // SING
    int pitch = PITCH;
    uint32_t first_pixel_to = 0; // BLTDPT when not 0, else the first pixel's word
};

// The textbook set-up: the longer axis is the major one; the error
// accumulator starts at 4 dy - 2 dx with its sign in SIGN, and its two
// increments are 4 (dy - dx) and 4 dy.
void draw(Machine& m, const Line& l, const LineOptions& o = {})
{
    int dx = l.x1 - l.x0, dy = l.y1 - l.y0;
    bool x_major = std::abs(dx) >= std::abs(dy);
    int major = x_major ? std::abs(dx) : std::abs(dy);
    int minor = x_major ? std::abs(dy) : std::abs(dx);
    uint16_t octant;
    if (x_major) // the minor step is vertical
        octant = (uint16_t)(BC1_SUD | (dy < 0 ? BC1_SUL : 0) | (dx < 0 ? BC1_AUL : 0));
    else
        octant = (uint16_t)((dx < 0 ? BC1_SUL : 0) | (dy < 0 ? BC1_AUL : 0));
    int error = 4 * minor - 2 * major;
    uint32_t start = word_of(l.x0, l.y0, PLANE, o.pitch);
    uint32_t first = o.first_pixel_to ? o.first_pixel_to : start;
    custom_write(m, 0x040, (uint16_t)((l.x0 & 15) << 12 | 0x0B00 | o.minterm), 0); // BLTCON0
    custom_write(m, 0x042, (uint16_t)(o.texture_start << 12 | (error < 0 ? BC1_SIGN : 0) | octant |
                                      (o.single ? BC1_SING : 0) | BC1_LINE), 0); // BLTCON1
    custom_write(m, 0x044, 0xFFFF, 0);                          // BLTAFWM
    custom_write(m, 0x046, 0xFFFF, 0);                          // BLTALWM
    custom_write(m, 0x050, 0, 0);                               // BLTAPTH
    custom_write(m, 0x052, (uint16_t)error, 0);                 // BLTAPTL
    custom_write(m, 0x064, (uint16_t)(4 * (minor - major)), 0); // BLTAMOD
    custom_write(m, 0x062, (uint16_t)(4 * minor), 0);           // BLTBMOD
    custom_write(m, 0x048, (uint16_t)(start >> 16), 0);         // BLTCPTH
    custom_write(m, 0x04A, (uint16_t)start, 0);                 // BLTCPTL
    custom_write(m, 0x054, (uint16_t)(first >> 16), 0);         // BLTDPTH
    custom_write(m, 0x056, (uint16_t)first, 0);                 // BLTDPTL
    custom_write(m, 0x060, (uint16_t)o.pitch, 0);               // BLTCMOD
    custom_write(m, 0x066, (uint16_t)o.pitch, 0);               // BLTDMOD
    custom_write(m, 0x074, 0x8000, 0);                          // BLTADAT
    custom_write(m, 0x072, o.texture, 0);                       // BLTBDAT
    custom_write(m, 0x058, (uint16_t)((major + 1) << 6 | 2), 0); // BLTSIZE
}

Pixels pixels_set(const Machine& m, int pitch = PITCH, int rows = ROWS)
{
    Pixels set;
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < pitch * 8; x++)
            if (peek16(m, word_of(x, y, PLANE, pitch)) >> (15 - (x & 15)) & 1)
                set.insert({x, y});
    return set;
}

// Pixel i of the ideal line: i steps along the major axis, and the minor
// coordinate the nearest to i * minor / major, halves rounded away from
// the start.
Pixel ideal_pixel(const Line& l, int i)
{
    int dx = l.x1 - l.x0, dy = l.y1 - l.y0;
    int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    int major = std::max(std::abs(dx), std::abs(dy));
    int minor = std::min(std::abs(dx), std::abs(dy));
    int along = major ? (2 * i * minor + major) / (2 * major) : 0;
    if (std::abs(dx) >= std::abs(dy))
        return {l.x0 + sx * i, l.y0 + sy * along};
    return {l.x0 + sx * along, l.y0 + sy * i};
}

int length_of(const Line& l)
{
    return std::max(std::abs(l.x1 - l.x0), std::abs(l.y1 - l.y0)) + 1;
}

Pixels ideal_pixels(const Line& l)
{
    Pixels set;
    for (int i = 0; i < length_of(l); i++)
        set.insert(ideal_pixel(l, i));
    return set;
}

std::string describe(const Line& l)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%d,%d)-(%d,%d)", l.x0, l.y0, l.x1, l.y1);
    return text;
}

MachinePtr line_machine()
{
    MachinePtr m = make_machine();
    m->paula.dmacon = DMAF_DMAEN | DMAF_BLTEN;
    return m;
}

// From (150, 60): the eight octants, lines along the axes and the
// diagonals, lines with half-way steps, and a single pixel.
const Line LINES[] = {
    {150, 60, 190, 73},  {150, 60, 163, 100}, {150, 60, 137, 100}, {150, 60, 110, 73},
    {150, 60, 110, 47},  {150, 60, 137, 20},  {150, 60, 163, 20},  {150, 60, 190, 47},
    {150, 60, 183, 60},  {150, 60, 117, 60},  {150, 60, 150, 85},  {150, 60, 150, 35},
    {150, 60, 175, 85},  {150, 60, 125, 35},  {150, 60, 170, 70},  {150, 60, 140, 80},
    {15, 5, 17, 50},     {16, 5, 14, 50},     {150, 60, 150, 60},
};

TEST(BlitLine, EveryOctantDrawsTheIdealPixels)
{
    for (const Line& l : LINES) {
        auto m = line_machine();
        draw(*m, l);
        EXPECT_EQ(pixels_set(*m), ideal_pixels(l)) << describe(l);
    }
}

TEST(BlitLine, LineEndsWithTheRegistersOfThePixelAfterTheLast)
{
    for (const Line& l : LINES) {
        int n = length_of(l);
        if (n == 1)
            continue; // a single pixel has no direction to go on in
        auto m = line_machine();
        draw(*m, l);
        Pixel next = ideal_pixel(l, n);
        // The error is negative exactly when the next step has no minor step.
        Pixel after = ideal_pixel(l, n + 1);
        bool no_minor = std::abs(l.x1 - l.x0) >= std::abs(l.y1 - l.y0)
                            ? after.second - next.second == 0
                            : after.first - next.first == 0;
        EXPECT_EQ(m->blit.bltcon0 >> 12, next.first & 15) << describe(l);
        EXPECT_EQ(m->blit.cpt, word_of(next.first, next.second)) << describe(l);
        EXPECT_EQ(m->blit.dpt, m->blit.cpt) << describe(l);
        EXPECT_EQ((m->blit.bltcon1 & BC1_SIGN) != 0, no_minor) << describe(l);
        EXPECT_EQ(m->blit.bdat, 0xFFFF) << describe(l);
        EXPECT_EQ(m->blit.bltcon0 & 0x0FFF, 0x0B00 | MINTERM_OR) << describe(l);
        EXPECT_EQ(m->paula.intreq, INTF_BLIT) << describe(l);
    }
}

TEST(BlitLine, SingleModeDrawsOnlyTheFirstPixelOfEachRow)
{
    // XOR lines for an area fill: with more than one pixel on a row the fill
    // would see an even number of edges there.
    for (const Line& l : LINES) {
        auto m = line_machine();
        LineOptions o;
        o.minterm = MINTERM_XOR;
        o.single = true;
        draw(*m, l, o);
        Pixels expected;
        std::set<int> rows;
        for (int i = 0; i < length_of(l); i++) {
            Pixel p = ideal_pixel(l, i);
            if (rows.insert(p.second).second)
                expected.insert(p);
        }
        EXPECT_EQ(pixels_set(*m), expected) << describe(l);
    }
}

TEST(BlitLine, SkippedPixelsWriteTheirWordBackUnchanged)
{
    auto m = line_machine();
    for (int x = 0; x < PITCH / 2; x++)
        poke16(*m, PLANE + 10 * PITCH + 2 * (uint32_t)x, 0x5A5A);
    LineOptions o;
    o.minterm = MINTERM_XOR;
    o.single = true;
    draw(*m, {20, 10, 60, 10}, o); // one row: only its first pixel toggles
    for (int x = 0; x < PITCH / 2; x++)
        EXPECT_EQ(peek16(*m, PLANE + 10 * PITCH + 2 * (uint32_t)x), x == 1 ? 0x5A5A ^ 0x0800 : 0x5A5A)
            << x;
}

TEST(BlitLine, FirstPixelIsWrittenWhereBltdptPoints)
{
    // How a fill outline keeps its first pixel out of the bitmap: BLTDPT
    // names a spare word for it, and the line goes on from BLTCPT.
    auto m = line_machine();
    const uint32_t spare = 0x30000;
    poke16(*m, word_of(40, 10), 0x0100); // pixel 39
    LineOptions o;
    o.first_pixel_to = spare;
    draw(*m, {40, 10, 40, 12}, o);
    EXPECT_EQ(peek16(*m, spare), 0x0180); // C read at BLTCPT, D written at BLTDPT
    EXPECT_EQ(pixels_set(*m), (Pixels{{39, 10}, {40, 11}, {40, 12}}));
}

TEST(BlitLine, TextureBitsRunDownFromTheStartBit)
{
    struct Case {
        uint16_t texture;
        unsigned start;
    };
    const Case cases[] = {{0xB38F, 5}, {0xF0F0, 15}, {0x8001, 0}, {0xFFFF, 9}};
    const Line lines[] = {{10, 10, 60, 30}, {80, 90, 70, 40}};
    for (const Case& c : cases) {
        for (const Line& l : lines) {
            auto m = line_machine();
            LineOptions o;
            o.texture = c.texture;
            o.texture_start = c.start;
            draw(*m, l, o);
            Pixels expected;
            for (int k = 0; k < length_of(l); k++)
                if (c.texture >> ((c.start - k) & 15) & 1)
                    expected.insert(ideal_pixel(l, k));
            EXPECT_EQ(pixels_set(*m), expected) << std::hex << c.texture << " from " << c.start
                                                << " " << describe(l);
            EXPECT_EQ(m->blit.bdat, c.texture);
        }
    }
}

TEST(BlitLine, HeightOfZeroDrawsAThousandAndTwentyFourPixels)
{
    // 1,024 pixels overflow the height field to 0.
    auto m = line_machine();
    LineOptions o;
    o.pitch = 128;
    draw(*m, {0, 1, 1023, 1}, o);
    Pixels expected;
    for (int x = 0; x < 1024; x++)
        expected.insert({x, 1});
    EXPECT_EQ(pixels_set(*m, 128, 3), expected);
}

TEST(BlitLine, ZeroFlagClearsWhenAnyWordWrittenIsNonZero)
{
    // One pixel a word: drawn twice with XOR, the second pass writes zeros.
    auto m = line_machine();
    LineOptions o;
    o.minterm = MINTERM_XOR;
    draw(*m, {30, 10, 30, 50}, o);
    EXPECT_EQ(m->blit.zero, 0u);
    draw(*m, {30, 10, 30, 50}, o);
    EXPECT_EQ(m->blit.zero, 1u);
    EXPECT_EQ(custom_read(*m, 0x002) & (DMAF_BZERO | DMAF_BBUSY), DMAF_BZERO);
    EXPECT_EQ(pixels_set(*m), Pixels{});
}

TEST(BlitLine, AddressesWrapWithinChipRam)
{
    // Down a column from the last row of chip RAM: the pointer goes on past
    // 512 KB while the words land at the start of chip RAM.
    auto m = line_machine();
    const uint32_t last_row = 0x80000 - PITCH;
    m->blit.bltcon0 = 0x0BCA;
    m->blit.bltcon1 = BC1_LINE; // down, with a minor step to the right each pixel
    m->blit.apt = 0;
    m->blit.amod = 0;
    m->blit.cmod = PITCH;
    m->blit.cpt = last_row;
    m->blit.dpt = last_row;
    m->blit.adat = 0x8000;
    m->blit.bdat = 0xFFFF;
    blit_start(*m, 3 << 6 | 2);
    EXPECT_EQ(peek16(*m, last_row), 0x8000);
    EXPECT_EQ(peek16(*m, 0), 0x4000);
    EXPECT_EQ(peek16(*m, PITCH), 0x2000);
    EXPECT_EQ(m->blit.cpt, 0x80000u + 2 * PITCH);

    // Up from the first row: the pointer wraps at 21 bits.
    m->blit.bltcon0 = 0x0BCA;
    m->blit.bltcon1 = BC1_LINE | BC1_AUL;
    m->blit.cpt = 0x10;
    m->blit.dpt = 0x10;
    blit_start(*m, 2 << 6 | 2);
    EXPECT_EQ(peek16(*m, 0x10), 0x8000);
    EXPECT_EQ(peek16(*m, 0x80000 - PITCH + 0x10), 0x4000);
    EXPECT_EQ(m->blit.cpt, (0x200000u - 2 * PITCH + 0x10));
}

} // namespace
