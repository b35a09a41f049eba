| A bootblock for the test game's Disk 1 that leaves a signature in chip
| RAM and idles: "OSK1" at 0x7FF00, then ExecBase (A6) and the boot request
| (A1) as it was entered with them.
| base 0x1558
    .include "fixture.i"
    bootblock
    move.l  #0x4F534B31,0x7FF00
    move.l  %a6,0x7FF04
    move.l  %a1,0x7FF08
idle:
    bra.s   idle
    disk1_mark
