| A CLI command that never returns, as a game started by RUN: it writes
| "idling" to Output, then waits a second at a time with Delay.
| base 0
start:
    movea.l 4.w,%a6
    lea     dosname(%pc),%a1
    moveq   #0,%d0
    jsr     -552(%a6)           | OpenLibrary
    movea.l %d0,%a6
    jsr     -60(%a6)            | Output
    move.l  %d0,%d1
    lea     text(%pc),%a0
    move.l  %a0,%d2
    moveq   #7,%d3
    jsr     -48(%a6)            | Write
wait:
    moveq   #50,%d1
    jsr     -198(%a6)           | Delay
    bra.s   wait
dosname:
    .asciz  "dos.library"
text:
    .ascii  "idling\n"
