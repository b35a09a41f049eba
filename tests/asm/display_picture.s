| A bootblock for the test game's Disk 1 that shows a known picture: two
| lowres planes of 320 x 256 pixels (plane 1 vertical stripes of 8 pixels,
| scrolled right by 2; plane 2 bands of 16 lines), sprite 0 as a 16 x 16
| cross in a box, and a copper list that changes COLOR00 at the start of
| line 0x80 and in the middle of line 0x90. Then it idles.
| base 0x1558
    .include "fixture.i"
    .set    PLANE1, 0x20000
    .set    PLANE2, 0x22800     | 40 bytes x 256 lines after plane 1
    bootblock
    lea     CUSTOM,%a4
    lea     PLANE1,%a0
    move.w  #40*256/2-1,%d7
stripes:
    move.w  #0xFF00,(%a0)+
    dbf     %d7,stripes
    lea     PLANE2,%a0
    moveq   #0,%d6              | the line
bands:
    moveq   #0,%d0
    btst    #4,%d6
    beq.s   band_off
    moveq   #-1,%d0
band_off:
    moveq   #19,%d7
band_words:
    move.w  %d0,(%a0)+
    dbf     %d7,band_words
    addq.w  #1,%d6
    cmp.w   #256,%d6
    bne.s   bands
    move.l  #copper,0x80(%a4)   | COP1LC: restarted from here every frame
    move.w  %d0,0x88(%a4)       | COPJMP1
    move.w  #0x83A0,0x96(%a4)   | DMACON: SET, DMAEN, BPLEN, COPEN, SPREN
idle:
    bra.s   idle

    .even
copper:
    .word   0x00E0, PLANE1 >> 16, 0x00E2, PLANE1 & 0xFFFF
    .word   0x00E4, PLANE2 >> 16, 0x00E6, PLANE2 & 0xFFFF
    .word   0x0120, 0, 0x0122, sprite
    .set    reg, 0x0124
    .rept   7                   | sprites 1-7: an empty list
    .word   reg, 0, reg + 2, blank
    .set    reg, reg + 4
    .endr
    .word   0x008E, 0x2C81      | DIWSTRT
    .word   0x0090, 0x2CC1      | DIWSTOP
    .word   0x0092, 0x0038      | DDFSTRT
    .word   0x0094, 0x00D0      | DDFSTOP
    .word   0x0100, 0x2200      | BPLCON0: 2 planes
    .word   0x0102, 0x0002      | BPLCON1: odd planes 2 pixels right
    .word   0x0104, 0x0024      | BPLCON2: sprites in front
    .word   0x0108, 0x0000      | BPL1MOD
    .word   0x010A, 0x0000      | BPL2MOD
    .word   0x0180, 0x0123      | COLOR00
    .word   0x0182, 0x0F00      | COLOR01
    .word   0x0184, 0x00F0      | COLOR02
    .word   0x0186, 0x0FF0      | COLOR03
    .word   0x01A2, 0x000F      | COLOR17
    .word   0x01A4, 0x0F0F      | COLOR18
    .word   0x01A6, 0x0FFF      | COLOR19
    .word   0x8007, 0xFFFE      | line 0x80
    .word   0x0180, 0x0444
    .word   0x9081, 0xFFFE      | line 0x90, colour clock 0x80
    .word   0x0180, 0x00FF
    .word   0xFFFF, 0xFFFE
sprite:
    .word   0x6070, 0x7000      | lines 0x60-0x6F, from lowres position 0xE1
    .set    row, 0
    .rept   16                  | a cross (colour 17) in a box (colour 18), 19 where both
    .word   (0x8000 >> row) + (1 << row) | the two bits never meet
    .if     (row == 0) + (row == 15)
    .word   0xFFFF
    .else
    .word   0x8001
    .endif
    .set    row, row + 1
    .endr
blank:
    .word   0, 0
    disk1_mark
