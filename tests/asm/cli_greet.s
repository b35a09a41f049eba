| A CLI command (the code of a one-hunk program) that reads its arguments
| with ReadArgs, template NAME/A,TIMES/N: it writes one line "Hello, NAME"
| (at most 60 characters of the name) TIMES times (once without TIMES) to
| Output, frees the arguments and returns TIMES. When ReadArgs fails it
| returns IoErr.
| base 0
start:
    movea.l 4.w,%a6
    lea     dosname(%pc),%a1
    moveq   #0,%d0
    jsr     -552(%a6)           | OpenLibrary
    movea.l %d0,%a6
    clr.l   -(%sp)              | TIMES
    clr.l   -(%sp)              | NAME
    lea     template(%pc),%a0
    move.l  %a0,%d1
    move.l  %sp,%d2
    moveq   #0,%d3
    jsr     -798(%a6)           | ReadArgs
    move.l  %d0,%d7             | the RDArgs
    bne.s   parsed
    jsr     -132(%a6)           | IoErr
    addq.l  #8,%sp
    rts
parsed:
    moveq   #1,%d6              | TIMES
    move.l  4(%sp),%d0
    beq.s   build
    movea.l %d0,%a0
    move.l  (%a0),%d6
build:
    lea     -80(%sp),%sp        | the line
    movea.l %sp,%a1
    lea     hello(%pc),%a0
copy_hello:
    move.b  (%a0)+,(%a1)+
    bne.s   copy_hello
    subq.l  #1,%a1
    movea.l 80(%sp),%a0         | NAME
    moveq   #59,%d0
copy_name:
    move.b  (%a0)+,%d1
    beq.s   named
    move.b  %d1,(%a1)+
    dbra    %d0,copy_name
named:
    move.b  #10,(%a1)+
    move.l  %a1,%d4
    sub.l   %sp,%d4             | the line's length
    move.l  %d6,%d5
write:
    tst.l   %d5
    ble.s   written
    jsr     -60(%a6)            | Output
    move.l  %d0,%d1
    move.l  %sp,%d2
    move.l  %d4,%d3
    jsr     -48(%a6)            | Write
    subq.l  #1,%d5
    bra.s   write
written:
    lea     80(%sp),%sp
    move.l  %d7,%d1
    jsr     -858(%a6)           | FreeArgs
    addq.l  #8,%sp
    move.l  %d6,%d0
    rts
dosname:
    .asciz  "dos.library"
template:
    .asciz  "NAME/A,TIMES/N"
hello:
    .asciz  "Hello, "
