| A call to the exec vector in the word at base + 2, one past the end of
| exec's jump table. The call returns to base + 0x10.
| base 0x30000
    bra.s   start
lvo:
    .word   -726
start:
    movea.l 4.w,%a6
    move.w  lvo(%pc),%d0
    jsr     0(%a6,%d0.w)
idle:
    bra.s   idle
