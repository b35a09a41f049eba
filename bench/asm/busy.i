| The benchmarks' CPU load: a mixed loop, run for good, of loads from
| 0x40000 and stores to 0x50000 in chip RAM, ALU work, a shift, a multiply,
| a read of VHPOSR through the custom base in A4, and branches.
    .macro  busy_loop
restart:
    lea     0x40000,%a0         | read from here
    lea     0x50000,%a2         | write from here
    move.w  #1023,%d7
loop:
    move.l  (%a0)+,%d0
    add.l   %d0,%d1
    eor.l   %d1,%d2
    lsl.l   #3,%d2
    mulu.w  %d1,%d3
    move.w  %d3,(%a2)+
    move.w  6(%a4),%d4          | VHPOSR
    add.w   %d4,%d5
    btst    #0,%d5
    beq.s   even
    not.l   %d6
even:
    dbf     %d7,loop
    bra.s   restart
    .endm
