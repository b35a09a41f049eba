| A library to be loaded from LIBS:. Its ROMTag has RTF_AUTOINIT; the init
| table gives word-offset vectors, an InitStruct table and an init routine.
| Linked at 0, so the longwords that name addresses must be relocated: the
| directory at +4 gives the offset of their list (ended by 0) and of the
| places a test may change.
| base 0
start:
    moveq   #-1,%d0             | run as a program, it returns at once
    rts
    .long   relocs              | +4
    .long   romtag              | +8
    .long   inittable           | +12
    .long   vectors             | +16
    .long   structure           | +20
    .long   fail                | +24: an init routine that returns 0

romtag:
    .word   0x4AFC
r1: .long   romtag              | rt_MatchTag
r2: .long   endskip             | rt_EndSkip
    .byte   0x80                | rt_Flags: RTF_AUTOINIT
    .byte   7                   | rt_Version
    .byte   9                   | rt_Type: NT_LIBRARY
    .byte   0                   | rt_Pri
r3: .long   name                | rt_Name
r4: .long   idstring            | rt_IdString
r5: .long   inittable           | rt_Init
endskip:

inittable:
    .long   56                  | the Library and the library's own longwords to +56
r6: .long   vectors
r7: .long   structure
r8: .long   init

vectors:
    .word   -1
    .word   open - vectors
    .word   close - vectors
    .word   expunge - vectors
    .word   reserved - vectors
    .word   double - vectors
    .word   -1

| InitStruct: two longwords at +36, two bytes copied at +44, one byte
| written twice at +46, and lib_Revision (+22) = 3.
structure:
    .byte   0xC1, 0, 0, 36
    .long   0x11111111, 0x22222222
    .byte   0x21, 0x77, 0x88
    .byte   0                   | not read: the next command starts even
    .byte   0x61, 0x5A
    .byte   0x90, 22
    .word   3
    .byte   0

| Init: D0 = the library, A0 = the segment list, A6 = ExecBase. Keeps the
| segment list at +48 and ExecBase at +52.
init:
    movea.l %d0,%a1
    move.l  %a0,48(%a1)
    move.l  %a6,52(%a1)
    rts
fail:
    moveq   #0,%d0
    rts

| Open: A6 = the library, D0 = the version asked for.
open:
    addq.w  #1,32(%a6)
    move.l  %a6,%d0
    rts
close:
expunge:
reserved:
    moveq   #0,%d0
    rts
| The library's one function: D0 doubled.
double:
    add.l   %d0,%d0
    rts

name:       .asciz  "loadable.library"
idstring:   .asciz  "loadable 7.3"
    .even
relocs:
    .long   r1, r2, r3, r4, r5, r6, r7, r8, 0
