| A bootblock for the scheduler's equivalence runs that makes the copper's
| timing visible: with the interrupts off the CPU counts in a tight loop
| that touches no register and stores the count into the value word of a
| copper MOVE to COLOR00, which a list of waits at every sixth colour clock
| of each line (some with masked positions) fetches again and again. The
| colour each MOVE shows is the count at the slot where the copper fetched
| the word.
| base 0x1558
    .set    LIST, 0x28000
    .ascii  "DOS"
    .byte   0
    .long   0
    .long   880
entry:
    lea     0xDFF000,%a4
    move.w  #0x7FFF,0x9A(%a4)   | INTENA: all off
    | The list: for lines 0x30-0xEF, four waits a line, each followed by
    | the MOVE whose value the CPU writes.
    lea     LIST,%a0
    move.w  #0x30,%d6           | the line
line:
    moveq   #3,%d5
    moveq   #0x0B,%d4           | the horizontal position, odd: a WAIT
slot:
    move.w  %d6,%d0
    lsl.w   #8,%d0
    or.w    %d4,%d0
    move.w  %d0,(%a0)+
    move.w  #0xFFFE,(%a0)+
    cmp.w   #1,%d5
    bne.s   1f
    move.w  #0xFF8E,-2(%a0)     | a horizontal mask on one of them
1:  move.l  #0x01800000,(%a0)+  | MOVE to COLOR00 of the count
    add.w   #0x30,%d4
    dbf     %d5,slot
    addq.w  #1,%d6
    cmp.w   #0xF0,%d6
    bne.s   line
    move.l  #0xFFFFFFFE,(%a0)+
    move.l  #LIST,0x80(%a4)     | COP1LC
    move.w  %d0,0x88(%a4)       | COPJMP1
    | Every value word of the list, in a tight loop: each time the count
    | goes into all of them it moves on.
count:
    lea     LIST+6,%a0
    move.w  #(0xF0-0x30)*4-1,%d7
store:
    move.w  %d1,(%a0)
    addq.w  #1,%d1
    addq.l  #8,%a0
    dbf     %d7,store
    bra.s   count
    .org    1020
    .ascii  "TST1"              | where the test game looks for Disk 1
