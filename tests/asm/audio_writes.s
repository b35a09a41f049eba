| A bootblock that opens audio.device on channel 0 and plays three samples
| with a reply port of its own: two writes sent with the device's BeginIO,
| whose replies it takes from the port in the order they come, then one
| through DoIO. Each sample is 16 bytes of one value (0x7F, -0x80, 0x40);
| the first write sets period 200 and volume 64 with ADIOF_PERVOL, the
| others keep them.
| Results at 0x3000: +0 0x600D when done, +4 D0 of OpenDevice, +8 and +12
| the replies in the order they came, +16 D0 of DoIO, +20 and +24 io_Error
| of the two sent writes, +28 ln_Type of the DoIO request afterwards.
| base 0x1558
    .include "fixture.i"
    .equ    RESULTS, 0x3000

    bootblock
    movea.l %a6,%a5             | ExecBase, while A6 names the device
    moveq   #-1,%d0
    jsr     -330(%a6)           | AllocSignal(-1)
    lea     port,%a0
    move.b  %d0,15(%a0)         | mp_SigBit
    suba.l  %a1,%a1
    jsr     -294(%a6)           | FindTask(0)
    lea     port,%a0
    move.l  %d0,16(%a0)         | mp_SigTask
    lea     20(%a0),%a1         | mp_MsgList, empty
    move.l  %a1,8(%a1)          | lh_TailPred
    addq.l  #4,%a1
    move.l  %a1,-4(%a1)         | lh_Head
    move.l  %a0,%d6
    move.l  %d6,w1+14           | mn_ReplyPort
    move.l  %d6,w2+14
    move.l  %d6,w3+14
    lea     name,%a0
    lea     w1,%a1
    moveq   #0,%d0
    moveq   #0,%d1
    jsr     -444(%a6)           | OpenDevice("audio.device", 0, w1, 0)
    move.l  %d0,RESULTS+4
    lea     w1,%a0
    lea     w2,%a1
    bsr.w   same_channel
    lea     w3,%a1
    bsr.w   same_channel

    lea     w1,%a1              | the allocation map gives way to the sample
    move.w  #3,28(%a1)          | CMD_WRITE
    move.b  #0x10,30(%a1)       | ADIOF_PERVOL
    move.l  #sample1,34(%a1)
    move.l  #16,38(%a1)
    move.w  #200,42(%a1)
    move.w  #64,44(%a1)
    move.w  #3,46(%a1)          | ioa_Cycles
    movea.l 20(%a1),%a6
    jsr     -30(%a6)            | BeginIO
    lea     w2,%a1
    movea.l 20(%a1),%a6
    jsr     -30(%a6)
    movea.l %a5,%a6

    lea     RESULTS+8,%a2
    moveq   #1,%d5
replies:
    movea.l %d6,%a0
    jsr     -384(%a6)           | WaitPort
    movea.l %d6,%a0
    jsr     -372(%a6)           | GetMsg
    move.l  %d0,(%a2)+
    dbra    %d5,replies

    lea     w3,%a1
    jsr     -456(%a6)           | DoIO: back once played
    move.l  %d0,RESULTS+16
    move.b  w1+31,%d0
    ext.w   %d0
    ext.l   %d0
    move.l  %d0,RESULTS+20
    move.b  w2+31,%d0
    ext.w   %d0
    ext.l   %d0
    move.l  %d0,RESULTS+24
    moveq   #0,%d0
    move.b  w3+8,%d0
    move.l  %d0,RESULTS+28
    move.l  #0x600D,RESULTS
idle:
    bra.s   idle

| io_Device, io_Unit and ioa_AllocKey of the request at A0 into A1.
same_channel:
    move.l  20(%a0),20(%a1)
    move.l  24(%a0),24(%a1)
    move.w  32(%a0),32(%a1)
    rts

    .even
w1:                             | IOAudio: for OpenDevice, the allocation map
    ioaudio_open map
w2:
    .long   0, 0
    .byte   5, 0
    .long   0, 0
    .word   68
    .long   0, 0
    .word   3                   | CMD_WRITE
    .byte   0, 0
    .word   0
    .long   sample2, 16
    .word   0, 0, 3             | period and volume unused, 3 cycles
    .space  20
w3:
    .long   0, 0
    .byte   5, 0
    .long   0, 0
    .word   68
    .long   0, 0
    .word   3
    .byte   0, 0
    .word   0
    .long   sample3, 16
    .word   0, 0, 2
    .space  20
port:                           | MsgPort, PA_SIGNAL
    .long   0, 0
    .byte   4, 0                | NT_MSGPORT
    .long   0
    .byte   0, 0                | mp_Flags, mp_SigBit
    .long   0                   | mp_SigTask
    .long   0, 0, 0             | mp_MsgList
    .byte   5, 0                | lh_Type NT_MESSAGE
sample1:
    .fill   16, 1, 0x7F
sample2:
    .fill   16, 1, 0x80
sample3:
    .fill   16, 1, 0x40
map:
    .byte   1
name:
    .asciz  "audio.device"
