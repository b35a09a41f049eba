| A bootblock for the test game's Disk 1 that waits about three frames and
| then reads twice through its boot request (trackdisk's CMD_READ by DoIO),
| so that the disk accesses fall in a later frame than the boot's own.
| base 0x1558
    .include "fixture.i"
    bootblock
    move.l  %a1,%a5             | the boot request
    move.l  #24000,%d1          | 24,000 x 18 cycles: three frames of 142,102
delay:
    subq.l  #1,%d1
    bne.s   delay
    move.w  #2,28(%a5)          | io_Command CMD_READ
    move.l  #1024,36(%a5)       | io_Length
    move.l  #0x40000,40(%a5)    | io_Data
    move.l  #0x1600,44(%a5)     | io_Offset
    move.l  %a5,%a1
    jsr     -456(%a6)           | DoIO
    move.l  #0x40400,40(%a5)
    move.l  %a5,%a1
    jsr     -456(%a6)           | DoIO
idle:
    bra.s   idle
    disk1_mark
