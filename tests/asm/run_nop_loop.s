| base 0x1000
loop:
    nop
    bra.s   loop
