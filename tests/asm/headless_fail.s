| A bootblock for the test game's Disk 1 that fails: it returns D0 = 1.
| base 0x1558
    .include "fixture.i"
    bootblock
    moveq   #1,%d0
    rts
    disk1_mark
