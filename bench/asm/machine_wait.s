| The whole-machine benchmark's waiting disk, a bootblock for the test
| game's Disk 1: it puts a server on the vertical-blank chain that counts
| frames, then waits for each next frame in a short loop on the count, as
| a game does once its frame's work is done. The display stays off.
| base 0x1558
    .ascii  "DOS"
    .byte   0
    .long   0
    .long   880
entry:
    lea     server,%a1
    moveq   #5,%d0
    jsr     -168(%a6)           | AddIntServer(INTB_VERTB, server)
next:
    move.l  frames,%d0
wait:
    cmp.l   frames,%d0
    beq.s   wait
    addq.l  #1,%d7              | frames seen by the loop
    bra.s   next

| The server: A1 = is_Data; Z set passes the interrupt on.
server_code:
    addq.l  #1,(%a1)
    moveq   #0,%d0
    rts

    .even
server:                         | Interrupt
    .long   0, 0                | ln_Succ, ln_Pred
    .byte   2, 0                | ln_Type NT_INTERRUPT, ln_Pri
    .long   0                   | ln_Name
    .long   frames              | is_Data
    .long   server_code         | is_Code
frames:
    .long   0
    .org    1020
    .ascii  "TST1"              | where the test game looks for Disk 1
