| A program that opens a display as a game does: InitView, InitVPort,
| InitBitMap, two planes from AllocRaster, GetColorMap and LoadRGB4,
| MakeVPort, MrgCop and LoadView; then WaitTOF twice, noting the beam line
| after each, and SetRGB4 of colour 1 to red.
| Results at base + 0x800: +0 0x600D when done, +4 LOFlist after LoadView,
| +8 and +12 the beam lines after the two WaitTOFs (-1 until then), +16 and
| +20 the two planes.
| base 0x30000
    .include "fixture.i"
    .include "view.i"
    view_init 2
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
    view_load 4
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
    view_records

    .org    0x800
done:   .long 0
loflist: .long 0
line1:  .long -1
line2:  .long -1
plane0: .long 0
plane1: .long 0
