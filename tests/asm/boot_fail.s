| A bootblock that reports failure.
| base 0x1558
    .ascii  "DOS"
    .byte   0
    .long   0
    .long   880
    moveq   #1,%d0
    rts
