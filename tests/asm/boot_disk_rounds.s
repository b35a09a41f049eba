| A bootblock that reads through its boot request (trackdisk's CMD_READ by
| DoIO) and starts a disk DMA of no words, round after round, as the test
| sets the three longs at byte 16 of the disk: the number of rounds, the
| pause after each in loops of 18 cycles, and bit 0 for the reads and bit 1
| for the DMAs. It counts the rounds done at DONE and idles after the last.
| Each read takes the next 512 bytes of the disk, so that every read is a
| new load.
| base 0x1558
    .include "fixture.i"
    .equ    DONE, 0x7FF00
    .equ    CIAB_PRB, 0xBFD100
    .equ    CIAB_DDRB, 0xBFD300
    bootblock
    bra.s   start
    .word   0
rounds:
    .long   0
pause:
    .long   0
events:
    .long   0
start:
    move.l  %a1,%a5             | the boot request
    lea     CUSTOM,%a4
    lea     DONE,%a3
    clr.l   (%a3)
    move.w  #0x8100,0x09E(%a4)  | ADKCON: SET, FAST (MFM)
    move.b  #0xFF,CIAB_PRB      | every drive deselected, then driven
    move.b  #0xFF,CIAB_DDRB
    move.b  #0x77,CIAB_PRB      | /MTR and /SEL0 low: DF0 selected, its motor on
    move.w  #2,28(%a5)          | io_Command CMD_READ
    move.l  #512,36(%a5)        | io_Length
    move.l  #0x40000,40(%a5)    | io_Data
    clr.l   44(%a5)             | io_Offset
round:
    move.l  (%a3),%d0
    cmp.l   rounds(%pc),%d0
    beq.s   idle
    btst    #0,events+3(%pc)
    beq.s   dma
    move.l  %a5,%a1
    jsr     -456(%a6)           | DoIO
    add.l   #512,44(%a5)
    cmp.l   #901120,44(%a5)     | past the end of the disk: from its start again
    bne.s   dma
    clr.l   44(%a5)
dma:
    btst    #1,events+3(%pc)
    beq.s   wait_pause
    move.w  #0x8000,0x024(%a4)  | DSKLEN twice: a transfer of no words
    move.w  #0x8000,0x024(%a4)
wait_pause:
    move.l  pause(%pc),%d1
    beq.s   next
wait:
    subq.l  #1,%d1
    bne.s   wait
next:
    addq.l  #1,(%a3)
    bra.s   round
idle:
    bra.s   idle
    disk1_mark
