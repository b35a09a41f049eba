| A bootblock for the test game's Disk 1 that loads the program "hello"
| with LoadSeg, runs it and unloads it, with AvailMem taken before and
| after. It leaves "OSKL", the segment list and both AvailMem results at
| 0x7FF00 and idles; when the program cannot be loaded or memory is not
| back where it was, it returns 1, which ends the run.
| base 0x1558
    .include "fixture.i"
    bootblock
    move.l  %a6,%a5             | ExecBase
    move.l  #DOSBASE,%a6
    jsr     -60(%a6)            | Output: dos finds the disk and makes the console
    exg     %a5,%a6
    moveq   #0,%d1
    jsr     -216(%a6)           | AvailMem(MEMF_ANY)
    move.l  %d0,%d7
    exg     %a5,%a6
    move.l  #name,%d1
    jsr     -150(%a6)           | LoadSeg
    move.l  %d0,%d6
    beq.s   failed
    lsl.l   #2,%d0
    move.l  %d0,%a0
    jsr     4(%a0)              | the first hunk's code
    move.l  %d6,%d1
    jsr     -156(%a6)           | UnLoadSeg
    exg     %a5,%a6
    moveq   #0,%d1
    jsr     -216(%a6)           | AvailMem(MEMF_ANY)
    lea     0x7FF00,%a0
    move.l  #0x4F534B4C,(%a0)+  | "OSKL"
    move.l  %d6,(%a0)+
    move.l  %d7,(%a0)+
    move.l  %d0,(%a0)+
    cmp.l   %d0,%d7
    bne.s   failed
idle:
    bra.s   idle
failed:
    moveq   #1,%d0
    rts
name:
    .asciz  "hello"
    disk1_mark
