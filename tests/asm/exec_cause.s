| Cause twice on one software interrupt while interrupts are disabled: it
| is queued once and runs once after Enable.
| Results at base + 0x800: +0 0x600D when done, +4 runs before Enable, +8
| runs after it, +12 ln_Type of the Interrupt after it ran.
| base 0x30000
    movea.l 4.w,%a6
    jsr     -120(%a6)           | Disable
    lea     soft,%a1
    jsr     -180(%a6)           | Cause(soft)
    lea     soft,%a1
    jsr     -180(%a6)           | Cause(soft) again before it ran
    move.l  runs,before
    jsr     -126(%a6)           | Enable: SOFTINT is served now
    nop
    nop
    nop
    move.l  runs,after
    moveq   #0,%d0
    move.b  soft+8,%d0
    move.l  %d0,type
    move.l  #0x600D,done
idle:
    bra.s   idle

| The software interrupt: A1 = is_Data.
soft_code:
    addq.l  #1,(%a1)
    rts

    .even
soft:                           | Interrupt
    .long   0, 0
    .byte   2, 0                | ln_Type NT_INTERRUPT
    .long   0
    .long   runs                | is_Data
    .long   soft_code           | is_Code
runs:   .long 0

    .org    0x800
done:   .long 0
before: .long 0
after:  .long 0
type:   .long 0
