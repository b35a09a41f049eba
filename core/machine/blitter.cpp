// The blitter's area mode, and the start and end that both modes share.
//
// A blit takes no emulated time: the whole of it runs inside the BLTSIZE
// write, so the blitter is never seen busy and its interrupt is pending as
// soon as the write is done. Every word goes through the DMA view of chip
// RAM; the pointers keep 21 bits and wrap there.
#include "core/machine/blitter.h"

#include "core/machine/amiga.h"
#include "core/machine/custom.h"
#include "core/machine/mem.h"

constexpr uint32_t POINTER_MASK = 0x1FFFFE; // 21-bit word-aligned DMA pointer

// Area fill of one word, from bit 0 (the rightmost pixel) to bit 15, with
// the carry from the word to its right. The parity of the edge bits at and
// right of each bit, taken all at once, is the exclusive fill; the inclusive
// fill also keeps the edge bits that close a span.
static uint16_t fill_word(uint16_t d, bool exclusive, uint32_t& carry)
{
    uint32_t parity = d;
    parity ^= parity << 1;
    parity ^= parity << 2;
    parity ^= parity << 4;
    parity ^= parity << 8;
    parity = (parity & 0xFFFF) ^ (carry ? 0xFFFF : 0);
    uint16_t out = exclusive ? (uint16_t)parity : (uint16_t)(d | ((parity << 1) | carry));
    carry = parity >> 15;
    return out;
}

// A channel's pointer moved on by a step or a modulo, within 21 bits.
static uint32_t advance(uint32_t pointer, uint32_t step)
{
    return (pointer + step) & POINTER_MASK;
}

// Area mode: H rows of W words, each D = minterm(A, B, C) with A masked at
// the row's ends, A and B shifted across word and row boundaries, and in
// descending mode an optional fill from right to left. The registers live
// in locals for the length of the blit: chip RAM is written a byte at a
// time, which the compiler must assume could change any field of the
// machine.
static void blit_area(Machine& m, uint32_t width, uint32_t height)
{
    BlitState& b = m.blit;
    const bool descending = b.bltcon1 & BC1_DESC;
    const uint32_t step = descending ? (uint32_t)-2 : 2;
    const bool use_a = b.bltcon0 & BC0_USEA;
    const bool use_b = b.bltcon0 & BC0_USEB;
    const bool use_c = b.bltcon0 & BC0_USEC;
    const bool use_d = b.bltcon0 & BC0_USED;
    const uint8_t minterm = (uint8_t)b.bltcon0;
    // Descending, the shifter moves words left, taking the previous (higher
    // addressed) word's high bits in on the right.
    const unsigned a_shift = descending ? 16 - (b.bltcon0 >> 12) : b.bltcon0 >> 12;
    const unsigned b_shift = descending ? 16 - (b.bltcon1 >> 12) : b.bltcon1 >> 12;
    const bool fill = descending && (b.bltcon1 & (BC1_IFE | BC1_EFE));
    const bool exclusive = b.bltcon1 & BC1_EFE;
    const uint32_t fill_carry_in = (b.bltcon1 & BC1_FCI) ? 1 : 0;
    const uint16_t first_mask = b.afwm, last_mask = b.alwm;
    // Modulos are added going up and subtracted going down.
    auto modulo = [descending](int16_t mod) {
        return (uint32_t)(descending ? -(int32_t)mod : (int32_t)mod);
    };
    const uint32_t a_mod = modulo(b.amod), b_mod = modulo(b.bmod);
    const uint32_t c_mod = modulo(b.cmod), d_mod = modulo(b.dmod);
    uint32_t apt = b.apt, bpt = b.bpt, cpt = b.cpt, dpt = b.dpt;
    uint16_t adat = b.adat, bdat = b.bdat, cdat = b.cdat;
    uint16_t a_prev = b.a_prev, b_prev = b.b_prev;
    uint16_t any = 0; // OR of every D word
    for (uint32_t row = 0; row < height; row++) {
        uint32_t carry = fill_carry_in;
        for (uint32_t j = 0; j < width; j++) {
            if (use_a) {
                adat = mem_chip16(m, apt);
                apt = advance(apt, step);
            }
            if (use_b) {
                bdat = mem_chip16(m, bpt);
                bpt = advance(bpt, step);
            }
            if (use_c) {
                cdat = mem_chip16(m, cpt);
                cpt = advance(cpt, step);
            }
            uint16_t a = adat;
            if (j == 0)
                a &= first_mask;
            if (j == width - 1)
                a &= last_mask;
            uint16_t a_shifted, b_shifted;
            if (descending) {
                a_shifted = (uint16_t)(((uint32_t)a << 16 | a_prev) >> a_shift);
                b_shifted = (uint16_t)(((uint32_t)bdat << 16 | b_prev) >> b_shift);
            } else {
                a_shifted = (uint16_t)(((uint32_t)a_prev << 16 | a) >> a_shift);
                b_shifted = (uint16_t)(((uint32_t)b_prev << 16 | bdat) >> b_shift);
            }
            a_prev = a;
            b_prev = bdat;
            uint16_t d = blit_minterm(minterm, a_shifted, b_shifted, cdat);
            if (fill)
                d = fill_word(d, exclusive, carry);
            any |= d;
            if (use_d) {
                mem_chip_write16(m, dpt, d);
                dpt = advance(dpt, step);
            }
        }
        if (use_a)
            apt = advance(apt, a_mod);
        if (use_b)
            bpt = advance(bpt, b_mod);
        if (use_c)
            cpt = advance(cpt, c_mod);
        if (use_d)
            dpt = advance(dpt, d_mod);
    }
    b.apt = apt;
    b.bpt = bpt;
    b.cpt = cpt;
    b.dpt = dpt;
    b.adat = adat;
    b.bdat = bdat;
    b.cdat = cdat;
    b.a_prev = a_prev;
    b.b_prev = b_prev;
    if (any)
        b.zero = 0;
}

void blit_start(Machine& m, uint16_t bltsize)
{
    BlitState& b = m.blit;
    const uint16_t enabled = DMAF_DMAEN | DMAF_BLTEN;
    if ((m.paula.dmacon & enabled) != enabled)
        amiga_log_once(m, LOG_BLIT_DMA_OFF, "blit started with blitter DMA off; run anyway");
    b.a_prev = 0;
    b.b_prev = 0;
    b.zero = 1;
    // A size field of 0 stands for the largest size: 64 words, 1,024 rows.
    uint32_t width = bltsize & 0x3F;
    uint32_t height = bltsize >> 6;
    if (width == 0)
        width = 64;
    if (height == 0)
        height = 1024;
    if (b.bltcon1 & BC1_LINE)
        blit_line(m, height);
    else
        blit_area(m, width, height);
    custom_set_intreq(m, INTF_BLIT);
}
