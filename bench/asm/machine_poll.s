| The whole-machine benchmark's polling disk, a bootblock for the test
| game's Disk 1: with the vertical-blank interrupt disabled it reads the
| beam position and INTREQR until the next frame has begun, clears VERTB
| and polls again, as a program that waits for the beam without the
| operating system does. The display stays off.
| base 0x1558
    .ascii  "DOS"
    .byte   0
    .long   0
    .long   880
entry:
    lea     0xDFF000,%a4
    move.w  #0x0020,0x9A(%a4)   | INTENA: VERTB off
poll:
    move.w  6(%a4),%d1          | VHPOSR
    move.w  0x1E(%a4),%d0       | INTREQR
    btst    #5,%d0              | VERTB: the next frame has begun
    beq.s   poll
    move.w  #0x0020,0x9C(%a4)   | INTREQ: VERTB cleared
    addq.l  #1,%d7              | frames seen by the loop
    bra.s   poll
    .org    1020
    .ascii  "TST1"              | where the test game looks for Disk 1
