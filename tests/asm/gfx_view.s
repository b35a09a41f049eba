| A program that opens a display as a game does: InitView, InitVPort,
| InitBitMap, two planes from AllocRaster, GetColorMap and LoadRGB4,
| MakeVPort, MrgCop and LoadView; then WaitTOF twice, noting the beam line
| after each, and SetRGB4 of colour 1 to red.
| Results at base + 0x800: +0 0x600D when done, +4 LOFlist after LoadView,
| +8 and +12 the beam lines after the two WaitTOFs (-1 until then), +16 and
| +20 the two planes.
| base 0x30000
    movea.l #0xC0228E,%a6       | GfxBase, at its fixed address
    lea     view,%a1
    jsr     -360(%a6)           | InitView
    lea     vport,%a0
    jsr     -204(%a6)           | InitVPort
    move.l  #vport,view         | v_ViewPort
    move.w  #320,vport+24       | DWidth
    move.w  #256,vport+26       | DHeight
    move.l  #rasinfo,vport+36   | RasInfo
    lea     bitmap,%a0
    moveq   #2,%d0
    move.l  #320,%d1
    move.l  #256,%d2
    jsr     -390(%a6)           | InitBitMap(bitmap, 2, 320, 256)
    move.l  #320,%d0
    move.l  #256,%d1
    jsr     -492(%a6)           | AllocRaster(320, 256)
    move.l  %d0,bitmap+8
    move.l  %d0,plane0
    move.l  #320,%d0
    move.l  #256,%d1
    jsr     -492(%a6)
    move.l  %d0,bitmap+12
    move.l  %d0,plane1
    moveq   #4,%d0
    jsr     -570(%a6)           | GetColorMap(4)
    move.l  %d0,vport+4         | ColorMap
    lea     vport,%a0
    lea     colours,%a1
    moveq   #4,%d0
    jsr     -192(%a6)           | LoadRGB4(vport, colours, 4)
    lea     view,%a0
    lea     vport,%a1
    jsr     -216(%a6)           | MakeVPort(view, vport)
    lea     view,%a1
    jsr     -210(%a6)           | MrgCop(view)
    lea     view,%a1
    jsr     -222(%a6)           | LoadView(view)
    move.l  0xC022C0,loflist    | GfxBase LOFlist
    jsr     -270(%a6)           | WaitTOF
    jsr     -384(%a6)           | VBeamPos
    move.l  %d0,line1
    jsr     -270(%a6)
    jsr     -384(%a6)
    move.l  %d0,line2
    lea     vport,%a0
    moveq   #1,%d0
    moveq   #15,%d1
    moveq   #0,%d2
    moveq   #0,%d3
    jsr     -288(%a6)           | SetRGB4(vport, 1, 15, 0, 0)
    move.l  #0x600D,done
idle:
    bra.s   idle

    .even
colours:
    .word   0x000, 0xFFF, 0x00F, 0x0F0
view:
    .space  18
vport:
    .space  40
rasinfo:
    .long   0, bitmap           | Next, BitMap
    .word   0, 0                | RxOffset, RyOffset
bitmap:
    .space  40

    .org    0x800
done:   .long 0
loflist: .long 0
line1:  .long -1
line2:  .long -1
plane0: .long 0
plane1: .long 0
