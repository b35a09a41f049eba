| Straight-line code for interrupt latency: each MOVEQ leaves its number in
| D0, so D0 tells how many ran before the interrupt was entered.
| base 0x1000
    moveq   #1,%d0
    moveq   #2,%d0
    moveq   #3,%d0
    moveq   #4,%d0
loop:
    nop
    bra.s   loop
    .org    0x1000
handler:
    stop    #0x2700
