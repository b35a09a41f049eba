| exec's memory vectors called from a user-mode program the way any
| program calls a library: JSR through the jump table below ExecBase.
| Results: longwords at 0x2F00 (AllocMem), 0x2F04 (AvailMem after it),
| 0x2F08 (AvailMem after FreeMem), 0x2F0C (the register that survives).
| base 0x1000
    movea.l 4,%a6                   | ExecBase from vector 1
    move.l  #0x12345678,%d7
    move.l  #100,%d0
    move.l  #0x10002,%d1            | MEMF_CHIP | MEMF_CLEAR
    jsr     -198(%a6)               | AllocMem
    move.l  %d0,0x2F00
    moveq   #2,%d1                  | MEMF_CHIP
    jsr     -216(%a6)               | AvailMem
    move.l  %d0,0x2F04
    movea.l 0x2F00,%a1
    moveq   #100,%d0
    jsr     -210(%a6)               | FreeMem
    moveq   #2,%d1
    jsr     -216(%a6)               | AvailMem
    move.l  %d0,0x2F08
    move.l  %d7,0x2F0C
hang:
    bra.s   hang
