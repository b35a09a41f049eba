| The waiting disk's loop on flat RAM, for the benchmark's floor: the same
| compare and branch on a count that nothing changes here.
| base 0x1558
    move.l  frames,%d0
wait:
    cmp.l   frames,%d0
    beq.s   wait
    bra.s   wait
    .even
frames:
    .long   0
