| The polling disk's loop on flat RAM, for the benchmark's floor: the same
| reads of VHPOSR and INTREQR, here plain memory that never shows VERTB.
| base 0x1558
    lea     0xDFF000,%a4
poll:
    move.w  6(%a4),%d1          | VHPOSR
    move.w  0x1E(%a4),%d0       | INTREQR
    btst    #5,%d0
    beq.s   poll
    bra.s   poll
