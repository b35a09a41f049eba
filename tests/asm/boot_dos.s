| The standard AmigaDOS bootblock, for the test game's Disk 1: it finds
| dos.library's resident tag and returns its init address, which the boot
| then jumps to.
| base 0x1558
    .include "fixture.i"
    bootblock
    lea     dosname(%pc),%a1
    jsr     -96(%a6)            | FindResident
    tst.l   %d0
    beq.s   failed
    movea.l %d0,%a0
    movea.l 22(%a0),%a0         | rt_Init
    moveq   #0,%d0
    rts
failed:
    moveq   #-1,%d0
    rts
dosname:
    .asciz  "dos.library"
    disk1_mark
