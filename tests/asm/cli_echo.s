| A CLI command (the code of a one-hunk program): it writes its argument
| text, newline included, to Output and returns the text's length as the
| CLI passed it in D0.
| base 0
start:
    move.l  %d0,%d3             | the length
    move.l  %a0,%d2             | the text
    movea.l 4.w,%a6
    lea     dosname(%pc),%a1
    moveq   #0,%d0
    jsr     -552(%a6)           | OpenLibrary
    movea.l %d0,%a6
    jsr     -60(%a6)            | Output
    move.l  %d0,%d1
    jsr     -48(%a6)            | Write
    move.l  %d3,%d0
    rts
dosname:
    .asciz  "dos.library"
