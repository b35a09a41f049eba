| Wait: a signal already received returns at once; then the program idles
| in Wait until a vertical-blank server signals it on its third call.
| Results at base + 0x800: +0 0x600D when done, +4 the signal AllocSignal(-1)
| gave, +8 the first Wait's result, +12 the second's, +16 the server calls
| seen when the second Wait returned, +20 the server calls so far.
| base 0x30000
    movea.l 4.w,%a6
    moveq   #-1,%d0
    jsr     -330(%a6)           | AllocSignal(-1)
    move.l  %d0,signal
    moveq   #0,%d1
    bset    %d0,%d1
    move.l  %d1,mask
    suba.l  %a1,%a1
    jsr     -294(%a6)           | FindTask(0)
    move.l  %d0,task
    movea.l %d0,%a1
    move.l  mask,%d0
    jsr     -324(%a6)           | Signal(task, mask)
    move.l  mask,%d0
    jsr     -318(%a6)           | Wait(mask)
    move.l  %d0,first
    lea     server,%a1
    moveq   #5,%d0
    jsr     -168(%a6)           | AddIntServer(INTB_VERTB, server)
    move.l  mask,%d0
    jsr     -318(%a6)           | Wait(mask)
    move.l  %d0,second
    move.l  calls,woken
    lea     server,%a1
    moveq   #5,%d0
    jsr     -174(%a6)           | RemIntServer(INTB_VERTB, server)
    move.l  #0x600D,done
idle:
    bra.s   idle

| The server: A1 = is_Data, A6 = ExecBase; Z set passes the interrupt on.
server_code:
    addq.l  #1,(%a1)
    cmpi.l  #3,(%a1)
    bne.s   1f
    movea.l task,%a1
    move.l  mask,%d0
    jsr     -324(%a6)           | Signal(task, mask)
1:  moveq   #0,%d0
    rts

    .even
server:                         | Interrupt
    .long   0, 0                | ln_Succ, ln_Pred
    .byte   2, 0                | ln_Type NT_INTERRUPT, ln_Pri
    .long   0                   | ln_Name
    .long   calls               | is_Data
    .long   server_code         | is_Code
mask:   .long 0
task:   .long 0

    .org    0x800
done:   .long 0
signal: .long 0
first:  .long 0
second: .long 0
woken:  .long 0
calls:  .long 0
