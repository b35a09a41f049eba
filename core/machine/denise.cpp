// Denise's display side and bitplane DMA: the display registers, one line
// of plane data fetched at the data fetch start, the pixels of the line
// drawn lazily up to the beam, and each finished line copied into the frame
// buffer.
#include "core/machine/denise.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/machine/amiga.h"
#include "core/machine/custom.h"
#include "core/machine/mem.h"

static_assert(sizeof(SpriteState) == 40, "the denise section's layout is fixed");
static_assert(sizeof(DeniseState) == 5408, "the denise section's layout is fixed");

constexpr uint16_t BPLCON0_HIRES = 0x8000;
constexpr uint16_t BPLCON0_HAM = 0x0800;
constexpr uint16_t BPLCON0_DBLPF = 0x0400;
constexpr uint16_t BPLCON0_LACE = 0x0004;
constexpr uint16_t BITPLANE_DMA = DMAF_DMAEN | DMAF_BPLEN;
constexpr int LAST_CLOCK = 226; // the last colour clock of a line
// Set in line_fill with the colour that positions DENISE_FIRST_POS to
// DENISE_END_POS - 1 of the line buffer all hold.
constexpr uint32_t LINE_FILLED = 0x80000000u;

// BPLCON0 bits 12-14; seven planes fetch and show as six.
static int plane_count(uint16_t bplcon0)
{
    return std::min((bplcon0 >> 12) & 7, DENISE_PLANES);
}

DisplayWindow denise_window(const DeniseState& d)
{
    DisplayWindow w;
    w.hstart = d.diwstrt & 0xFF;
    w.hstop = (d.diwstop & 0xFF) + 256;
    w.vstart = d.diwstrt >> 8;
    // DIWSTOP's line byte is 256-511 unless its top bit is set.
    int stop = d.diwstop >> 8;
    w.vstop = stop & 0x80 ? stop : stop + 256;
    return w;
}

static bool line_in_window(const DisplayWindow& w, int line)
{
    return w.vstart <= line && line < w.vstop;
}

// The data fetch start in colour clocks; a hires fetch starts on a
// multiple of 8.
static int fetch_start(const DeniseState& d)
{
    if (d.bplcon0 & BPLCON0_HIRES)
        return (d.ddfstrt + 7) & 0xF8;
    return d.ddfstrt & 0xFC;
}

static int fetch_stop(const DeniseState& d)
{
    return d.ddfstop & 0xFC;
}

// Fetch units of 8 colour clocks from the start to the stop.
static int fetch_units(int start, int stop)
{
    return ((stop - start + 7) >> 3) + 1;
}

// A COLORxx value 0x0RGB as 0x00RRGGBB: each 4-bit component n becomes n * 0x11.
static uint32_t rgb12_to_rgb24(uint16_t value)
{
    uint32_t spread = (value & 0xF) | ((value >> 4) & 0xF) << 8 | ((value >> 8) & 0xF) << 16;
    return spread * 0x11;
}

// The extra-half-brite version of a colour: every 4-bit component halved.
static uint32_t half_brite(uint32_t colour)
{
    return (colour >> 1) & 0x777777;
}

static void set_pointer_high(uint32_t& pointer, uint16_t value)
{
    pointer = (pointer & 0xFFFF) | (uint32_t)(value & 0x1F) << 16;
}

static void set_pointer_low(uint32_t& pointer, uint16_t value)
{
    pointer = (pointer & 0xFFFF0000u) | (value & 0xFFFE);
}

void denise_write(Machine& m, int reg, uint16_t value)
{
    DeniseState& d = m.denise;
    if (reg >= 0x120 && reg <= 0x17E) {
        denise_sprite_write(m, reg, value);
        return;
    }
    if (reg >= 0x180 && reg <= 0x1BE) {
        d.colour[(reg - 0x180) / 2] = rgb12_to_rgb24(value);
        return;
    }
    if (reg >= 0x0E0 && reg <= 0x0F6) { // BPL1PTH-BPL6PTL, four bytes a plane
        uint32_t& pointer = d.bplpt[(reg - 0x0E0) / 4];
        if (reg & 2)
            set_pointer_low(pointer, value);
        else
            set_pointer_high(pointer, value);
        return;
    }
    switch (reg) {
    case 0x08E: d.diwstrt = value; break; // DIWSTRT
    case 0x090: d.diwstop = value; break; // DIWSTOP
    case 0x092: d.ddfstrt = value; break; // DDFSTRT
    case 0x094: d.ddfstop = value; break; // DDFSTOP
    case 0x100: d.bplcon0 = value; break; // BPLCON0
    case 0x102: d.bplcon1 = value; break; // BPLCON1
    case 0x104: d.bplcon2 = value; break; // BPLCON2
    case 0x108: d.bpl1mod = (int16_t)value; break; // BPL1MOD
    case 0x10A: d.bpl2mod = (int16_t)value; break; // BPL2MOD
    default: // BPLCON3, the plane data registers and the registers of later chips
        amiga_log_once(m, LOG_DISPLAY_REGISTER | (uint32_t)reg,
                       "display register 0x%03X write ignored", reg);
        break;
    }
}

void denise_begin_frame(Machine& m)
{
    DeniseState& d = m.denise;
    d.capture_field = d.lace && d.field ? 1 : 0;
    d.lace = d.bplcon0 & BPLCON0_LACE ? 1 : 0;
    if (d.lace)
        d.field ^= 1;
}

void denise_begin_line(Machine& m, int line)
{
    DeniseState& d = m.denise;
    d.line = line;
    d.fetch_state = 0;
    d.render_pos = 0;
    denise_sprite_line(m, line);
}

// The whole line's plane data are read when the beam reaches the fetch
// start; later changes to chip RAM or the pointers do not reach this line.
static void fetch_line(Machine& m, int start)
{
    DeniseState& d = m.denise;
    d.fetch_state = -1;
    int planes = plane_count(d.bplcon0);
    bool hires = d.bplcon0 & BPLCON0_HIRES;
    int unit_words = hires ? 2 : 1;
    if (d.bplcon0 & (BPLCON0_HAM | BPLCON0_DBLPF))
        amiga_log_once(m, LOG_DISPLAY_MODE | (d.bplcon0 & (BPLCON0_HAM | BPLCON0_DBLPF)),
                       "BPLCON0 0x%04X: HAM and dual playfield render as a single playfield",
                       d.bplcon0);
    if ((m.paula.dmacon & BITPLANE_DMA) != BITPLANE_DMA || planes == 0 ||
        !line_in_window(denise_window(d), d.line) || fetch_stop(d) < start)
        return;
    int words = std::min(DENISE_PLANE_WORDS, fetch_units(start, fetch_stop(d)) * unit_words);
    d.fetch_words = words;
    for (int i = 0; i < planes; i++) {
        uint32_t pointer = d.bplpt[i];
        for (int w = 0; w < words; w++)
            d.plane_words[i][w] = mem_chip16(m, pointer + 2 * (uint32_t)w);
        d.bplpt[i] = (pointer + 2 * (uint32_t)words) & 0x1FFFFE;
    }
    for (int i = planes; i < DENISE_PLANES; i++)
        std::memset(d.plane_words[i], 0, sizeof(uint16_t) * (size_t)words);
    d.modulo_at = start + words / unit_words * 8;
    // A lowres fetch that starts 4 colour clocks past a unit's start shows
    // its data 8 positions later, which the scroll delays take back.
    int ddf = d.ddfstrt & 0xFC;
    d.display_start = hires ? 2 * ddf + 9 : 2 * ddf + 17;
    d.scroll_adjust = hires ? 0 : 2 * (ddf & 4);
    d.fetch_state = 1;
}

static void add_modulos(DeniseState& d)
{
    int planes = plane_count(d.bplcon0);
    for (int i = 0; i < planes; i++) {
        int32_t modulo = i & 1 ? d.bpl2mod : d.bpl1mod;
        d.bplpt[i] = (d.bplpt[i] + (uint32_t)modulo) & 0x1FFFFE;
    }
    d.modulo_at = -1;
}

// The scroll delay of plane i (0-5): odd planes (1, 3, 5) take BPLCON1's
// low nibble, even planes the next.
static int plane_delay(const DeniseState& d, int plane, int mask)
{
    int delay = plane & 1 ? (d.bplcon1 >> 4) & 0xF : d.bplcon1 & 0xF;
    return (delay - d.scroll_adjust) & mask;
}

int denise_playfield(const DeniseState& d, int pos, int half)
{
    int planes = plane_count(d.bplcon0);
    if (d.fetch_state != 1 || planes == 0)
        return 0;
    bool hires = d.bplcon0 & BPLCON0_HIRES;
    int index = 0;
    for (int i = 0; i < planes; i++) {
        int delay = plane_delay(d, i, hires ? 7 : 15);
        int x = hires ? 2 * (pos - d.display_start - delay) + half : pos - d.display_start - delay;
        if (x < 0 || x >= 16 * d.fetch_words)
            continue;
        index |= (d.plane_words[i][x >> 4] >> (15 - (x & 15)) & 1) << i;
    }
    return index;
}

// spread[i][b] holds the eight bits of b, the most significant first, as
// bit i of eight bytes in memory order: plane i's contribution to eight
// pixels' indices.
struct SpreadTable {
    uint64_t bits[DENISE_PLANES][256];
};

static constexpr SpreadTable make_spread()
{
    SpreadTable t{};
    for (int b = 0; b < 256; b++)
        for (int i = 0; i < 8; i++) {
            uint64_t bit = (uint64_t)(b >> (7 - i) & 1);
            int shift = std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
            for (int plane = 0; plane < DENISE_PLANES; plane++)
                t.bits[plane][b] |= bit << (shift + plane);
        }
    return t;
}

static constexpr SpreadTable spread = make_spread();

// A plane's fetched words with a zero word on either side and one more
// after: sixteen pixels from any x in [-16, 16 words) are read without a
// test.
struct PaddedPlane {
    uint16_t words[DENISE_PLANE_WORDS + 3];
};

static void pad_plane(const uint16_t* words, int count, PaddedPlane& out)
{
    out.words[0] = 0;
    std::memcpy(&out.words[1], words, sizeof(uint16_t) * (size_t)count);
    out.words[count + 1] = 0;
    out.words[count + 2] = 0;
}

// The 16 bits of a plane's line from pixel x on, the first in bit 15,
// -16 <= x < 16 words (bit 15 of word 0 is pixel 0); pixels outside the
// fetched words are 0.
static uint32_t plane_bits16(const PaddedPlane& plane, int x)
{
    int at = x + 16;
    uint32_t high = plane.words[at >> 4];
    uint32_t low = plane.words[(at >> 4) + 1];
    return ((high << 16 | low) >> (16 - (at & 15))) & 0xFFFF;
}

// Most pixels a call draws: every position from the first stored one up to
// the end of the line buffer's range, two pixels each in hires, and room for
// the last group of eight.
constexpr int MAX_PIXELS = 2 * (DENISE_END_POS + 1 - DENISE_FIRST_POS) + 8;

// The playfield indices of positions first to end - 1, one a position in
// lowres and two in hires, as bytes in memory order of groups: eight pixels
// of each plane at a time.
static void playfield_line(const DeniseState& d, int first, int end, bool hires, uint64_t* groups)
{
    int unit = hires ? 2 : 1;
    int count = ((end - first) * unit + 7) / 8;
    std::fill(groups, groups + count, 0);
    if (d.fetch_state != 1)
        return;
    int planes = plane_count(d.bplcon0);
    int bits = 16 * d.fetch_words;
    PaddedPlane plane;
    for (int i = 0; i < planes; i++) {
        int delay = plane_delay(d, i, hires ? 7 : 15);
        int x = (first - d.display_start - delay) * unit;
        // Only the groups that reach into the fetched bits have any.
        int g = x > -8 ? 0 : (-8 - x) / 8 + 1;
        int last = x >= bits ? 0 : std::min(count, (bits - x + 7) / 8);
        if (g >= last)
            continue;
        pad_plane(d.plane_words[i], d.fetch_words, plane);
        // Sixteen pixels a step, eight for an odd group at the end.
        const uint64_t* table = spread.bits[i];
        for (x += 8 * g; g + 1 < last; g += 2, x += 16) {
            uint32_t bits = plane_bits16(plane, x);
            groups[g] |= table[bits >> 8];
            groups[g + 1] |= table[bits & 0xFF];
        }
        if (g < last)
            groups[g] |= table[plane_bits16(plane, x) >> 8];
    }
}

// Pixels of one colour; black, the usual border and blank line, is a
// memset, which the C library does with the widest stores the host has.
static void fill_pixels(uint32_t* out, int count, uint32_t colour)
{
    if (colour == 0)
        std::memset(out, 0, sizeof(uint32_t) * (size_t)count);
    else
        std::fill(out, out + count, colour);
}

// Draws positions first to end - 1 of the line, all inside the display window.
static void draw_window(Machine& m, int first, int end)
{
    DeniseState& d = m.denise;
    bool hires = d.bplcon0 & BPLCON0_HIRES;
    uint64_t groups[MAX_PIXELS / 8];
    playfield_line(d, first, end, hires, groups);
    const uint8_t* pf = reinterpret_cast<const uint8_t*>(groups);
    uint32_t palette[64];
    const uint32_t* colours = d.colour;
    if (plane_count(d.bplcon0) == 6) { // indices 32-63 are the extra-half-brite colours
        std::memcpy(palette, d.colour, sizeof d.colour);
        for (int i = 0; i < 32; i++)
            palette[32 + i] = half_brite(d.colour[i]);
        colours = palette;
    }
    uint32_t* out = &d.line_buffer[first][0];
    int count = end - first;
    // Without plane data the window shows colour 0, which draw_to has filled.
    if (d.fetch_state == 1) {
        m.line_fill = 0;
        if (hires) {
            for (int i = 0; i < 2 * count; i++)
                out[i] = colours[pf[i]];
        } else {
            for (int i = 0; i < count; i++)
                out[2 * i] = out[2 * i + 1] = colours[pf[i]];
        }
    }
    if (m.sprites && denise_sprite_draw(m, first, end, pf, hires))
        m.line_fill = 0;
}

// Pixels of one colour from position first to end - 1. A line of one colour
// throughout, as blank lines and an empty window are, leaves the buffer as
// the next such line of that colour needs it: that line draws nothing.
static void fill_line(Machine& m, int first, int end, uint32_t colour)
{
    if (first >= end || (m.line_fill == (LINE_FILLED | colour) && end <= DENISE_END_POS))
        return;
    fill_pixels(&m.denise.line_buffer[first][0], 2 * (end - first), colour);
    bool whole = first == DENISE_FIRST_POS && end == DENISE_END_POS;
    m.line_fill = whole ? LINE_FILLED | colour : 0;
}

// Draws the line from render_pos up to, not including, lowres position end.
static void draw_to(Machine& m, int end)
{
    DeniseState& d = m.denise;
    int first = std::max(d.render_pos, DENISE_FIRST_POS);
    end = std::min(end, DENISE_END_POS + 1);
    if (first >= end)
        return;
    d.render_pos = end;
    DisplayWindow w = denise_window(d);
    uint32_t border = d.colour[0];
    if (!line_in_window(w, d.line) || w.hstart >= w.hstop) {
        fill_line(m, first, end, border);
        return;
    }
    int inside_first = std::clamp(w.hstart, first, end);
    int inside_end = std::clamp(w.hstop, inside_first, end);
    // Without plane data the window shows colour 0 as the border does
    // (extra half-brite keeps colour 0 as it is): one fill, sprites on top.
    if (d.fetch_state != 1) {
        fill_line(m, first, end, border);
    } else {
        fill_line(m, first, inside_first, border);
        fill_line(m, inside_end, end, border);
    }
    if (inside_first < inside_end)
        draw_window(m, inside_first, inside_end);
}

void denise_fetch_to(Machine& m, int hpos)
{
    DeniseState& d = m.denise;
    if (d.fetch_state == 0 && hpos >= fetch_start(d))
        fetch_line(m, fetch_start(d));
    if (d.fetch_state == 1 && d.modulo_at >= 0 && (hpos >= d.modulo_at || hpos > LAST_CLOCK))
        add_modulos(d);
}

uint64_t denise_due(const Machine& m, uint64_t line_start)
{
    const DeniseState& d = m.denise;
    // A catch-up to colour clock h fetches and adds the modulos as
    // denise_fetch_to does with h; the line ends at 227.
    int hpos;
    if (d.fetch_state == 0)
        hpos = fetch_start(d);
    else if (d.fetch_state == 1 && d.modulo_at >= 0)
        hpos = std::min(d.modulo_at, LAST_CLOCK + 1);
    else
        return UINT64_MAX;
    if (hpos > LAST_CLOCK + 1)
        return UINT64_MAX;
    return line_start + 2 * (uint64_t)hpos;
}

void denise_render_to(Machine& m, int hpos)
{
    denise_fetch_to(m, hpos);
    // Position 2 hpos is the first half of the colour clock: a write at
    // hpos takes effect from the position after it.
    draw_to(m, 2 * hpos + 1);
}

void denise_end_line(Machine& m)
{
    denise_render_to(m, 227);
    DeniseState& d = m.denise;
    if (d.line < DENISE_FIRST_LINE || d.line >= DENISE_LINES)
        return;
    int row = 2 * (d.line - DENISE_FIRST_LINE);
    const uint32_t* pixels = &d.line_buffer[DENISE_FIRST_POS][0];
    size_t bytes = sizeof(uint32_t) * FRAME_WIDTH;
    // An interlaced frame draws one row of each pair; the other field's row stays.
    if (d.lace) {
        std::memcpy(m.frame[row + d.field], pixels, bytes);
    } else {
        std::memcpy(m.frame[row], pixels, bytes);
        std::memcpy(m.frame[row + 1], pixels, bytes);
    }
}

int denise_copper_blocked(Machine& m, int hpos)
{
    const DeniseState& d = m.denise;
    int planes = (d.bplcon0 >> 12) & 7;
    if ((m.paula.dmacon & BITPLANE_DMA) != BITPLANE_DMA || planes == 0)
        return 0;
    int start = fetch_start(d);
    int stop = fetch_stop(d);
    if (stop < start || hpos < start || hpos >= start + 8 * fetch_units(start, stop) ||
        !line_in_window(denise_window(d), d.line))
        return 0;
    // Within each fetch unit the planes take fixed slots; the copper gets
    // the even slots that the planes in use leave free.
    int slot = hpos - start;
    if (d.bplcon0 & BPLCON0_HIRES)
        return ((slot & 3) == 0 && (d.bplcon0 & 0x4000)) || ((slot & 3) == 2 && planes >= 3);
    return ((slot & 7) == 2 && planes >= 6) || ((slot & 7) == 6 && planes >= 5);
}

uint32_t denise_capture(const Machine& m, int x, int y)
{
    // Line 42 + y: frame rows 2 (17 + y) and the next; an interlaced frame
    // shows the row of the field it was drawn with.
    int row = 2 * y + 34 + m.denise.capture_field;
    int column = 2 * x;
    if (row < 0 || row >= FRAME_HEIGHT || column < 0 || column >= FRAME_WIDTH)
        return 0;
    return m.frame[row][column];
}
