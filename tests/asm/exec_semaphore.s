| A named semaphore: AddSemaphore, FindSemaphore, nested obtains and
| releases by the one task.
| Results at base + 0x800: +0 0x600D when done, +4 FindSemaphore's result,
| +8 the nest count after two obtains, +12 the owner after one release,
| +16 the owner after the second, +20 AttemptSemaphore's result.
| base 0x30000
    movea.l 4.w,%a6
    lea     sem,%a1
    jsr     -600(%a6)           | AddSemaphore(sem)
    lea     name,%a1
    jsr     -594(%a6)           | FindSemaphore("exec.test")
    move.l  %d0,found
    lea     sem,%a0
    jsr     -564(%a6)           | ObtainSemaphore
    lea     sem,%a0
    jsr     -564(%a6)           | ObtainSemaphore, nested
    moveq   #0,%d0
    move.w  sem+14,%d0
    move.l  %d0,nest
    lea     sem,%a0
    jsr     -570(%a6)           | ReleaseSemaphore
    move.l  sem+40,owner1
    lea     sem,%a0
    jsr     -570(%a6)           | ReleaseSemaphore
    move.l  sem+40,owner0
    lea     sem,%a0
    jsr     -576(%a6)           | AttemptSemaphore
    move.l  %d0,attempt
    lea     sem,%a0
    jsr     -570(%a6)
    move.l  #0x600D,done
idle:
    bra.s   idle

    .even
sem:                            | SignalSemaphore, 46 bytes
    .long   0, 0
    .byte   0, 5                | ln_Type, ln_Pri
    .long   name                | ln_Name
    .space  32
name:
    .asciz  "exec.test"

    .org    0x800
done:   .long 0
found:  .long 0
nest:   .long 0
owner1: .long 0
owner0: .long 0
attempt: .long 0
