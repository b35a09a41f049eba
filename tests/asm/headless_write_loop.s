| A bootblock for the test game's Disk 1 that writes its own first 512
| bytes to the start of the save disk in DF1 once a frame (trackdisk's
| CMD_WRITE by DoIO, on a copy of the boot request opened for unit 1, then
| graphics' WaitTOF), for as long as it runs: the host writes the save disk
| back after every frame.
| base 0x1558
    .include "fixture.i"
    bootblock
    df1_open
write:
    df1_write_bootblock
    move.l  %a6,%a5
    lea     GFXBASE,%a6
    jsr     -270(%a6)           | WaitTOF
    move.l  %a5,%a6
    bra.s   write
tdname:
    .asciz  "trackdisk.device"
    disk1_mark
