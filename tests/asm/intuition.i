| What the intuition programs share: their start, a reply port of their
| own, the routines that set a screen's colours and open audio.device,
| and the NewScreen, NewWindow and IOAudio records they hand over.
| A program that includes this has the label fail and the .equ RESULTS.

    .equ    SC_VIEWPORT, 44     | a Screen's ViewPort
    .equ    SC_RASTPORT, 84     | its RastPort
    .equ    SC_BITMAP, 184      | its BitMap

| ExecBase in A6; the result block of size bytes at RESULTS taken with
| AllocAbs into A4; graphics.library and intuition.library opened into its
| longwords at gfx and int. The program fails when either is missing.
    .macro  program_start size, gfx, int
    movea.l 4.w,%a6
    move.l  #\size,%d0
    lea     RESULTS,%a1
    jsr     -204(%a6)           | AllocAbs
    tst.l   %d0
    beq.w   fail
    movea.l %d0,%a4
    lea     gfxname(%pc),%a1
    moveq   #0,%d0
    jsr     -552(%a6)           | OpenLibrary
    move.l  %d0,\gfx(%a4)
    beq.w   fail
    lea     intname(%pc),%a1
    moveq   #0,%d0
    jsr     -552(%a6)
    move.l  %d0,\int(%a4)
    beq.w   fail
    .endm

| The 34 bytes at label port are made a MsgPort that signals this task on a
| new signal; A0 holds it afterwards. Exec in A6.
    .macro  reply_port port
    moveq   #-1,%d0
    jsr     -330(%a6)           | AllocSignal
    lea     \port(%pc),%a0
    move.b  #4,8(%a0)           | NT_MSGPORT
    move.b  %d0,15(%a0)
    suba.l  %a1,%a1
    jsr     -294(%a6)           | FindTask(0)
    lea     \port(%pc),%a0
    move.l  %d0,16(%a0)
    lea     20(%a0),%a1
    move.l  %a1,8(%a1)          | lh_TailPred
    addq.l  #4,%a1
    move.l  %a1,-4(%a1)         | lh_Head
    .endm

| The routine set_colours: colours 1 to D4 of the Screen in A5 from the
| bytes (red, green, blue) at A2. Graphics in A6.
    .macro  set_colours_routine
set_colours:
    moveq   #1,%d5
1:  lea     SC_VIEWPORT(%a5),%a0
    move.l  %d5,%d0
    moveq   #0,%d1
    moveq   #0,%d2
    moveq   #0,%d3
    move.b  (%a2)+,%d1
    move.b  (%a2)+,%d2
    move.b  (%a2)+,%d3
    jsr     -288(%a6)           | SetRGB4
    addq.l  #1,%d5
    cmp.l   %d4,%d5
    bls.s   1b
    rts
    .endm

| The routine open_audio: OpenDevice("audio.device") of the IOAudio at
| label request for the channels of the allocation map at label map (one
| byte); D0 its result, exec in A6.
    .macro  open_audio_routine
open_audio:
    movea.l 4.w,%a6
    lea     request(%pc),%a1
    lea     map(%pc),%a0
    move.l  %a0,34(%a1)
    move.l  #1,38(%a1)
    lea     audioname(%pc),%a0
    moveq   #0,%d0
    moveq   #0,%d1
    jsr     -444(%a6)           | OpenDevice
    rts
    .endm

| A custom screen without a title.
    .macro  newscreen left, top, width, height, depth
    .word   \left, \top, \width, \height, \depth
    .byte   0, 1                | pens
    .word   0, 0x000F           | ViewModes, CUSTOMSCREEN
    .long   0, 0, 0, 0          | Font, DefaultTitle, Gadgets, CustomBitMap
    .endm

| A window on the custom screen that the program puts at +30.
    .macro  newwindow left, top, width, height, idcmp, flags
    .word   \left, \top, \width, \height
    .byte   0, 1                | pens
    .long   \idcmp, \flags
    .long   0, 0, 0, 0, 0       | FirstGadget, CheckMark, Title, Screen, BitMap
    .word   0, 0, 0, 0, 15      | limits, CUSTOMSCREEN
    .endm

| An IOAudio, cleared but for its Message's type and length.
    .macro  ioaudio
    .long   0, 0
    .byte   5, 0
    .long   0, 0
    .word   68
    .space  48
    .endm

| The names of the libraries and the device the programs open.
    .macro  names
gfxname:
    .asciz  "graphics.library"
intname:
    .asciz  "intuition.library"
audioname:
    .asciz  "audio.device"
    .endm
