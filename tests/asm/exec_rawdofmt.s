| RawDoFmt with a putChProc that stores each character at (A3)+ and counts
| its calls.
| Results at base + 0x800: +0 0x600D when done, +4 D0 (the end of the data
| stream), +8 A3 after the call, +12 putChProc's calls; the text from +16.
| base 0x30000
    movea.l 4.w,%a6
    lea     format,%a0
    lea     data,%a1
    lea     putch,%a2
    lea     text,%a3
    jsr     -522(%a6)           | RawDoFmt
    move.l  %d0,data_end
    move.l  %a3,a3_after
    move.l  #0x600D,done
idle:
    bra.s   idle

putch:
    move.b  %d0,(%a3)+
    addq.l  #1,calls
    rts

format: .asciz  "%5ld|%-4s|%04x"
ab:     .asciz  "ab"
    .even
data:   .long   42, ab
    .word   0x1F
data_stop:

    .org    0x800
done:       .long 0
data_end:   .long 0
a3_after:   .long 0
calls:      .long 0
text:       .long 0
