| A CLI command that plays two scenes the way a game does, each with a
| display and sound of its own, opened at the start of the scene and
| closed at its end.
| Scene 1: audio.device on channel 0 with four one-cycle writes queued up
| front (a stream of rising levels); a 320 x 150 screen of depth 2 and in
| front of it a 320 x 40 screen of depth 1 at TopEdge 216, below line 255
| of the beam; a window on the back screen that asks for MOUSEMOVE (with
| REPORTMOUSE) and MOUSEBUTTONS; drawing in the window: a red rectangle at
| 10,10-49,29 with a black column 20, copied by BltBitMapRastPort to 60,10
| and from there onto itself one pixel to the right, a blue rectangle at
| 10,40-49,59 whose first plane BltClear clears (green is left); a user
| copper list that makes the background yellow on lines 100-139 of the
| back screen; the front screen dark blue with a white band on its lines
| 10-19. TextLength of a proportional font of the program's own and
| GetRGB4 of the back screen's colour 1 are kept. Mouse moves are counted;
| the first button press closes the window, both screens and audio.device.
| Scene 2: audio.device opened again and one write played and waited for; a
| 320 x 256 screen of depth 1 with a green rectangle at 100,100-139,119 and
| a window for RAWKEY, and in front of it a 320 x 30 screen at TopEdge 220,
| white; key messages are counted for ever.
| Results in the 512 bytes it takes at 0x70000 with AllocAbs: +0 state (1
| scene 1 waits for input, 2 scene 2 does), +4 OpenDevice of scene 1, +8
| writes of the stream replied with io_Error 0, +12 TextLength, +16
| GetRGB4, +20 MOUSEMOVE messages, +24 MouseX, +26 MouseY of the last one,
| +28 OpenDevice of scene 2, +32 WaitIO of its write, +36 and +40 the
| screens of scene 1, +44 its window, +48 and +52 the screens of scene 2,
| +56 its window, +60 GfxBase, +64 IntuitionBase, +68 RAWKEY messages,
| +72 the stream's four sample buffers.
| base 0
    .equ    RESULTS, 0x70000
    .equ    LENGTH, 64          | bytes of one sample buffer

    .include "intuition.i"

start:
    program_start 512, 60, 64
    reply_port port
    lea     request(%pc),%a1
    move.l  %a0,14(%a1)         | mn_ReplyPort: where audio replies go
    bsr.w   fill_font

| ---- scene 1 -------------------------------------------------------------
    bsr.w   open_audio
    move.l  %d0,4(%a4)
    bsr.w   stream

    lea     scene1(%pc),%a2
    bsr.w   open_scene
    movea.l 40(%a4),%a1
    lea     SC_RASTPORT(%a1),%a1
    lea     band(%pc),%a0
    bsr.w   fill                | the front screen's white band

    movea.l 44(%a4),%a5
    movea.l 50(%a5),%a5         | the window's RastPort
    lea     red(%pc),%a0
    bsr.w   fill_window
    lea     column(%pc),%a0
    bsr.w   fill_window
    lea     copy(%pc),%a0
    bsr.w   blit                | the rectangle to 60,10
    lea     shift(%pc),%a0
    bsr.w   blit                | and onto itself one pixel on
    lea     blue(%pc),%a0
    bsr.w   fill_window
    movea.l 36(%a4),%a1
    movea.l SC_BITMAP+8(%a1),%a1 | the first plane
    lea     40*40(%a1),%a1      | from row 40
    move.l  #(20<<16)+40,%d0      | 20 rows of 40 bytes
    moveq   #2,%d1              | the count holds rows and bytes a row
    jsr     -300(%a6)           | BltClear

    movea.l %a5,%a1
    lea     font(%pc),%a0
    jsr     -66(%a6)            | SetFont
    movea.l %a5,%a1
    lea     text(%pc),%a0
    moveq   #4,%d0
    jsr     -54(%a6)            | TextLength
    move.l  %d0,12(%a4)
    movea.l 36(%a4),%a0
    movea.l SC_VIEWPORT+4(%a0),%a0 | the back screen's ColorMap
    moveq   #1,%d0
    jsr     -582(%a6)           | GetRGB4
    move.l  %d0,16(%a4)

    bsr.w   copper_list
    movea.l 64(%a4),%a6
    jsr     -390(%a6)           | RethinkDisplay: the user list is made in

    move.l  #1,(%a4)
    movea.l 44(%a4),%a0
    movea.l 86(%a0),%a3         | UserPort
    movea.l 4.w,%a6
1:  bsr.w   get_message
    move.l  20(%a1),%d3         | Class
    move.w  24(%a1),%d2         | Code
    cmp.l   #0x10,%d3           | MOUSEMOVE
    bne.s   2f
    addq.l  #1,20(%a4)
    move.w  32(%a1),24(%a4)
    move.w  34(%a1),26(%a4)
2:  jsr     -378(%a6)           | ReplyMsg
    cmp.l   #0x8,%d3            | MOUSEBUTTONS: the select button down ends the scene
    bne.s   1b
    cmp.w   #0x68,%d2
    bne.s   1b

    movea.l 64(%a4),%a6
    movea.l 44(%a4),%a0
    jsr     -72(%a6)            | CloseWindow
    movea.l 40(%a4),%a0
    jsr     -66(%a6)            | CloseScreen
    movea.l 36(%a4),%a0
    jsr     -66(%a6)
    movea.l 4.w,%a6
    lea     ucoplist(%pc),%a0
    movea.l 8(%a0),%a1          | the CopList block
    move.l  12(%a1),-(%sp)      | its instructions
    moveq   #34,%d0
    jsr     -210(%a6)           | FreeMem
    movea.l (%sp)+,%a1
    moveq   #6*8,%d0
    jsr     -210(%a6)
    lea     request(%pc),%a1
    jsr     -450(%a6)           | CloseDevice

| ---- scene 2 -------------------------------------------------------------
    bsr.w   open_audio
    move.l  %d0,28(%a4)
    lea     writes(%pc),%a1
    bsr.w   prepare_write
    move.l  72(%a4),34(%a1)
    move.b  #0x10,30(%a1)       | ADIOF_PERVOL, which DoIO would not keep
    move.l  %a1,-(%sp)
    movea.l 20(%a1),%a6
    jsr     -30(%a6)            | BeginIO
    movea.l 4.w,%a6
    movea.l (%sp)+,%a1
    jsr     -474(%a6)           | WaitIO
    move.l  %d0,32(%a4)

    lea     scene2(%pc),%a2
    bsr.w   open_scene
    movea.l 56(%a4),%a5
    movea.l 50(%a5),%a5
    lea     green(%pc),%a0
    bsr.w   fill_window

    move.l  #2,(%a4)
    movea.l 56(%a4),%a0
    movea.l 86(%a0),%a3
    movea.l 4.w,%a6
1:  bsr.s   get_message
    cmp.l   #0x400,20(%a1)      | RAWKEY
    bne.s   2f
    addq.l  #1,68(%a4)
2:  jsr     -378(%a6)
    bra.s   1b

fail:
    moveq   #20,%d0
    rts

| Opens the display of the scene whose record is at A2 (see scene1) and
| sets its colours. Graphics in A6 after.
open_scene:
    move.l  %a2,-(%sp)
    lea     start(%pc),%a5
    move.w  12(%a2),%d0
    lea     0(%a4,%d0.w),%a3    | where its screens and window go
    movem.w (%a2),%d0-%d2
    lea     0(%a5,%d0.w),%a0
    lea     0(%a5,%d1.w),%a1
    lea     0(%a5,%d2.w),%a2
    bsr.s   open_display
    movea.l (%sp)+,%a0
    tst.l   8(%a3)
    beq.w   fail
    lea     start(%pc),%a2
    adda.w  6(%a0),%a2
    movem.w 8(%a0),%d4/%d6
    bra.s   colour_screens

| Opens a scene's screens, the back one from the NewScreen at A0 and the
| one in front of it from A1, and the window of the NewWindow at A2 on the
| back one; the three go to the longwords at A3. Intuition in A6 after.
open_display:
    movem.l %a1-%a2,-(%sp)
    movea.l 64(%a4),%a6
    jsr     -198(%a6)           | OpenScreen
    move.l  %d0,(%a3)
    movea.l (%sp)+,%a0
    jsr     -198(%a6)
    move.l  %d0,4(%a3)
    movea.l (%sp)+,%a0
    move.l  (%a3),30(%a0)       | nw_Screen
    jsr     -204(%a6)           | OpenWindow
    move.l  %d0,8(%a3)
    rts

| The next message of the port in A3, waited for; in A1. Exec in A6.
get_message:
    movea.l %a3,%a0
    jsr     -372(%a6)           | GetMsg
    tst.l   %d0
    bne.s   1f
    movea.l %a3,%a0
    jsr     -384(%a6)           | WaitPort
    bra.s   get_message
1:  movea.l %d0,%a1
    rts

    set_colours_routine

| Colours 1 to D4 of a scene's back screen (the longword at A3) from A2
| and colour 1 of its front screen (A3 + 4) white; the back screen filled
| with pen 0, the front one with pen D6. Graphics in A6 after.
colour_screens:
    movea.l 60(%a4),%a6
    movea.l (%a3),%a5
    bsr.s   set_colours
    movea.l 4(%a3),%a5
    lea     colours2(%pc),%a2
    moveq   #1,%d4
    bsr.s   set_colours
    movea.l (%a3),%a1
    lea     SC_RASTPORT(%a1),%a1
    moveq   #0,%d0
    jsr     -234(%a6)           | SetRast
    movea.l 4(%a3),%a1
    lea     SC_RASTPORT(%a1),%a1
    move.l  %d6,%d0
    jmp     -234(%a6)

| A rectangle (pen, min x, min y, max x, max y: words at A0) in the
| RastPort in A5, or with fill in the one in A1.
fill_window:
    movea.l %a5,%a1
fill:
    move.l  %a0,-(%sp)
    move.l  %a1,-(%sp)
    move.w  (%a0),%d0
    jsr     -342(%a6)           | SetAPen
    movea.l (%sp)+,%a1
    movea.l (%sp)+,%a0
    movem.w 2(%a0),%d0-%d3
    jmp     -306(%a6)           | RectFill

| BltBitMapRastPort from the back screen's BitMap into the RastPort in A5:
| source x, y, destination x, y, width, height (words at A0), minterm 0xC0.
blit:
    movem.w (%a0),%d0-%d5
    movea.l 36(%a4),%a0
    lea     SC_BITMAP(%a0),%a0
    movea.l %a5,%a1
    move.l  #0xC0,%d6
    jmp     -606(%a6)           | BltBitMapRastPort

| The back screen's user copper list: COLOR00 yellow from its line 100,
| black again from 140. The program builds the UCopList and its block.
copper_list:
    movea.l 4.w,%a6
    moveq   #6*8,%d0
    move.l  #0x10001,%d1        | MEMF_PUBLIC | MEMF_CLEAR
    jsr     -198(%a6)           | AllocMem: eight instructions
    move.l  %d0,%d7
    beq.w   fail
    moveq   #34,%d0
    move.l  #0x10001,%d1
    jsr     -198(%a6)           | the CopList block
    tst.l   %d0
    beq.w   fail
    movea.l %d0,%a0
    move.l  %d7,12(%a0)         | CopIns
    move.l  %d7,16(%a0)         | CopPtr: the first one to fill
    move.w  #8,30(%a0)          | MaxCount
    lea     ucoplist(%pc),%a1
    move.l  %a0,4(%a1)          | FirstCopList
    move.l  %a0,8(%a1)          | CopList: the block being filled
    movea.l 60(%a4),%a6
    lea     copper(%pc),%a2
    moveq   #1,%d7
1:  lea     ucoplist(%pc),%a1
    move.w  (%a2)+,%d0
    moveq   #0,%d1
    jsr     -378(%a6)           | CWait(line, 0)
    lea     ucoplist(%pc),%a1
    jsr     -366(%a6)           | CBump
    lea     ucoplist(%pc),%a1
    move.l  #0x180,%d0
    move.w  (%a2)+,%d1
    jsr     -372(%a6)           | CMove(COLOR00, colour)
    lea     ucoplist(%pc),%a1
    jsr     -366(%a6)
    dbra    %d7,1b
    movea.l 36(%a4),%a0
    lea     ucoplist(%pc),%a1
    move.l  %a1,SC_VIEWPORT+20(%a0) | UCopIns
    rts

    open_audio_routine

| The write request at A1 made ready from the opened request: one cycle of
| LENGTH bytes at period 200, volume 64.
prepare_write:
    lea     request(%pc),%a0
    move.l  14(%a0),14(%a1)     | mn_ReplyPort
    move.w  #68,18(%a1)
    move.l  20(%a0),20(%a1)     | io_Device
    move.l  24(%a0),24(%a1)     | io_Unit
    move.w  32(%a0),32(%a1)     | ioa_AllocKey
    move.w  #3,28(%a1)          | CMD_WRITE
    clr.b   30(%a1)
    move.l  #LENGTH,38(%a1)
    move.w  #200,42(%a1)
    move.w  #64,44(%a1)
    move.w  #1,46(%a1)
    rts

| Four buffers of rising levels queued up front on channel 0, then each
| waited for in turn; +8 counts those replied with io_Error 0.
stream:
    move.l  #4*LENGTH,%d0
    moveq   #2,%d1              | MEMF_CHIP
    jsr     -198(%a6)           | AllocMem
    move.l  %d0,72(%a4)
    beq.w   fail
    movea.l %d0,%a0
    moveq   #0x18,%d1
    moveq   #3,%d2
1:  moveq   #LENGTH-1,%d3
2:  move.b  %d1,(%a0)+
    dbra    %d3,2b
    add.b   #0x18,%d1
    dbra    %d2,1b
    lea     writes(%pc),%a2
    move.l  72(%a4),%d6
    moveq   #3,%d7
3:  movea.l %a2,%a1
    bsr.s   prepare_write
    move.l  %d6,34(%a1)         | ioa_Data
    cmp.l   72(%a4),%d6
    bne.s   4f
    move.b  #0x10,30(%a1)       | the first brings the period and volume
4:  movea.l 20(%a1),%a6
    jsr     -30(%a6)            | BeginIO
    movea.l 4.w,%a6
    add.l   #LENGTH,%d6
    lea     68(%a2),%a2
    dbra    %d7,3b
    lea     writes(%pc),%a2
    moveq   #3,%d7
5:  movea.l %a2,%a1
    jsr     -474(%a6)           | WaitIO
    tst.b   31(%a2)
    bne.s   6f
    addq.l  #1,8(%a4)
6:  lea     68(%a2),%a2
    dbra    %d7,5b
    rts

| The font's pointers, which need the program's own address.
fill_font:
    lea     font(%pc),%a0
    lea     chardata(%pc),%a1
    move.l  %a1,34(%a0)
    lea     charloc(%pc),%a1
    move.l  %a1,40(%a0)
    lea     charspace(%pc),%a1
    move.l  %a1,44(%a0)
    rts

    .even
| The scenes' displays: the NewScreens of the back and the front screen,
| the NewWindow and the back screen's colours, as offsets from start; the
| number of those colours, the pen that fills the front screen, and the
| offset in the results of the screens and the window.
scene1:
    .word   screen1-start, screen2-start, window1-start, colours1-start, 3, 0, 36
scene2:
    .word   screen3-start, screen4-start, window2-start, colours3-start, 1, 1, 48
screen1:
    newscreen 0, 0, 320, 150, 2
screen2:
    newscreen 0, 216, 320, 40, 1
screen3:
    newscreen 0, 0, 320, 256, 1
screen4:
    newscreen 0, 220, 320, 30, 1
window1:                        | MOUSEMOVE | MOUSEBUTTONS; BORDERLESS | ACTIVATE | REPORTMOUSE
    newwindow 0, 0, 320, 150, 0x00000018, 0x00001A00
window2:                        | RAWKEY; BORDERLESS | ACTIVATE
    newwindow 0, 0, 320, 256, 0x00000400, 0x00001800
| Rectangles: pen, min x, min y, max x, max y.
red:
    .word   1, 10, 10, 49, 29
column:
    .word   0, 20, 10, 20, 29
blue:
    .word   3, 10, 40, 49, 59
band:
    .word   1, 0, 10, 319, 19
green:
    .word   1, 100, 100, 139, 119
| Blits: source x, y, destination x, y, width, height.
copy:
    .word   10, 10, 60, 10, 40, 20
shift:
    .word   60, 10, 61, 10, 40, 20
| User copper list: line, COLOR00.
copper:
    .word   100, 0x0FF0, 140, 0x0000
colours1:
    .byte   15, 0, 0, 0, 15, 0, 0, 0, 15 | red, green, blue
colours2:
    .byte   15, 15, 15          | white
colours3:
    .byte   0, 15, 0            | green
    .even
ucoplist:                       | UCopList: Next, FirstCopList, CopList
    .long   0, 0, 0
font:                           | TextFont, proportional, 'A' to 'C'
    .space  20                  | its Message
    .word   8                   | tf_YSize
    .byte   0, 0x20             | tf_Style, tf_Flags FPF_PROPORTIONAL
    .word   8, 6, 1, 0          | tf_XSize, tf_Baseline, tf_BoldSmear, tf_Accessors
    .byte   'A', 'C'            | tf_LoChar, tf_HiChar
    .long   0                   | tf_CharData
    .word   4                   | tf_Modulo
    .long   0, 0, 0             | tf_CharLoc, tf_CharSpace, tf_CharKern
charloc:
    .long   6, (6<<16)+7, (13<<16)+5, (18<<16)+9
charspace:
    .word   6, 7, 5, 9          | A, B, C and the glyph for the rest
chardata:
    .space  4*8
text:
    .ascii  "CABz"
    .even
port:
    .space  34
request:
    ioaudio
writes:                         | four more
    .space  4*68
map:
    .byte   1                   | channel 0
    names
