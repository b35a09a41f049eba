| OpenLibrary of a library that the test has put on LibList, whose Open
| vector counts its calls and returns its base; then OldOpenLibrary of it,
| and OpenLibrary of a version it does not have.
| Results at base + 0x800: +0 0x600D when done, +4 D0 of the first open, +8
| A6 after it, +12 D0 of OldOpenLibrary, +16 D0 of the too-new version,
| +20 the Open vector's calls, +24 the D0 and +28 the A6 it was given last.
| base 0x30000
    movea.l 4.w,%a6
    lea     name,%a1
    moveq   #3,%d0
    jsr     -552(%a6)           | OpenLibrary(name, 3)
    move.l  %d0,first
    move.l  %a6,a6_after
    lea     name,%a1
    jsr     -408(%a6)           | OldOpenLibrary(name)
    move.l  %d0,second
    lea     name,%a1
    moveq   #9,%d0
    jsr     -552(%a6)           | OpenLibrary(name, 9)
    move.l  %d0,too_new
    move.l  #0x600D,done
idle:
    bra.s   idle

| The library's Open vector; the test's JMP slot at base - 6 leads here.
    .org    0x400
open:
    addq.l  #1,calls
    move.l  %d0,given_d0
    move.l  %a6,given_a6
    addq.w  #1,32(%a6)          | lib_OpenCnt
    move.l  %a6,%d0
    rts

    .org    0x500
name:   .asciz  "test.library"

    .org    0x800
done:       .long 0
first:      .long 0
a6_after:   .long 0
second:     .long 0
too_new:    .long 0
calls:      .long 0
given_d0:   .long 0
given_a6:   .long 0
