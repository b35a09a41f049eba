| A bootblock that returns success with A0 at a busy loop of its own, which
| counts in D1 and stores the count in chip RAM.
| base 0x1558
    .include "fixture.i"
    bootblock
    lea     busy(%pc),%a0
    moveq   #0,%d0
    rts
busy:
    addq.l  #1,%d1
    move.l  %d1,0x3000
    lsl.w   #3,%d2
    eor.w   %d1,%d2
    bra.s   busy
