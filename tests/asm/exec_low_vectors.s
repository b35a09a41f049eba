| exec's vectors whose jump-table slots lie below slow RAM (-636 to -720)
| and graphics' SetChipRev, each called through its library's jump table.
| Results at base + 0x800: +0 0x600D when done, +4 and +8 the two results
| of CacheControl, +12 CreateMsgPort's port, +16 CreateIORequest's request,
| +20 ObtainSemaphoreShared's result, +24 AttemptSemaphoreShared's, +28 the
| nest count then, +32 AvailMem before AllocVec, +36 AllocVec's block, +40
| AvailMem while it is held, +44 AvailMem after FreeVec, +48 SetChipRev's
| result.
| base 0x30000
    .include "fixture.i"

    movea.l 4.w,%a6
    jsr     -636(%a6)           | CacheClearU
    lea     sem,%a0
    moveq   #4,%d0
    moveq   #-1,%d1
    jsr     -642(%a6)           | CacheClearE(sem, 4, all caches)
    move.l  #0x0101,%d0
    move.l  #0xFFFF,%d1
    jsr     -648(%a6)           | CacheControl: set 0x0101
    move.l  %d0,cache0
    moveq   #0,%d0
    moveq   #0,%d1
    jsr     -648(%a6)           | CacheControl: read
    move.l  %d0,cache1

    jsr     -666(%a6)           | CreateMsgPort
    move.l  %d0,port
    movea.l %d0,%a0
    moveq   #48,%d0
    jsr     -654(%a6)           | CreateIORequest(port, 48)
    move.l  %d0,request

    lea     sem,%a0
    jsr     -558(%a6)           | InitSemaphore
    lea     sem,%a0
    jsr     -678(%a6)           | ObtainSemaphoreShared
    move.l  %d0,shared
    lea     sem,%a0
    jsr     -720(%a6)           | AttemptSemaphoreShared
    move.l  %d0,attempt
    moveq   #0,%d0
    move.w  sem+14,%d0
    move.l  %d0,nest
    lea     sem,%a0
    jsr     -570(%a6)           | ReleaseSemaphore
    lea     sem,%a0
    jsr     -570(%a6)

    moveq   #0,%d1
    jsr     -216(%a6)           | AvailMem(any)
    move.l  %d0,avail0
    moveq   #100,%d0
    move.l  #0x10000,%d1
    jsr     -684(%a6)           | AllocVec(100, MEMF_CLEAR)
    move.l  %d0,block
    moveq   #0,%d1
    jsr     -216(%a6)
    move.l  %d0,avail1
    movea.l block,%a1
    jsr     -690(%a6)           | FreeVec
    moveq   #0,%d1
    jsr     -216(%a6)
    move.l  %d0,avail2

    movea.l #GFXBASE,%a6
    moveq   #-1,%d0
    jsr     -888(%a6)           | SetChipRev(SETCHIPREV_BEST)
    move.l  %d0,chiprev
    move.l  #0x600D,done
idle:
    bra.s   idle

    .even
sem:    .space  46              | SignalSemaphore

    .org    0x800
done:   .long 0
cache0: .long 0
cache1: .long 0
port:   .long 0
request: .long 0
shared: .long 0
attempt: .long 0
nest:   .long 0
avail0: .long 0
block:  .long 0
avail1: .long 0
avail2: .long 0
chiprev: .long 0
