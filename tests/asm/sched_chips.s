| A bootblock for the scheduler's equivalence runs that keeps every chip
| busy while the CPU watches them: two audio channels whose period, volume
| and enable the copper changes, CIA-A's timer A underflowing a few times a
| line into the PORTS interrupt, one bitplane that the copper turns off and
| on again, a copper list with masked waits, a wait past the end of a line
| and a SKIP; the CPU reads the beam, INTREQR and the timer, acknowledges
| the audio interrupts itself and rewrites the sample, the bitplane and a
| copper MOVE's value as they are read.
| base 0x1558
    .set    PLANE, 0x20000
    .set    LOG, 0x30000
    .ascii  "DOS"
    .byte   0
    .long   0
    .long   880
entry:
    lea     0xDFF000,%a4
    lea     0xBFE001,%a5        | CIA-A
    move.l  #sample,0xA0(%a4)   | AUD0LC
    move.w  #8,0xA4(%a4)        | AUD0LEN
    move.w  #120,0xA6(%a4)      | AUD0PER
    move.w  #40,0xA8(%a4)       | AUD0VOL
    move.l  #sample,0xB0(%a4)   | AUD1LC
    move.w  #4,0xB4(%a4)        | AUD1LEN
    move.w  #150,0xB6(%a4)      | AUD1PER
    move.w  #64,0xB8(%a4)       | AUD1VOL
    move.b  #0x45,0x400(%a5)    | TALO
    move.b  #0x03,0x500(%a5)    | TAHI: 837 E-clock ticks
    move.b  #0x11,0xE00(%a5)    | CRA: LOAD, START, continuous
    move.b  #0x81,0xD00(%a5)    | ICR: timer A interrupts
    move.w  #0x8090,0x9A(%a4)   | INTENA: COPER and AUD0 interrupts, entered on time
    move.l  #copper,0x80(%a4)   | COP1LC
    move.w  %d0,0x88(%a4)       | COPJMP1
    move.w  #0x8383,0x96(%a4)   | DMACON: SET, DMAEN, BPLEN, COPEN, AUD0EN, AUD1EN
    lea     PLANE,%a2
    lea     LOG,%a3
loop:
    move.w  0x1E(%a4),%d2       | INTREQR
    move.w  %d2,(%a3)+          | what the CPU saw, in a ring
    move.b  0x400(%a5),(%a3)+   | TALO
    move.b  %d5,(%a3)+
    cmpa.l  #LOG+0x1000,%a3
    bne.s   1f
    lea     LOG,%a3
1:  and.w   #0x0190,%d2         | AUD0, AUD1, COPER
    beq.s   2f
    move.w  %d2,0x9C(%a4)       | those the system has not served yet
    addq.l  #1,%d3
2:  move.w  6(%a4),%d1          | VHPOSR
    add.b   %d1,%d5
    addq.b  #3,sample+3         | the sample changes under the DMA
    move.w  %d1,colour+2        | and so does the copper's COLOR00 value
    move.w  %d5,(%a2)+          | and the plane's data
    cmpa.l  #PLANE+0x2800,%a2
    bne.s   loop
    lea     PLANE,%a2
    bra.s   loop

    .even
sample:
    .byte   0, 60, 110, 127, 100, 40, -30, -90, -127, -80, -20, 10, 50, 90, 120, 20
copper:
    .word   0x00E0, PLANE >> 16, 0x00E2, PLANE & 0xFFFF
    .word   0x008E, 0x2C81, 0x0090, 0x2CC1 | DIWSTRT, DIWSTOP
    .word   0x0092, 0x0038, 0x0094, 0x00D0 | DDFSTRT, DDFSTOP
    .word   0x0100, 0x1200      | BPLCON0: one plane
    .word   0x0182, 0x0FFF      | COLOR01
    .word   0x3007, 0xFFFE      | line 0x30
    .word   0x009C, 0x8010      | INTREQ: COPER, which the CPU looks for
    .word   0x00B6, 200         | AUD1PER
    .word   0x0096, 0x0002      | AUD1EN off
    .word   0x5021, 0xFFFE      | line 0x50, colour clock 0x20
    .word   0x009C, 0x8010      | COPER
    .word   0x0096, 0x8002      | AUD1EN on: the channel starts again
    .word   0x00A8, 20          | AUD0VOL
colour:
    .word   0x0180, 0x0000      | COLOR00, its value written by the CPU
    .word   0x6039, 0xFFFE      | line 0x60, colour clock 0x38: the fetch start
    .word   0x0096, 0x0100      | BPLEN off
    .word   0x6101, 0x80FE      | only the line's top bit compared: over at once
    .word   0x0096, 0x8100      | BPLEN on
    .word   0x7031, 0xFFFF      | SKIP past line 0x70, colour clock 0x30
    .word   0x009C, 0x8010      | COPER
    .word   0xA0E3, 0xFFFE      | past 0xE1: over when line 0xA1 begins
    .word   0x009C, 0x8010      | COPER
    .word   0x00B6, 150         | AUD1PER
    .word   0x00A6, 300         | AUD0PER
    .word   0xFFFF, 0xFFFE      | to the end of the frame
    .org    1020
    .ascii  "TST1"              | where the test game looks for Disk 1
