| A bootblock for the test game's Disk 1 that leaves a signature in chip
| RAM and idles: "OSK1" at 0x7FF00, then ExecBase (A6) and the boot request
| (A1) as it was entered with them.
| base 0x1558
    .ascii  "DOS"
    .byte   0
    .long   0                   | checksum: not checked without a ROM
    .long   880                 | root block
entry:
    move.l  #0x4F534B31,0x7FF00
    move.l  %a6,0x7FF04
    move.l  %a1,0x7FF08
idle:
    bra.s   idle
    .org    1020
    .ascii  "TST1"              | where the test game looks for Disk 1
