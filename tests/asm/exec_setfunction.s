| SetFunction of exec's AllocMem to a routine of the program that counts
| its calls and hands out a fixed block; then AllocMem.
| Results at base + 0x800: +0 0x600D when done, +4 SetFunction's D0, +8
| AllocMem's D0, +12 the routine's calls.
| base 0x30000
    movea.l 4.w,%a6
    movea.l %a6,%a1
    movea.w #-198,%a0
    move.l  #alloc,%d0
    jsr     -420(%a6)           | SetFunction(exec, -198, alloc)
    move.l  %d0,old
    move.l  #100,%d0
    moveq   #0,%d1
    jsr     -198(%a6)           | AllocMem, now the routine below
    move.l  %d0,block
    move.l  #0x600D,done
idle:
    bra.s   idle

alloc:
    addq.l  #1,calls
    move.l  #0x12340,%d0
    rts

    .org    0x800
done:   .long 0
old:    .long 0
block:  .long 0
calls:  .long 0
