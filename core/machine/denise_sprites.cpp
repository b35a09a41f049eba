// Denise's sprites: the registers of the eight sprites, the DMA that
// reloads them line by line, their pixels and priorities inside the display
// window, and the locator of the game's pointer sprite.
#include <algorithm>
#include <bit>

#include "core/hooks/game.h"
#include "core/machine/amiga.h"
#include "core/machine/custom.h"
#include "core/machine/denise.h"
#include "core/machine/mem.h"

constexpr uint16_t SPRITE_DMA = DMAF_DMAEN | DMAF_SPREN;
constexpr uint16_t CTL_ATTACH = 0x0080; // on the odd sprite of a pair
constexpr int SPRITE_WIDTH = 16;        // lowres pixels of a sprite

// The start and stop lines, 9 bits each, from SPRxPOS and SPRxCTL.
static void sprite_lines(SpriteState& s)
{
    s.start = (s.ctl >> 2 & 1) << 8 | s.pos >> 8;
    s.stop = (s.ctl >> 1 & 1) << 8 | s.ctl >> 8;
}

// The horizontal start in lowres positions; pixel k lies at H + 1 + k.
static int sprite_hstart(uint16_t pos, uint16_t ctl)
{
    return (pos & 0xFF) << 1 | (ctl & 1);
}

void denise_sprite_write(Machine& m, int reg, uint16_t value)
{
    DeniseState& d = m.denise;
    if (reg < 0x140) { // SPRxPTH, SPRxPTL: four bytes a sprite
        uint32_t& ptr = d.sprite[(reg - 0x120) / 4].ptr;
        if (reg & 2)
            ptr = (ptr & 0xFFFF0000u) | (value & 0xFFFE);
        else
            ptr = (ptr & 0xFFFF) | (uint32_t)(value & 0x1F) << 16;
        return;
    }
    SpriteState& s = d.sprite[(reg - 0x140) / 8];
    switch (reg & 6) {
    case 0: // SPRxPOS
    case 2: // SPRxCTL: the sprite stops showing until its data are written again
        if (reg & 2) {
            s.ctl = value;
            s.armed = 0;
        } else {
            s.pos = value;
        }
        sprite_lines(s);
        if (s.dma_state == SPRITE_IDLE || s.dma_state == SPRITE_WAITING)
            s.dma_state = SPRITE_WAITING;
        break;
    case 4: // SPRxDATA: writing it arms the sprite
        s.data = value;
        s.armed = 1;
        break;
    default: // SPRxDATB
        s.datb = value;
        break;
    }
}

// The two control words at the sprite's pointer, which moves past them.
static void load_control(Machine& m, SpriteState& s)
{
    s.pos = mem_chip16(m, s.ptr);
    s.ctl = mem_chip16(m, s.ptr + 2);
    s.armed = 0;
    s.ptr = (s.ptr + 4) & 0x1FFFFE;
    sprite_lines(s);
}

static void load_data(Machine& m, SpriteState& s)
{
    s.data = mem_chip16(m, s.ptr);
    s.datb = mem_chip16(m, s.ptr + 2);
    s.armed = 1;
    s.ptr = (s.ptr + 4) & 0x1FFFFE;
}

static uint32_t loaded_state(const SpriteState& s)
{
    return s.pos || s.ctl ? SPRITE_WAITING : SPRITE_IDLE;
}

// One sprite's DMA on lines 26-312: it shows its data on lines start to
// stop - 1 and reads its next control words on line stop.
static void sprite_dma(Machine& m, SpriteState& s, int line)
{
    switch (s.dma_state) {
    case SPRITE_LOAD:
        load_control(m, s);
        s.dma_state = loaded_state(s);
        return;
    case SPRITE_WAITING:
        if (line != s.start)
            return;
        s.dma_state = SPRITE_DISPLAYING;
        [[fallthrough]];
    case SPRITE_DISPLAYING:
        if (line != s.stop) {
            load_data(m, s);
            return;
        }
        load_control(m, s);
        if (!s.pos && !s.ctl) {
            s.dma_state = SPRITE_IDLE;
        } else if (line == s.start) {
            s.dma_state = SPRITE_DISPLAYING;
            load_data(m, s);
        } else {
            s.dma_state = SPRITE_WAITING;
        }
        return;
    default: // idle
        return;
    }
}

void denise_sprite_line(Machine& m, int line)
{
    DeniseState& d = m.denise;
    if (line < DENISE_FIRST_LINE || (m.paula.dmacon & SPRITE_DMA) != SPRITE_DMA)
        return;
    if (line == DENISE_FIRST_LINE) {
        // Every sprite starts its list again at the end of the vertical blank.
        if (game_def.pointer_sprites)
            d.cursor_ptr = d.sprite[std::countr_zero(game_def.pointer_sprites)].ptr;
        for (SpriteState& s : d.sprite) {
            load_control(m, s);
            s.dma_state = loaded_state(s);
        }
        return;
    }
    for (SpriteState& s : d.sprite)
        sprite_dma(m, s, line);
}

// The 2-bit value of the sprite's pixel at a lowres position, 0 outside it.
static int sprite_pixel(const SpriteState& s, int pos)
{
    if (!s.armed)
        return 0;
    int k = pos - (sprite_hstart(s.pos, s.ctl) + 1);
    if (k < 0 || k >= SPRITE_WIDTH)
        return 0;
    int bit = 15 - k;
    return (int)((s.datb >> bit & 1) << 1 | (s.data >> bit & 1));
}

// Whether a sprite can give a pixel to any of positions first to end - 1.
static bool sprite_shows(const SpriteState& s, bool hidden, int first, int end)
{
    if (!s.armed || hidden || !(s.data | s.datb))
        return false;
    int left = sprite_hstart(s.pos, s.ctl) + 1;
    return left < end && left + SPRITE_WIDTH > first;
}

bool denise_sprite_draw(Machine& m, int first, int end, const uint8_t* pf, bool hires)
{
    DeniseState& d = m.denise;
    uint32_t hidden_mask = m.hide_pointer ? game_def.pointer_sprites : 0;
    // Hidden sprites per pair; an attached pair is hidden whole.
    bool hidden[8];
    bool attached[4];
    int lo = end, hi = first;
    for (int q = 0; q < 4; q++) {
        attached[q] = d.sprite[2 * q + 1].ctl & CTL_ATTACH;
        bool even = hidden_mask >> (2 * q) & 1;
        bool odd = hidden_mask >> (2 * q + 1) & 1;
        hidden[2 * q] = even || (attached[q] && odd);
        hidden[2 * q + 1] = odd || (attached[q] && even);
        for (int s = 2 * q; s <= 2 * q + 1; s++) {
            if (!sprite_shows(d.sprite[s], hidden[s], first, end))
                continue;
            int left = sprite_hstart(d.sprite[s].pos, d.sprite[s].ctl) + 1;
            lo = std::min(lo, std::max(left, first));
            hi = std::max(hi, std::min(left + SPRITE_WIDTH, end));
        }
    }
    int playfield_pairs = (d.bplcon2 >> 3) & 7; // PF2P: pairs below it are in front
    int unit = hires ? 2 : 1;
    for (int pos = lo; pos < hi; pos++) {
        for (int q = 0; q < 4; q++) {
            int e = hidden[2 * q] ? 0 : sprite_pixel(d.sprite[2 * q], pos);
            int o = hidden[2 * q + 1] ? 0 : sprite_pixel(d.sprite[2 * q + 1], pos);
            if (!e && !o)
                continue;
            // Attached, the pair's four bits index colours 16-31; apart,
            // the even sprite is in front of the odd one.
            int index = attached[q] ? 16 + e + 4 * o : 16 + 4 * q + (e ? e : o);
            uint32_t colour = d.colour[index];
            const uint8_t* behind = pf + (pos - first) * unit;
            uint32_t* out = d.line_buffer[pos];
            bool front_left = behind[0] == 0 || q < playfield_pairs;
            if (hires) {
                if (front_left)
                    out[0] = colour;
                if (behind[1] == 0 || q < playfield_pairs)
                    out[1] = colour;
            } else if (front_left) {
                out[0] = out[1] = colour;
            }
            break;
        }
    }
    return lo < hi;
}

int denise_pointer(Machine& m, int& x, int& y)
{
    const DeniseState& d = m.denise;
    if (!game_def.pointer_sprites || (m.paula.dmacon & SPRITE_DMA) != SPRITE_DMA)
        return 0;
    uint16_t pos = mem_chip16(m, d.cursor_ptr);
    uint16_t ctl = mem_chip16(m, d.cursor_ptr + 2);
    if (!pos && !ctl)
        return 0;
    SpriteState image{};
    image.pos = pos;
    image.ctl = ctl;
    sprite_lines(image);
    int start = image.start;
    DisplayWindow w = denise_window(d);
    int first = std::max(w.vstart, start);
    int end = std::min(image.stop >= start ? image.stop : DENISE_LINES, w.vstop);
    int first_drawn = -1, last_drawn = -1;
    int k_min = SPRITE_WIDTH, k_max = -1;
    for (int line = first; line < end; line++) {
        uint32_t at = (d.cursor_ptr + 4 + 4 * (uint32_t)(line - start)) & 0x1FFFFE;
        uint16_t bits = mem_chip16(m, at) | mem_chip16(m, at + 2);
        if (!bits)
            continue;
        if (first_drawn < 0)
            first_drawn = line;
        last_drawn = line;
        k_min = std::min(k_min, std::countl_zero(bits));
        k_max = std::max(k_max, 15 - std::countr_zero(bits));
    }
    if (first_drawn < 0)
        return 0;
    x = sprite_hstart(pos, ctl) + (k_min + k_max) / 2 - (DENISE_FIRST_POS - 1);
    y = start + (first_drawn - start + last_drawn - start) / 2 - DENISE_FIRST_LINE;
    return 1;
}
