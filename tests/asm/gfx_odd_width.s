| A bootblock that opens a display whose width is not a multiple of 16: a
| View of one 312 x 256 ViewPort with one plane from AllocRaster, every
| bit of it set, colour 0 blue and colour 1 red, built with MakeVPort,
| MrgCop and LoadView. 0x600D at offset 0x3F0 once it is set up.
| base 0x1558
    .include "fixture.i"
    .include "view.i"
    bootblock
    view_init 1, 312
    view_planes 1

    movea.l bitmap+8,%a0        | 40 bytes a row, as for 320 pixels
    move.w  #256*20-1,%d0
fill:
    move.w  #0xFFFF,(%a0)+
    dbra    %d0,fill

    view_load 2
    move.w  #0x8100,0xDFF096    | DMACON: bitplanes on
    move.l  #0x600D,done
idle:
    bra.s   idle

    .even
colours:
    .word   0x00F, 0xF00
    view_records

    .org    0x3F0
done:   .long 0
    .org    0x400
