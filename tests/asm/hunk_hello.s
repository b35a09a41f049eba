| The first hunk of a program for LoadSeg's run test, entered with A6 =
| DOSBase: it writes the text that its second hunk holds (a length longword,
| then the bytes) to Output. The longword at offset 2 points at that hunk
| once it is relocated.
| base 0
start:
    bra.s   run
text:
    .long   0                   | RELOC32 against hunk 1
run:
    jsr     -60(%a6)            | Output
    move.l  %d0,%d1
    move.l  text(%pc),%a0
    move.l  (%a0)+,%d3          | the text's length
    move.l  %a0,%d2
    jsr     -48(%a6)            | Write
    moveq   #0,%d0
    rts
