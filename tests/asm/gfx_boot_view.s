| A bootblock that opens its own display through graphics.library: a View
| of one 320 x 256 ViewPort with two planes from AllocRaster and 20
| colours, built with MakeVPort, MrgCop and LoadView. Plane 0 holds
| stripes of 8 pixels, plane 1 bands of 16 lines; BltBitMap puts the
| inverse of plane 0's top-left 40 x 20 pixels at (200, 100); sprite 0,
| from GetSprite, shows 16 lines of three colour bands at (16, 8). After
| the first WaitTOF, SetRGB4 makes colour 3 yellow. 0x600D at offset
| 0x3F0 once everything is set up.
| base 0x1558
    .include "fixture.i"
    .include "view.i"
    bootblock
    view_init 2
    view_planes 2

    movea.l bitmap+8,%a0        | plane 0: 0xFF00 in every word
    move.w  #256*20-1,%d0
stripes:
    move.w  #0xFF00,(%a0)+
    dbra    %d0,stripes
    movea.l bitmap+12,%a0       | plane 1: rows 16-31, 48-63, ... set
    moveq   #0,%d1              | row
bands:
    moveq   #0,%d2
    btst    #4,%d1
    beq.s   1f
    moveq   #-1,%d2
1:  moveq   #9,%d0
2:  move.l  %d2,(%a0)+
    dbra    %d0,2b
    addq.w  #1,%d1
    cmpi.w  #256,%d1
    bne.s   bands

    lea     bitmap,%a0
    lea     bitmap,%a1
    moveq   #0,%d0
    moveq   #0,%d1
    move.l  #200,%d2
    moveq   #100,%d3
    moveq   #40,%d4
    moveq   #20,%d5
    moveq   #0x30,%d6           | NOT B
    moveq   #1,%d7              | plane 0 only
    jsr     -30(%a6)            | BltBitMap

    view_load 20

    lea     sprite,%a0
    moveq   #-1,%d0
    jsr     -408(%a6)           | GetSprite(sprite, -1)
    lea     vport,%a0
    lea     sprite,%a1
    lea     sprite_data,%a2
    jsr     -420(%a6)           | ChangeSprite(vport, sprite, sprite_data)
    lea     vport,%a0
    lea     sprite,%a1
    moveq   #16,%d0
    moveq   #8,%d1
    jsr     -426(%a6)           | MoveSprite(vport, sprite, 16, 8)
    move.w  #0x8120,0xDFF096    | DMACON: bitplanes and sprites on

    jsr     -270(%a6)           | WaitTOF
    lea     vport,%a0
    moveq   #3,%d0
    moveq   #15,%d1
    moveq   #15,%d2
    moveq   #0,%d3
    jsr     -288(%a6)           | SetRGB4(vport, 3, 15, 15, 0)
    move.l  #0x600D,done
idle:
    bra.s   idle

    .even
colours:
    .word   0x111, 0xF00, 0x0F0, 0x00F
    .word   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
    .word   0xF0F, 0x0FF, 0xFFF
sprite:                         | SimpleSprite: posctldata, height, x, y, num
    .long   0
    .word   16, 0, 0, 0
sprite_data:
    .word   0, 0                | SPR0POS, SPR0CTL: written by the sprite calls
    .rept   16
    .word   0xF0F0, 0xFF00      | pixels 3333 2222 1111 0000
    .endr
    .word   0, 0
    view_records

    .org    0x3F0
done:   .long 0
    .org    0x400
