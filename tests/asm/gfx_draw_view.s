| A bootblock that opens a View of one 320 x 256 ViewPort of three planes
| from AllocRaster and eight colours (MakeVPort, MrgCop, LoadView), and
| then draws into it through a RastPort of its own: SetRast with pen 1,
| two RectFills and a third in COMPLEMENT mode, lines out of one point in
| every octant, a triangle of joined Draws, lines along a row and a
| column, one line running off the bitmap's corner and one in COMPLEMENT
| mode, then Text in JAM2, JAM1 and COMPLEMENT with a font of its own
| ('A' to 'C' and the glyph for every other character; every byte of 'A'
| to 'C' has a stray bit just past the glyph's width, never drawn).
| 0x600D at offset 0x3F0 once everything is drawn; the test game's mark
| for Disk 1 at its end.
| base 0x1558
    .include "fixture.i"
    .include "view.i"
    .set    JAM1, 0
    .set    JAM2, 1
    .set    COMPLEMENT, 2
    .set    LINE_COUNT, 13      | the entries of lines

| SetAPen and SetDrMd of the RastPort at A3 from the next two words at A2.
    .macro  pen_and_mode
    movea.l %a3,%a1
    move.w  (%a2)+,%d0
    jsr     -342(%a6)           | SetAPen
    movea.l %a3,%a1
    move.w  (%a2)+,%d0
    jsr     -354(%a6)           | SetDrMd
    .endm

    bootblock
    view_init 3
    view_planes 3
    view_load 8
    move.w  #0x8100,0xDFF096    | DMACON: bitplanes on
    jsr     -270(%a6)           | WaitTOF

    lea     rp,%a3
    movea.l %a3,%a1
    jsr     -198(%a6)           | InitRastPort(rp)
    move.l  #bitmap,rp+4        | rp_BitMap
    movea.l %a3,%a1
    moveq   #1,%d0
    jsr     -234(%a6)           | SetRast(rp, 1)

    lea     rects,%a2           | pen, mode, min x, min y, max x, max y
    moveq   #2,%d7
fills:
    pen_and_mode
    movea.l %a3,%a1
    movem.w (%a2)+,%d0-%d3
    jsr     -306(%a6)           | RectFill
    dbra    %d7,fills

    lea     lines,%a2           | pen, mode, then from x, y and to x, y
    moveq   #LINE_COUNT-1,%d7
strokes:
    pen_and_mode
    movea.l %a3,%a1
    movem.w (%a2)+,%d0-%d1
    jsr     -240(%a6)           | Move
    movea.l %a3,%a1
    movem.w (%a2)+,%d0-%d1
    jsr     -246(%a6)           | Draw
    dbra    %d7,strokes

    movea.l %a3,%a1             | the triangle: each Draw from where the last ended
    moveq   #2,%d0
    jsr     -342(%a6)           | SetAPen(rp, 2)
    movea.l %a3,%a1
    moveq   #JAM1,%d0
    jsr     -354(%a6)           | SetDrMd(rp, JAM1)
    movea.l %a3,%a1
    moveq   #20,%d0
    move.l  #200,%d1
    jsr     -240(%a6)           | Move(rp, 20, 200)
    lea     triangle,%a2
    moveq   #2,%d7
corners:
    movea.l %a3,%a1
    movem.w (%a2)+,%d0-%d1
    jsr     -246(%a6)           | Draw
    dbra    %d7,corners

    movea.l %a3,%a1
    lea     font,%a0
    jsr     -66(%a6)            | SetFont(rp, font)
    movea.l %a3,%a1
    moveq   #4,%d0
    jsr     -348(%a6)           | SetBPen(rp, 4)
    lea     texts,%a2           | pen, mode, x, y, count, then the characters
    moveq   #2,%d7
writes:
    pen_and_mode
    movea.l %a3,%a1
    movem.w (%a2)+,%d0-%d1
    jsr     -240(%a6)           | Move
    movea.l %a3,%a1
    move.w  (%a2)+,%d0
    movea.l %a2,%a0
    move.w  %d0,%d1             | the characters padded to a word
    addq.w  #1,%d1
    andi.w  #-2,%d1
    adda.w  %d1,%a2
    jsr     -60(%a6)            | Text
    dbra    %d7,writes
    move.l  #0x600D,done
idle:
    bra.s   idle

    .even
colours:
    .word   0x012, 0x35A, 0xF00, 0x0F0, 0x00F, 0xFF0, 0x0FF, 0xFFF
rects:
    .word   3, JAM2, 20, 30, 139, 99
    .word   6, JAM1, 160, 20, 160, 60       | one column wide
    .word   5, COMPLEMENT, 100, 80, 179, 129
lines:
    .word   5, JAM1, 240, 128, 301, 150     | an end point in every octant
    .word   5, JAM1, 240, 128, 262, 201
    .word   5, JAM1, 240, 128, 205, 219
    .word   5, JAM1, 240, 128, 177, 141
    .word   5, JAM1, 240, 128, 189, 95
    .word   5, JAM1, 240, 128, 227, 21
    .word   5, JAM1, 240, 128, 271, 37
    .word   5, JAM1, 240, 128, 311, 101
    .word   5, JAM1, 240, 128, 200, 168     | a diagonal
    .word   0, JAM1, 190, 240, 300, 240     | along a row
    .word   6, JAM1, 305, 150, 305, 230     | down a column
    .word   7, JAM1, 290, 229, 345, 262     | off the right and bottom edges
    .word   1, COMPLEMENT, 10, 121, 201, 60
triangle:
    .word   91, 215, 45, 247, 20, 200
texts:
    .word   2, JAM2, 24, 150, 3
    .ascii  "ABC"
    .byte   0
    .word   7, JAM1, 24, 170, 4
    .ascii  "CAB?"
    .word   3, COMPLEMENT, 110, 100, 3
    .ascii  "BAC"
    .byte   0
font:                           | TextFont
    .space  20                  | its Message
    .word   7                   | tf_YSize
    .byte   0, 0                | tf_Style, tf_Flags
    .word   8, 5                | tf_XSize, tf_Baseline
    .word   0, 0                | tf_BoldSmear, tf_Accessors
    .byte   'A', 'C'            | tf_LoChar, tf_HiChar
    .long   glyphs              | tf_CharData
    .word   4                   | tf_Modulo
    .long   charloc             | tf_CharLoc
    .long   0, 0                | tf_CharSpace, tf_CharKern
charloc:
    .long   0x00000005, 0x00080005, 0x00100005, 0x00180006 | bit offset, width
glyphs:                         | one byte of each glyph a row: A, B, C, the other
    .byte   0x24, 0xF4, 0x74, 0xFC
    .byte   0x54, 0x8C, 0x8C, 0x84
    .byte   0x8C, 0xF4, 0x84, 0xB4
    .byte   0xFC, 0x8C, 0x84, 0xB4
    .byte   0x8C, 0x8C, 0x8C, 0x84
    .byte   0x8C, 0xF4, 0x74, 0xFC
    .byte   0x04, 0x04, 0x04, 0xCC
    view_records
rp:
    .space  100

    .org    0x3F0
done:   .long 0
    disk1_mark
