| trackdisk.device through exec: a reply port made with AllocSignal and
| AddPort, a request opened on DF0, sent with SendIO and waited for with
| WaitIO, then the same read again with DoIO.
| Results at base + 0x800: +0 0x600D when done, +4 OpenDevice's result, +8
| CheckIO after SendIO, +12 WaitIO's result, +16 GetMsg after WaitIO, +20
| DoIO's result, +24 the request, +28 ln_Type after DoIO, +32 GetMsg after
| DoIO.
| base 0x30000
    movea.l 4.w,%a6
    moveq   #-1,%d0
    jsr     -330(%a6)           | AllocSignal(-1)
    move.b  %d0,port+15         | mp_SigBit
    suba.l  %a1,%a1
    jsr     -294(%a6)           | FindTask(0)
    move.l  %d0,port+16         | mp_SigTask
    lea     port,%a1
    jsr     -354(%a6)           | AddPort(port)
    lea     tdname,%a0
    moveq   #0,%d0
    lea     request,%a1
    moveq   #0,%d1
    jsr     -444(%a6)           | OpenDevice("trackdisk.device", 0, request, 0)
    move.l  %d0,opened
    lea     request,%a1
    move.l  %a1,request_address
    move.w  #2,28(%a1)          | io_Command CMD_READ
    move.l  #1024,36(%a1)       | io_Length
    move.l  #0x40000,40(%a1)    | io_Data
    move.l  #0x1600,44(%a1)     | io_Offset
    jsr     -462(%a6)           | SendIO
    lea     request,%a1
    jsr     -468(%a6)           | CheckIO
    move.l  %d0,checked
    lea     request,%a1
    jsr     -474(%a6)           | WaitIO
    move.l  %d0,waited
    lea     port,%a0
    jsr     -372(%a6)           | GetMsg
    move.l  %d0,left1
    lea     request,%a1
    move.l  #0x42000,40(%a1)
    jsr     -456(%a6)           | DoIO
    move.l  %d0,doio
    moveq   #0,%d0
    move.b  request+8,%d0
    move.l  %d0,type
    lea     port,%a0
    jsr     -372(%a6)           | GetMsg
    move.l  %d0,left2
    move.l  #0x600D,done
idle:
    bra.s   idle

    .even
port:                           | MsgPort, 34 bytes
    .long   0, 0
    .byte   0, 0
    .long   0
    .space  20
request:                        | IOExtTD, 56 bytes
    .long   0, 0
    .byte   5, 0                | ln_Type NT_MESSAGE
    .long   0
    .long   port                | mn_ReplyPort
    .word   56                  | mn_Length
    .space  36
tdname:
    .asciz  "trackdisk.device"

    .org    0x800
done:    .long 0
opened:  .long 0
checked: .long 0
waited:  .long 0
left1:   .long 0
doio:    .long 0
request_address: .long 0
type:    .long 0
left2:   .long 0
