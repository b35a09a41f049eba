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

void blit_start(Machine& m, uint16_t bltsize);
