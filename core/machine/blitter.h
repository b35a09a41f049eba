// The blitter.
#pragma once
#include <cstdint>

struct Machine;

// The blit section of the machine.
struct BlitState {
    uint16_t bltcon0;  // BLTCON0: ASH, USEA-USED and the minterm
    uint16_t bltcon1;  // BLTCON1: BSH and the mode bits
    uint16_t afwm;     // BLTAFWM: first word mask of A
    uint16_t alwm;     // BLTALWM: last word mask of A
    uint32_t apt;      // BLTAPT: 21-bit chip address; the error accumulator in line mode
    uint32_t bpt;      // BLTBPT: 21-bit chip address
    uint32_t cpt;      // BLTCPT: 21-bit chip address
    uint32_t dpt;      // BLTDPT: 21-bit chip address
    int16_t amod;      // BLTAMOD in bytes, bit 0 clear
    int16_t bmod;      // BLTBMOD in bytes, bit 0 clear
    int16_t cmod;      // BLTCMOD in bytes, bit 0 clear
    int16_t dmod;      // BLTDMOD in bytes, bit 0 clear
    uint16_t adat;     // BLTADAT: written by the CPU, or the last A word read
    uint16_t bdat;     // BLTBDAT: likewise; the line texture in line mode
    uint16_t cdat;     // BLTCDAT: likewise
    uint16_t a_prev;   // masked A word of the previous step, for the shifter
    uint16_t b_prev;   // B word of the previous step
    uint16_t reserved; // zero
    uint32_t zero;     // 1 when every D word of the last blit was 0 (DMACONR BZERO)
};

// BLTCON0 bits above the minterm; ASH is bits 15-12.
enum BltCon0Bits : uint16_t {
    BC0_USED = 0x0100, // D is written
    BC0_USEC = 0x0200, // C is read
    BC0_USEB = 0x0400, // B is read
    BC0_USEA = 0x0800, // A is read
};

// BLTCON1 bits; BSH is bits 15-12. Area and line mode give bits 1-4 their
// own meanings.
enum BltCon1Bits : uint16_t {
    BC1_LINE = 0x0001, // line mode
    BC1_DESC = 0x0002, // area: descending addresses
    BC1_SING = 0x0002, // line: one pixel per row
    BC1_FCI = 0x0004,  // area: fill carry in
    BC1_AUL = 0x0004,  // line: the major step goes up or left
    BC1_IFE = 0x0008,  // area: inclusive fill
    BC1_SUL = 0x0008,  // line: the minor step goes up or left
    BC1_EFE = 0x0010,  // area: exclusive fill
    BC1_SUD = 0x0010,  // line: the minor step is vertical
    BC1_SIGN = 0x0040, // line: the error accumulator is negative
};

// Runs the whole blit that a BLTSIZE write starts, at once.
void blit_start(Machine& m, uint16_t bltsize);
// Line mode's part of blit_start: draws the given number of pixels.
void blit_line(Machine& m, uint32_t pixels);

// The minterm (BLTCON0's low byte) applied to whole words: each result bit
// is minterm bit (4a + 2b + c) of the operands' bits in its place.
// blit_minterm_anf rewrites the truth table as an exclusive-or of products
// of the operands (bit k set: the product of the operands whose bits k has,
// a = 4, b = 2, c = 1, takes part), which costs an AND and an XOR a product
// and no branch; with the same minterm word after word, the compiler makes
// the rewrite once.
inline uint8_t blit_minterm_anf(uint8_t minterm)
{
    for (int operand = 1; operand < 8; operand <<= 1)
        for (int k = 0; k < 8; k++)
            if (k & operand)
                minterm ^= (uint8_t)((minterm >> (k ^ operand) & 1) << k);
    return minterm;
}

inline uint16_t blit_minterm(uint8_t minterm, uint16_t a, uint16_t b, uint16_t c)
{
    uint8_t anf = blit_minterm_anf(minterm);
    auto term = [anf](int k) { return (uint16_t)-(anf >> k & 1); };
    uint16_t without_a = term(0) ^ (c & term(1)) ^ (b & (term(2) ^ (c & term(3))));
    uint16_t with_a = term(4) ^ (c & term(5)) ^ (b & (term(6) ^ (c & term(7))));
    return (uint16_t)(without_a ^ (a & with_a));
}
