| OpenLibrary of loadable.library twice, a call of its function at -30,
| then OpenLibrary of a version it does not have.
| Results at base + 0x800: +0 0x600D when done, +4 D0 of the first open, +8
| A6 after it, +12 D0 of the second, +16 the function's result, +20 D0 of
| the too-new version.
| base 0x30000
    movea.l 4.w,%a6
    lea     name,%a1
    moveq   #7,%d0
    jsr     -552(%a6)           | OpenLibrary(name, 7): loaded from LIBS:
    move.l  %d0,first
    move.l  %a6,a6_after
    lea     name,%a1
    moveq   #0,%d0
    jsr     -552(%a6)           | OpenLibrary(name, 0): found on LibList
    move.l  %d0,second
    movea.l %d0,%a6
    moveq   #21,%d0
    jsr     -30(%a6)
    move.l  %d0,doubled
    movea.l 4.w,%a6
    lea     name,%a1
    moveq   #8,%d0
    jsr     -552(%a6)           | OpenLibrary(name, 8)
    move.l  %d0,too_new
    move.l  #0x600D,done
idle:
    bra.s   idle

name:   .asciz  "loadable.library"

    .org    0x800
done:       .long 0
first:      .long 0
a6_after:   .long 0
second:     .long 0
doubled:    .long 0
too_new:    .long 0
