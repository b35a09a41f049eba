| A bootblock for the test game's Disk 1 that draws with the blitter, as a
| program does through the custom registers, waiting for the blitter before
| each blit: a pattern copied into 16 rows at 0x30000, shifted right by 4,
| every row reading the same four source words again; then a diagonal line
| from (0,0) to (15,15) in a bitmap of 40 bytes a row at 0x38000. It leaves
| "BLT1", INTREQR and DMACONR at 0x7FF00 and idles.
| base 0x1558
    .include "fixture.i"
    bootblock
    lea     CUSTOM,%a4
    bsr.w   wait
    move.l  #0xFFFFFFFF,0x44(%a4) | BLTAFWM, BLTALWM
    move.w  #0x49F0,0x40(%a4)   | BLTCON0: ASH 4, USEA, USED, D = A
    move.w  #0,0x42(%a4)        | BLTCON1: area mode, ascending
    move.l  #pattern,0x50(%a4)  | BLTAPT
    move.l  #0x30000,0x54(%a4)  | BLTDPT
    move.w  #-8,0x64(%a4)       | BLTAMOD: back to the start of the pattern
    move.w  #0,0x66(%a4)        | BLTDMOD
    move.w  #0x0404,0x58(%a4)   | BLTSIZE: 16 rows of 4 words
    bsr.w   wait
    move.w  #0x8000,0x74(%a4)   | BLTADAT: the pixel
    move.w  #0xFFFF,0x72(%a4)   | BLTBDAT: a solid texture
    move.w  #40,0x60(%a4)       | BLTCMOD: the row pitch
    move.w  #40,0x66(%a4)       | BLTDMOD
    move.w  #60,0x62(%a4)       | BLTBMOD: 4 dy
    move.w  #0,0x64(%a4)        | BLTAMOD: 4 (dy - dx)
    move.l  #30,0x50(%a4)       | BLTAPT: 4 dy - 2 dx, not negative
    move.l  #0x38000,0x48(%a4)  | BLTCPT
    move.l  #0x38000,0x54(%a4)  | BLTDPT
    move.w  #0x0BCA,0x40(%a4)   | BLTCON0: USEA, USEC, USED, D = A B + /A C
    move.w  #0x0001,0x42(%a4)   | BLTCON1: line mode, down and to the right
    move.w  #0x0402,0x58(%a4)   | BLTSIZE: 16 pixels
    bsr.w   wait
    move.l  #0x424C5431,0x7FF00 | "BLT1"
    move.w  0x1E(%a4),0x7FF04   | INTREQR
    move.w  0x02(%a4),0x7FF06   | DMACONR
idle:
    bra.s   idle

wait:
    btst    #6,2(%a4)           | DMACONR bit 14: BBUSY
    bne.s   wait
    rts

    .even
pattern:
    .word   0x1234, 0x5678, 0x9ABC, 0xDEF7
    disk1_mark
