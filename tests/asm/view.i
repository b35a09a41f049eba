| The display of the graphics fixtures, opened as a game opens one: a View
| of one ViewPort, 320 x 256 unless told, on a BitMap of its own, through
| GfxBase in A6.
| Needs fixture.i first.

| InitView and InitVPort, the ViewPort's size and RasInfo, and
| InitBitMap(bitmap, depth, width, 256).
    .macro  view_init depth, width=320
    movea.l #GFXBASE,%a6
    lea     view,%a1
    jsr     -360(%a6)           | InitView
    lea     vport,%a0
    jsr     -204(%a6)           | InitVPort
    move.l  #vport,view         | v_ViewPort
    move.w  #\width,vport+24    | DWidth
    move.w  #256,vport+26       | DHeight
    move.l  #rasinfo,vport+36   | RasInfo
    lea     bitmap,%a0
    moveq   #\depth,%d0
    move.l  #\width,%d1
    move.l  #256,%d2
    jsr     -390(%a6)           | InitBitMap(bitmap, depth, width, 256)
    .endm

| The bitmap's depth planes, each from AllocRaster(320, 256); uses A2 and D7.
    .macro  view_planes depth
    lea     bitmap+8,%a2
    moveq   #\depth-1,%d7
planes:
    move.l  #320,%d0
    move.l  #256,%d1
    jsr     -492(%a6)           | AllocRaster(320, 256)
    move.l  %d0,(%a2)+
    dbra    %d7,planes
    .endm

| GetColorMap(count) and LoadRGB4 of colours, then MakeVPort, MrgCop and
| LoadView.
    .macro  view_load count
    moveq   #\count,%d0
    jsr     -570(%a6)           | GetColorMap(count)
    move.l  %d0,vport+4         | ColorMap
    lea     vport,%a0
    lea     colours,%a1
    moveq   #\count,%d0
    jsr     -192(%a6)           | LoadRGB4(vport, colours, count)
    lea     view,%a0
    lea     vport,%a1
    jsr     -216(%a6)           | MakeVPort(view, vport)
    lea     view,%a1
    jsr     -210(%a6)           | MrgCop(view)
    lea     view,%a1
    jsr     -222(%a6)           | LoadView(view)
    .endm

| The View, the ViewPort, its RasInfo and the BitMap.
    .macro  view_records
view:
    .space  18
vport:
    .space  40
rasinfo:
    .long   0, bitmap           | Next, BitMap
    .word   0, 0                | RxOffset, RyOffset
bitmap:
    .space  40
    .endm
