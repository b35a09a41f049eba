| The standard AmigaDOS bootblock, for the test game's Disk 1: it finds
| dos.library's resident tag and returns its init address, which the boot
| then jumps to.
| base 0x1558
    .ascii  "DOS"
    .byte   0
    .long   0                   | checksum: not checked without a ROM
    .long   880                 | root block
entry:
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
    .org    1020
    .ascii  "TST1"              | where the test game looks for Disk 1
