| A bootblock that opens input.device and adds two input handlers with
| IND_ADDHANDLER, then idles. The first (priority 20) copies every event of
| the list it gets to a log and passes the list on, but eats a list that
| holds the Escape key; the second (priority 10) counts the events it gets.
| Results at 0x3000: +0 0x600D once both handlers are in, +4 D0 of
| OpenDevice, +8 the D0s of both DoIOs ORed, +16 events the second handler
| saw, +20 log bytes used, then from +24 the log: ie_Class, ie_SubClass,
| ie_Code, ie_Qualifier, ie_X and ie_Y of each event (10 bytes).
| base 0x1558
    .include "fixture.i"
    .equ    RESULTS, 0x3000
    .equ    LOG, RESULTS+24

    bootblock
    lea     name,%a0
    lea     request,%a1
    moveq   #0,%d0
    moveq   #0,%d1
    jsr     -444(%a6)           | OpenDevice("input.device", 0, request, 0)
    move.l  %d0,RESULTS+4
    lea     request,%a1
    move.w  #9,28(%a1)          | IND_ADDHANDLER
    move.l  #second,40(%a1)     | io_Data
    jsr     -456(%a6)           | DoIO
    move.l  %d0,%d7
    lea     request,%a1
    move.l  #first,40(%a1)
    jsr     -456(%a6)
    or.l    %d0,%d7
    move.l  %d7,RESULTS+8
    move.l  #0x600D,RESULTS
idle:
    bra.s   idle

| Handlers: A0 the event list, A1 is_Data; the list for the next in D0.
first_code:
    move.l  %a2,-(%sp)
    move.l  %a0,%d0
1:  move.l  %a0,%d1
    beq.s   3f
    cmp.w   #0x45,6(%a0)
    bne.s   2f
    moveq   #0,%d0              | Escape: the list goes no further
2:  lea     LOG,%a2
    adda.l  RESULTS+20,%a2
    move.l  4(%a0),(%a2)+
    move.l  8(%a0),(%a2)+
    move.w  12(%a0),(%a2)+
    addi.l  #10,RESULTS+20
    movea.l (%a0),%a0
    bra.s   1b
3:  movea.l (%sp)+,%a2
    rts

second_code:
    move.l  %a0,%d0
1:  move.l  %a0,%d1
    beq.s   2f
    addq.l  #1,RESULTS+16
    movea.l (%a0),%a0
    bra.s   1b
2:  rts

    .even
first:                          | Interrupt
    .long   0, 0
    .byte   2, 20               | NT_INTERRUPT, priority 20
    .long   0, 0                | ln_Name, is_Data
    .long   first_code          | is_Code
second:
    .long   0, 0
    .byte   2, 10
    .long   0, 0
    .long   second_code
request:                        | IOStdReq
    .space  48
name:
    .asciz  "input.device"
