| ReadArgs through dos.library's jump table; once the test has looked at
| the result and set the go word, FreeArgs of the RDArgs twice.
| Parameters at base + 0x800, written by the test: +0 dos.library's base,
| +4 the template, +8 the result array, +12 the RDArgs or 0.
| Results: +16 0x600D after ReadArgs, +20 its D0, +24 its D1; +28 the go
| word; +32 0xF4EE after the two FreeArgs.
| base 0x30000
    movea.l dosbase,%a6
    move.l  template,%d1
    move.l  array,%d2
    move.l  rdargs,%d3
    jsr     -798(%a6)           | ReadArgs
    move.l  %d0,result
    move.l  %d1,result_d1
    move.l  #0x600D,done
wait:
    tst.l   go
    beq.s   wait
    move.l  result,%d1
    jsr     -858(%a6)           | FreeArgs
    move.l  result,%d1
    jsr     -858(%a6)           | FreeArgs again: nothing is left to free
    move.l  #0xF4EE,freed
idle:
    bra.s   idle

    .org    0x800
dosbase:    .long 0
template:   .long 0
array:      .long 0
rdargs:     .long 0
done:       .long 0
result:     .long 0
result_d1:  .long 0
go:         .long 0
freed:      .long 0
