| The whole-machine benchmark's bootblock for the test game's Disk 1: it
| starts a copper list that the copper runs every frame (a colour change
| every eight lines) and an audio channel that loops a sample, then keeps
| the CPU busy for good with a mixed loop: loads and stores in chip RAM,
| ALU work, a shift, a multiply, a custom-register read and branches.
| base 0x1558
    .include "fixture.i"
    bootblock
    lea     CUSTOM,%a4
    move.l  #copper,0x80(%a4)   | COP1LC: restarted from here every frame
    move.w  %d0,0x88(%a4)       | COPJMP1
    move.l  #sample,0xA0(%a4)   | AUD0LC
    move.w  #32,0xA4(%a4)       | AUD0LEN in words
    move.w  #200,0xA6(%a4)      | AUD0PER
    move.w  #64,0xA8(%a4)       | AUD0VOL
    move.w  #0x8201,0x96(%a4)   | DMACON: SET, DMAEN, AUD0EN
restart:
    lea     0x40000,%a0         | read from here
    lea     0x50000,%a2         | write from here
    move.w  #1023,%d7
loop:
    move.l  (%a0)+,%d0
    add.l   %d0,%d1
    eor.l   %d1,%d2
    lsl.l   #3,%d2
    mulu.w  %d1,%d3
    move.w  %d3,(%a2)+
    move.w  6(%a4),%d4          | VHPOSR
    add.w   %d4,%d5
    btst    #0,%d5
    beq.s   even
    not.l   %d6
even:
    dbf     %d7,loop
    bra.s   restart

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
