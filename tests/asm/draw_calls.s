| Drawing through graphics.library's jump table on a 32 x 8 bitmap of one
| plane: SetAPen, RectFill, Move and Draw, ReadPixel and WritePixel, and a
| region made, extended and disposed.
| Results at base + 0x800: +0 0x600D when done, +4 ReadPixel of a filled
| pixel, +8 ReadPixel of a clear one, +12 WritePixel past the bitmap,
| +16 NewRegion's result, +20 OrRectRegion's D0. The plane is at base + 0x700.
| base 0x30000
    .include "fixture.i"
    movea.l #GFXBASE,%a6
    lea     rp,%a1
    moveq   #1,%d0
    jsr     -342(%a6)           | SetAPen(rp, 1)
    lea     rp,%a1
    moveq   #2,%d0
    moveq   #1,%d1
    moveq   #9,%d2
    moveq   #3,%d3
    jsr     -306(%a6)           | RectFill(rp, 2, 1, 9, 3)
    lea     rp,%a1
    moveq   #0,%d0
    moveq   #7,%d1
    jsr     -240(%a6)           | Move(rp, 0, 7)
    lea     rp,%a1
    moveq   #31,%d0
    moveq   #7,%d1
    jsr     -246(%a6)           | Draw(rp, 31, 7)
    lea     rp,%a1
    moveq   #5,%d0
    moveq   #2,%d1
    jsr     -318(%a6)           | ReadPixel(rp, 5, 2)
    move.l  %d0,filled
    lea     rp,%a1
    moveq   #20,%d0
    moveq   #2,%d1
    jsr     -318(%a6)           | ReadPixel(rp, 20, 2)
    move.l  %d0,clear
    lea     rp,%a1
    moveq   #32,%d0
    moveq   #0,%d1
    jsr     -324(%a6)           | WritePixel(rp, 32, 0)
    move.l  %d0,outside
    jsr     -516(%a6)           | NewRegion()
    move.l  %d0,region
    movea.l %d0,%a0
    lea     rect,%a1
    jsr     -510(%a6)           | OrRectRegion(region, rect)
    move.l  %d0,ored
    movea.l region,%a0
    jsr     -534(%a6)           | DisposeRegion(region)
    move.l  #0x600D,done
idle:
    bra.s   idle

    .even
rp:                             | RastPort, 100 bytes
    .long   0, bm, 0, 0, 0, 0   | Layer, BitMap, AreaPtrn, TmpRas, AreaInfo, GelsInfo
    .byte   0xFF, 0, 0, 0xFF    | Mask, FgPen, BgPen, AOlPen
    .byte   1, 0, 0, 0          | DrawMode JAM2, AreaPtSz, linpatcnt, dummy
    .word   0, 0xFFFF           | Flags, LinePtrn
    .space  64
bm:                             | BitMap
    .word   4, 8                | BytesPerRow, Rows
    .byte   0, 1                | Flags, Depth
    .word   0
    .long   plane, 0, 0, 0, 0, 0, 0, 0
rect:
    .word   0, 0, 9, 9

    .org    0x700
plane:  .space 32

    .org    0x800
done:   .long 0
filled: .long 0
clear:  .long 0
outside: .long 0
region: .long 0
ored:   .long 0
