| A bootblock for the test game's Disk 1 that writes its own first 512
| bytes to the start of the save disk in DF1 (trackdisk's CMD_WRITE by DoIO,
| on a copy of the boot request opened for unit 1), then idles.
| base 0x1558
    .include "fixture.i"
    bootblock
    df1_open
    df1_write_bootblock
idle:
    bra.s   idle
tdname:
    .asciz  "trackdisk.device"
    disk1_mark
