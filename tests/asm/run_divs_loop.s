| A loop of long instructions: each DIVS takes about 140 cycles, so one
| instruction spans many colour clocks of the line.
| base 0x1000
loop:
    move.l  #100000,%d0
    divs.w  #7,%d0
    bra.s   loop
