| A bootblock for the test game's Disk 1 that reads one word from every
| 4 KB page of 0xF00000-0xFFFFFF, over and over: each unmapped page is a
| message of its own, far more of them than the log keeps keys for.
| base 0x1558
    .include "fixture.i"
    bootblock
pass:
    move.l  #0xF00000,%a0
page:
    move.w  (%a0),%d0
    add.l   #0x1000,%a0
    cmp.l   #0x1000000,%a0
    bne.s   page
    bra.s   pass
    disk1_mark
