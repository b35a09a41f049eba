| A bootblock that opens audio.device on channel 0 and plays three runs of
| writes, each write asking for its write message: four one-cycle writes,
| a one-cycle write and another, and a two-cycle write and a one-cycle
| one. A run's writes are queued with interrupts disabled, so all of them
| wait before the first one's first cycle begins, and only the first sets
| period and volume (ADIOF_PERVOL): each of the others is loaded as the
| one before begins its last cycle and follows it without a gap. The
| write messages go to one port and the writes' replies to another; once
| WaitIO has the run's last write back, the write messages that came are
| taken in order.
| The writes are built at 0x3400, 0x80 apart (ioa_WriteMsg at +48).
| Results at 0x3000: +0 0x600D when done, +4 D0 of OpenDevice; run r at
| +16 + 32r: the number of write messages, then their addresses.
| base 0x1558
    .include "fixture.i"
    .equ    RESULTS, 0x3000
    .equ    WRITES, 0x3400

    bootblock
    movea.l %a6,%a5             | ExecBase, while A6 names the device
    lea     wport,%a0
    bsr.w   init_port
    lea     rport,%a0
    bsr.w   init_port
    lea     name,%a0
    lea     opener,%a1
    moveq   #0,%d0
    moveq   #0,%d1
    jsr     -444(%a6)           | OpenDevice("audio.device", 0, opener, 0)
    move.l  %d0,RESULTS+4

    lea     runs,%a3            | each run: its count of writes, then their cycles
    lea     RESULTS+16,%a4
run:
    moveq   #0,%d7
    move.b  (%a3)+,%d7
    beq.s   done
    subq.w  #1,%d7
    lea     WRITES,%a2
    moveq   #0x10,%d4           | ADIOF_PERVOL for the run's first write
    jsr     -120(%a6)           | Disable: the whole chain is queued first
write:
    bsr.w   make_write
    movea.l %a2,%a1
    movea.l 20(%a1),%a6
    jsr     -30(%a6)            | BeginIO
    movea.l %a5,%a6
    moveq   #0,%d4
    lea     0x80(%a2),%a2
    dbra    %d7,write
    jsr     -126(%a6)           | Enable

    lea     -0x80(%a2),%a1
    jsr     -474(%a6)           | WaitIO(the run's last write)
    lea     4(%a4),%a2
    moveq   #0,%d5
messages:
    lea     wport,%a0
    jsr     -372(%a6)           | GetMsg
    tst.l   %d0
    beq.s   replies
    move.l  %d0,(%a2)+
    addq.l  #1,%d5
    cmpi.w  #7,%d5              | room for seven
    bne.s   messages
replies:
    move.l  %d5,(%a4)
    lea     rport,%a0
    jsr     -372(%a6)           | GetMsg: the earlier writes' replies go
    tst.l   %d0
    bne.s   replies
    lea     32(%a4),%a4
    bra.s   run
done:
    move.l  #0x600D,RESULTS
idle:
    bra.s   idle

| A MsgPort at A0 that signals this task; uses A2.
init_port:
    movea.l %a0,%a2
    moveq   #-1,%d0
    jsr     -330(%a6)           | AllocSignal(-1)
    move.b  %d0,15(%a2)         | mp_SigBit
    suba.l  %a1,%a1
    jsr     -294(%a6)           | FindTask(0)
    move.l  %d0,16(%a2)         | mp_SigTask
    move.b  #4,8(%a2)           | NT_MSGPORT
    lea     20(%a2),%a1         | mp_MsgList, empty
    move.l  %a1,8(%a1)          | lh_TailPred
    addq.l  #4,%a1
    move.l  %a1,-4(%a1)         | lh_Head
    move.b  #5,32(%a2)          | lh_Type NT_MESSAGE
    rts

| The CMD_WRITE at A2 on the opener's channel, D4 ORed into its flags, its
| cycles from (A3)+.
make_write:
    movea.l %a2,%a0
    moveq   #67,%d0
1:  clr.b   (%a0)+
    dbra    %d0,1b
    move.b  #5,8(%a2)           | NT_MESSAGE
    move.l  #rport,14(%a2)      | mn_ReplyPort
    move.w  #68,18(%a2)         | mn_Length
    move.l  opener+20,20(%a2)   | io_Device
    move.l  opener+24,24(%a2)   | io_Unit
    move.w  #3,28(%a2)          | CMD_WRITE
    move.b  %d4,%d0
    ori.b   #0x80,%d0           | ADIOF_WRITEMESSAGE
    move.b  %d0,30(%a2)
    move.w  opener+32,32(%a2)   | ioa_AllocKey
    move.l  #sample,34(%a2)
    moveq   #16,%d0
    move.l  %d0,38(%a2)         | ioa_Length
    move.w  #200,42(%a2)        | ioa_Period
    move.w  #64,44(%a2)         | ioa_Volume
    moveq   #0,%d0
    move.b  (%a3)+,%d0
    move.w  %d0,46(%a2)         | ioa_Cycles
    move.b  #5,48+8(%a2)        | ioa_WriteMsg: NT_MESSAGE
    move.l  #wport,48+14(%a2)   | its mn_ReplyPort
    move.w  #20,48+18(%a2)      | its mn_Length
    rts

runs:
    .byte   4, 1, 1, 1, 1
    .byte   2, 1, 1
    .byte   2, 2, 1
    .byte   0
    .even
opener:                         | IOAudio: for OpenDevice, the allocation map
    ioaudio_open map
wport:                          | MsgPorts, PA_SIGNAL, built by init_port
    .space  34
rport:
    .space  34
sample:
    .fill   16, 1, 0x40
map:
    .byte   1
name:
    .asciz  "audio.device"
