| The whole-machine benchmark's bootblock for the test game's Disk 1: it
| starts a copper list that the copper runs every frame (a colour change
| every eight lines) and an audio channel that loops a sample, then keeps
| the CPU busy for good with a mixed loop: loads and stores in chip RAM,
| ALU work, a shift, a multiply, a custom-register read and branches.
| base 0x1558
    .include "fixture.i"
    .include "busy.i"
    bootblock
    lea     CUSTOM,%a4
    move.l  #copper,0x80(%a4)   | COP1LC: restarted from here every frame
    move.w  %d0,0x88(%a4)       | COPJMP1
    move.l  #sample,0xA0(%a4)   | AUD0LC
    move.w  #32,0xA4(%a4)       | AUD0LEN in words
    move.w  #200,0xA6(%a4)      | AUD0PER
    move.w  #64,0xA8(%a4)       | AUD0VOL
    move.w  #0x8201,0x96(%a4)   | DMACON: SET, DMAEN, AUD0EN
    busy_loop

    .even
copper:
    .set    line, 0x2C
    .rept   26
    .word   (line << 8) | 1, 0xFFFE | WAIT for the line
    .word   0x0180, (line * 0x13) & 0x0FFF | COLOR00
    .set    line, line + 8
    .endr
    .word   0xFFFF, 0xFFFE      | to the end of the frame
sample:
    .rept   8
    .byte   0, 48, 90, 118, 127, 118, 90, 48
    .endr
    disk1_mark
