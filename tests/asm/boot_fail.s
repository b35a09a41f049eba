| A bootblock that reports failure.
| base 0x1558
    .include "fixture.i"
    bootblock
    moveq   #1,%d0
    rts
