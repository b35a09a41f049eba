| Keyboard bytes through CIA-A. The level-2 handler reads CIA-A's ICR and
| then its SDR, appends both to a log, and clears PORTS; the main program
| sleeps in STOP. The log at 0x2000: a word counting the bytes that follow,
| then one ICR, SDR byte pair per interrupt.
| base 0x1000
    .equ    CIAA_SDR, 0xBFEC01
    .equ    CIAA_ICR, 0xBFED01
    .equ    INTENA, 0xDFF09A
    .equ    INTREQ, 0xDFF09C
    .equ    LOG, 0x2000

start:
    move.l  #handler,0x68           | level-2 autovector
    move.w  #0x7FFF,INTENA
    move.w  #0x7FFF,INTREQ
    move.b  #0x7F,CIAA_ICR          | every CIA-A source off
    move.b  #0x88,CIAA_ICR          | serial port on
    move.w  #0xC008,INTENA          | INTEN and PORTS
sleep:
    stop    #0x2000
    bra.s   sleep

handler:
    movem.l %d0/%a0,-(%sp)
    lea     LOG,%a0
    move.w  (%a0),%d0
    move.b  CIAA_ICR,2(%a0,%d0.w)   | reading ICR acknowledges the CIA
    move.b  CIAA_SDR,3(%a0,%d0.w)
    addq.w  #2,(%a0)
    move.w  #0x0008,INTREQ
    movem.l (%sp)+,%d0/%a0
    rte
