// The blitter's line mode: one pixel per step along a line, stepped by the
// sign of an error accumulator in BLTAPT.
//
// Register roles: BLTADAT is the pixel (normally 0x8000, shifted to the
// pixel's bit by ASH), BLTAMOD and BLTBMOD are the error increments with and
// without a minor step, BLTCPT and BLTDPT the word of the first pixel,
// BLTCMOD the row pitch and BLTBDAT the texture. The octant bits:
//
//   SUD  the minor step is vertical (the major one horizontal)
//   SUL  the minor step goes up or left
//   AUL  the major step goes up or left
#include "core/machine/blitter.h"

#include "core/machine/amiga.h"
#include "core/machine/mem.h"

constexpr uint32_t POINTER_MASK = 0x1FFFFE; // 21-bit word-aligned DMA pointer

static uint16_t rotate_right(uint16_t value, unsigned bits)
{
    bits &= 15;
    return (uint16_t)(value >> bits | value << ((16 - bits) & 15));
}

// The position of the current pixel: its word and its bit (0 = bit 15).
struct LinePosition {
    uint32_t address; // chip address of the pixel's word
    unsigned bit;     // 0 for bit 15 of the word, 15 for bit 0
};

static void step_horizontal(LinePosition& at, bool left)
{
    if (left) {
        if (at.bit == 0)
            at.address = (at.address - 2) & POINTER_MASK;
        at.bit = (at.bit - 1) & 15;
    } else {
        if (at.bit == 15)
            at.address = (at.address + 2) & POINTER_MASK;
        at.bit = (at.bit + 1) & 15;
    }
}

static void step_vertical(LinePosition& at, bool up, int16_t pitch)
{
    int32_t delta = up ? -(int32_t)pitch : pitch;
    at.address = (at.address + (uint32_t)delta) & POINTER_MASK;
}

void blit_line(Machine& m, uint32_t pixels)
{
    BlitState& b = m.blit;
    const uint8_t minterm = (uint8_t)b.bltcon0;
    const bool minor_vertical = b.bltcon1 & BC1_SUD;
    const bool minor_up_left = b.bltcon1 & BC1_SUL;
    const bool major_up_left = b.bltcon1 & BC1_AUL;
    const bool single = b.bltcon1 & BC1_SING;
    LinePosition at = {b.cpt, (unsigned)(b.bltcon0 >> 12)};
    uint32_t write_address = b.dpt; // the first pixel may be written elsewhere than it is read
    uint32_t sign = (b.bltcon1 & BC1_SIGN) ? 1 : 0;
    uint16_t texture = rotate_right(b.bdat, b.bltcon1 >> 12);
    uint32_t same_row = 0; // the previous pixel was on this pixel's row
    for (uint32_t k = 0; k < pixels; k++) {
        uint16_t c = mem_chip16(m, at.address);
        uint16_t d = c;
        // With SING only the first pixel of a row is drawn, so that an area
        // fill of the outline sees one edge per row.
        if (!(single && same_row)) {
            uint16_t a = (uint16_t)(b.adat >> at.bit);
            uint16_t texture_bits = (texture & 1) ? 0xFFFF : 0;
            d = blit_minterm(minterm, a, texture_bits, c);
        }
        if (d)
            b.zero = 0;
        mem_chip_write16(m, write_address, d);
        if (sign) {
            b.apt += (uint32_t)(int32_t)b.bmod;
        } else {
            b.apt += (uint32_t)(int32_t)b.amod;
            if (minor_vertical)
                step_vertical(at, minor_up_left, b.cmod);
            else
                step_horizontal(at, minor_up_left);
        }
        if (minor_vertical) {
            step_horizontal(at, major_up_left);
            same_row = sign; // no minor step: the row did not change
        } else {
            step_vertical(at, major_up_left, b.cmod);
            same_row = 0;
        }
        write_address = at.address;
        sign = b.apt >> 15 & 1;
        texture = rotate_right(texture, 15);
    }
    b.cpt = at.address;
    b.dpt = at.address;
    b.bltcon0 = (uint16_t)((b.bltcon0 & 0x0FFF) | at.bit << 12);
    b.bltcon1 = (uint16_t)((b.bltcon1 & ~BC1_SIGN) | sign << 6);
}
