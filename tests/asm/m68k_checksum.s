| base 0x1000
| A self-contained mix of ALU, shift, multiply, MOVEM, BCD, subroutine and
| loop instructions that folds a table into a checksum at 0x2000 and then
| stops. Interrupting it at any instruction boundary and resuming from the
| saved registers must not change the result.
        .text
start:  lea     table(%pc),%a0
        moveq   #15,%d7
        moveq   #0,%d0
        moveq   #0,%d1
loop:   move.w  (%a0)+,%d2
        add.w   %d2,%d0
        rol.l   #5,%d0
        mulu.w  %d2,%d3
        eor.l   %d3,%d1
        bsr.s   mix
        movem.l %d0-%d3,-(%sp)
        movem.l (%sp)+,%d0-%d3
        dbra    %d7,loop
        move.l  %d0,0x2000
        move.l  %d1,0x2004
        stop    #0x2700
mix:    abcd    %d2,%d4
        lsr.w   #1,%d4
        add.l   %d4,%d1
        rts
table:  .word   0x1234,0x5678,0x9abc,0xdef0,0x0fed,0xcba9,0x8765,0x4321
        .word   0x1111,0x2222,0x3333,0x4444,0x5555,0x6666,0x7777,0x8888
