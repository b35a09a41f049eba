| A bootblock for the test game's Disk 1 that writes its own first 512
| bytes to the start of the save disk in DF1 once a frame (trackdisk's
| CMD_WRITE by DoIO, on a copy of the boot request opened for unit 1, then
| graphics' WaitTOF), for as long as it runs: the host writes the save disk
| back after every frame.
| base 0x1558
    .include "fixture.i"
    bootblock
    lea     0x40000,%a2         | the copy of the boot request
    moveq   #13,%d0             | 14 longs: an IOExtTD
copy:
    move.l  (%a1)+,(%a2)+
    dbra    %d0,copy
    lea     name(%pc),%a0
    moveq   #1,%d0              | unit 1: DF1
    lea     0x40000,%a1
    moveq   #0,%d1
    jsr     -444(%a6)           | OpenDevice
write:
    lea     0x40000,%a1
    move.w  #3,28(%a1)          | io_Command CMD_WRITE
    move.l  #512,36(%a1)        | io_Length
    move.l  #0x1558,40(%a1)     | io_Data: this bootblock
    clr.l   44(%a1)             | io_Offset
    jsr     -456(%a6)           | DoIO
    move.l  %a6,%a5
    lea     GFXBASE,%a6
    jsr     -270(%a6)           | WaitTOF
    move.l  %a5,%a6
    bra.s   write
name:
    .asciz  "trackdisk.device"
    disk1_mark
