| A CLI command that puts up a display of its own the way a game does: it
| opens a 320 x 256 screen of depth 2 and a borderless window on it that
| asks for RAWKEY, MOUSEBUTTONS and INTUITICKS, sets colours 1-3 (red,
| green, blue), fills a red rectangle at 10,10-49,29 through the window's
| RastPort and plays an endless square wave on audio channel 0. Then it
| reads its window's messages for ever: ticks are counted, every other
| message is logged, and the first key press fills a green rectangle at
| 60,10-99,29.
| Results in the 256 bytes it takes at 0x70000 with AllocAbs: +0 state (1
| while waiting for input, 2 after the key press), +4 the Screen, +8 the
| Window, +12 D0 of OpenDevice, +16 INTUITICKS messages, +20 other
| messages, +24 and +28 CurrentTime's seconds and microseconds, +32
| GfxBase, +36 IntuitionBase, from +64 the log, 12 bytes a message: Class,
| Code, Qualifier, MouseX, MouseY, a word 0.
| base 0
    .equ    RESULTS, 0x70000
    .equ    LOG, 64
    .equ    LOG_END, 256

    .include "intuition.i"

start:
    program_start 256, 32, 36

    movea.l 36(%a4),%a6
    lea     newscreen(%pc),%a0
    jsr     -198(%a6)           | OpenScreen
    move.l  %d0,4(%a4)
    beq.w   fail
    lea     newwindow(%pc),%a0
    move.l  %d0,30(%a0)         | nw_Screen
    jsr     -204(%a6)           | OpenWindow
    move.l  %d0,8(%a4)
    beq.w   fail
    lea     24(%a4),%a0
    lea     28(%a4),%a1
    jsr     -84(%a6)            | CurrentTime

    movea.l 32(%a4),%a6
    movea.l 4(%a4),%a5
    lea     colours(%pc),%a2
    moveq   #3,%d4              | colour 1 red, 2 green, 3 blue
    bsr.w   set_colours
    moveq   #1,%d0
    moveq   #10,%d1
    moveq   #49,%d2
    bsr.w   rectangle

    bsr.w   sound

    move.l  #1,(%a4)
    movea.l 4.w,%a6
    movea.l 8(%a4),%a0
    movea.l 86(%a0),%a3         | UserPort
wait:
    movea.l %a3,%a0
    jsr     -384(%a6)           | WaitPort
next:
    movea.l %a3,%a0
    jsr     -372(%a6)           | GetMsg
    tst.l   %d0
    beq.s   wait
    movea.l %d0,%a1
    move.l  20(%a1),%d0         | Class
    cmp.l   #0x400000,%d0
    bne.s   1f
    addq.l  #1,16(%a4)
    bra.s   reply
1:  move.l  20(%a4),%d1
    mulu    #12,%d1
    add.l   #LOG,%d1
    cmp.l   #LOG_END,%d1
    bcc.s   2f
    lea     (%a4,%d1.l),%a0
    move.l  %d0,(%a0)+
    move.w  24(%a1),(%a0)+      | Code
    move.w  26(%a1),(%a0)+      | Qualifier
    move.w  32(%a1),(%a0)+      | MouseX
    move.w  34(%a1),(%a0)+      | MouseY
2:  addq.l  #1,20(%a4)
    cmp.l   #0x400,%d0          | a key press, the first one
    bne.s   reply
    btst    #7,25(%a1)
    bne.s   reply
    cmp.l   #2,(%a4)
    beq.s   reply
    move.l  %a1,-(%sp)
    movea.l 32(%a4),%a6
    moveq   #2,%d0
    moveq   #60,%d1
    moveq   #99,%d2
    bsr.s   rectangle
    movea.l 4.w,%a6
    movea.l (%sp)+,%a1
    move.l  #2,(%a4)
reply:
    jsr     -378(%a6)           | ReplyMsg
    bra.w   next

| A rectangle of pen D0 from column D1 to D2, rows 10-29, in the window.
rectangle:
    movea.l 8(%a4),%a1
    movea.l 50(%a1),%a1         | RPort
    movem.l %d1-%d2/%a1,-(%sp)
    jsr     -342(%a6)           | SetAPen
    movem.l (%sp)+,%d0/%d2/%a1
    moveq   #10,%d1
    moveq   #29,%d3
    jmp     -306(%a6)           | RectFill

| A 16-byte square wave in chip RAM, played endlessly on channel 0.
sound:
    movea.l 4.w,%a6
    moveq   #16,%d0
    moveq   #2,%d1              | MEMF_CHIP
    jsr     -198(%a6)           | AllocMem
    tst.l   %d0
    beq.w   fail
    movea.l %d0,%a2
    moveq   #7,%d1
1:  move.b  #0x60,(%a2)+
    dbra    %d1,1b
    moveq   #7,%d1
1:  move.b  #0xA0,(%a2)+
    dbra    %d1,1b
    lea     request(%pc),%a1
    move.l  %d0,34(%a1)         | kept for the write below
    reply_port port
    lea     request(%pc),%a1
    move.l  %a0,14(%a1)         | mn_ReplyPort
    move.l  34(%a1),%d7
    bsr.w   open_audio
    move.l  %d0,12(%a4)
    lea     request(%pc),%a1
    move.w  #3,28(%a1)          | CMD_WRITE
    move.b  #0x10,30(%a1)       | ADIOF_PERVOL
    move.l  %d7,34(%a1)
    move.l  #16,38(%a1)
    move.w  #200,42(%a1)        | ioa_Period
    move.w  #64,44(%a1)         | ioa_Volume
    move.w  #0,46(%a1)          | ioa_Cycles: for ever
    movea.l 20(%a1),%a6
    jsr     -30(%a6)            | BeginIO
    movea.l 4.w,%a6
    rts

fail:
    moveq   #20,%d0
    rts

    set_colours_routine
    open_audio_routine

    .even
newscreen:
    newscreen 0, 0, 320, 256, 2
newwindow:                      | INTUITICKS | RAWKEY | MOUSEBUTTONS; BORDERLESS | ACTIVATE
    newwindow 0, 0, 320, 256, 0x0040040C, 0x00001800
port:
    .space  34
request:
    ioaudio
colours:
    .byte   15, 0, 0, 0, 15, 0, 0, 0, 15
map:
    .byte   1                   | channel 0
    names
