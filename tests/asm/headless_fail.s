| A bootblock for the test game's Disk 1 that fails: it returns D0 = 1.
| base 0x1558
    .ascii  "DOS"
    .byte   0
    .long   0
    .long   880
entry:
    moveq   #1,%d0
    rts
    .org    1020
    .ascii  "TST1"
