| The whole-machine benchmark's display disk, a bootblock for the test
| game's Disk 1: a 320 x 256 lowres screen of five planes of a running
| pattern, a copper list that changes COLOR00 at the start of every one of
| its lines, and sprite 0; then the CPU stays busy for good with the mixed
| loop of machine_busy.
| base 0x1558
    .include "fixture.i"
    .include "busy.i"
    .set    PLANES, 0x20000     | five planes of 40 x 256 bytes
    .set    PLANE_BYTES, 0x2800
    .set    COPPER, 0x2D000
    bootblock
    lea     CUSTOM,%a4
    | The planes, one long at a time: x = (x + 0x9E3779B9) rotated left by 5.
    lea     PLANES,%a0
    move.l  #0x12345678,%d0
    move.l  #0x9E3779B9,%d1
    move.w  #5*PLANE_BYTES/4-1,%d7
fill:
    add.l   %d1,%d0
    rol.l   #5,%d0
    move.l  %d0,(%a0)+
    dbf     %d7,fill
    | The copper list: the registers, then for lines 44-299 a WAIT for the
    | line's colour clock 6 and COLOR00 = line * 0x13.
    lea     head,%a1
    lea     COPPER,%a0
    move.w  #(head_end-head)/4-1,%d7
copy:
    move.l  (%a1)+,(%a0)+
    dbf     %d7,copy
    move.w  #44,%d6             | the line
lines:
    cmp.w   #256,%d6
    bne.s   wait
    | A WAIT compares only 8 bits of the line: past line 255 it would end
    | at once. Waiting for line 255's colour clock 0xDE instead puts the
    | next MOVE in the first slot of line 256.
    move.l  #0xFFDFFFFE,(%a0)+
    bra.s   colour
wait:
    move.w  %d6,%d0
    lsl.w   #8,%d0
    or.w    #0x07,%d0
    move.w  %d0,(%a0)+
    move.w  #0xFFFE,(%a0)+
colour:
    move.w  #0x0180,(%a0)+
    move.w  %d6,%d0
    mulu.w  #0x13,%d0
    and.w   #0x0FFF,%d0
    move.w  %d0,(%a0)+
    addq.w  #1,%d6
    cmp.w   #300,%d6
    bne.s   lines
    move.l  #0xFFFFFFFE,(%a0)+  | to the end of the frame
    move.l  #COPPER,0x80(%a4)   | COP1LC: restarted from here every frame
    move.w  %d0,0x88(%a4)       | COPJMP1
    move.w  #0x83A0,0x96(%a4)   | DMACON: SET, DMAEN, BPLEN, COPEN, SPREN
    busy_loop

    .even
head:
    .set    plane, 0
    .rept   5                   | BPL1PT-BPL5PT
    .word   0x00E0 + 4 * plane, (PLANES + plane * PLANE_BYTES) >> 16
    .word   0x00E2 + 4 * plane, (PLANES + plane * PLANE_BYTES) & 0xFFFF
    .set    plane, plane + 1
    .endr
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
    .word   0x0100, 0x5200      | BPLCON0: 5 planes
    .word   0x0102, 0x0000      | BPLCON1
    .word   0x0104, 0x0024      | BPLCON2: sprites in front
    .word   0x0108, 0x0000      | BPL1MOD
    .word   0x010A, 0x0000      | BPL2MOD
    .set    i, 0
    .rept   32                  | COLOR00-COLOR31 = i * 0x357
    .word   0x0180 + 2 * i, (i * 0x0357) & 0x0FFF
    .set    i, i + 1
    .endr
head_end:
sprite:
    .word   0x8060, 0x9000      | lines 0x80-0x8F, from lowres position 0xC1
    .set    row, 0
    .rept   16
    .word   0x0FF0 ^ (0x8000 >> row), 0xFFFF >> row
    .set    row, row + 1
    .endr
blank:
    .word   0, 0
    disk1_mark
