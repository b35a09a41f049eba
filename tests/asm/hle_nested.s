| Nested interrupts through the operating system. The main program runs in
| user mode with a pattern in every register. A 68000 vertical-blank server
| (at +0x200) requests AUD0 while it runs; the audio handler (at +0x300)
| interrupts it. Each must resume with its own registers and flags.
| Results: the log at 0x3000 (S server start, H handler, E server end with
| its registers intact, X server saw other registers) and the word at 0x2F00
| (0x600D: the main program's registers survived; 0x0BAD: they did not).
| base 0x1000
    .include "fixture.i"
    .equ RESULT, 0x2F00
    .equ DONE, 0x2F02
    .equ LOGP, 0x2F04
main:
    move.l  #0x3000,LOGP
    move.l  #0xD0D0D0D0,%d0
    move.l  #0xD1D1D1D1,%d1
    move.l  #0xD2D2D2D2,%d2
    move.l  #0xD3D3D3D3,%d3
    move.l  #0xD4D4D4D4,%d4
    move.l  #0xD5D5D5D5,%d5
    move.l  #0xD6D6D6D6,%d6
    move.l  #0xD7D7D7D7,%d7
    movea.l #0xA0A0A0A0,%a0
    movea.l #0xA1A1A1A1,%a1
    movea.l #0xA2A2A2A2,%a2
    movea.l #0xA3A3A3A3,%a3
    movea.l #0xA4A4A4A4,%a4
    movea.l #0xA5A5A5A5,%a5
    movea.l #0xA6A6A6A6,%a6
    move.w  #0xC0A0,0xDFF09A        | INTENA: INTEN, VERTB, AUD0
loop:
    cmp.l   #0xD0D0D0D0,%d0
    bne     fail
    cmp.l   #0xD1D1D1D1,%d1
    bne     fail
    cmp.l   #0xD2D2D2D2,%d2
    bne     fail
    cmp.l   #0xD3D3D3D3,%d3
    bne     fail
    cmp.l   #0xD4D4D4D4,%d4
    bne     fail
    cmp.l   #0xD5D5D5D5,%d5
    bne     fail
    cmp.l   #0xD6D6D6D6,%d6
    bne     fail
    cmp.l   #0xD7D7D7D7,%d7
    bne     fail
    cmpa.l  #0xA0A0A0A0,%a0
    bne     fail
    cmpa.l  #0xA1A1A1A1,%a1
    bne     fail
    cmpa.l  #0xA2A2A2A2,%a2
    bne     fail
    cmpa.l  #0xA3A3A3A3,%a3
    bne     fail
    cmpa.l  #0xA4A4A4A4,%a4
    bne     fail
    cmpa.l  #0xA5A5A5A5,%a5
    bne     fail
    cmpa.l  #0xA6A6A6A6,%a6
    bne     fail
    cmpa.l  #0x7000,%sp
    bne     fail
    tst.w   DONE
    beq     loop
    move.w  #0x00A0,0xDFF09A        | no more interrupts
    move.w  #0x600D,RESULT
hang:
    bra.s   hang
fail:
    move.w  #0x0BAD,RESULT
    bra.s   hang

    .org    0x200
server:
    movea.l LOGP,%a5
    move.b  #'S',(%a5)+
    move.l  %a5,LOGP
    move.l  #0x5E5E5E5E,%d0
    movea.l #0x5E5E0001,%a0
    move.w  #0x8080,0xDFF09C        | request AUD0: its handler nests here
    nop
    nop
    cmp.l   #0x5E5E5E5E,%d0
    bne.s   server_bad
    cmpa.l  #0x5E5E0001,%a0
    bne.s   server_bad
    cmpa.l  #0x4444,%a1             | is_Data
    bne.s   server_bad
    cmpa.l  #EXECBASE,%a6
    bne.s   server_bad
    moveq   #'E',%d1
    bra.s   server_log
server_bad:
    moveq   #'X',%d1
server_log:
    movea.l LOGP,%a5
    move.b  %d1,(%a5)+
    move.l  %a5,LOGP
    move.w  #1,DONE
    moveq   #0,%d0                  | Z set: pass the interrupt on
    rts

    .org    0x300
handler:
    movea.l LOGP,%a5
    move.b  #'H',(%a5)+
    cmpa.l  #0x7777,%a1             | iv_Data
    beq.s   handler_data
    move.b  #'?',(%a5)+
handler_data:
    move.l  %a5,LOGP
    move.w  #0x0080,0xDFF09C        | acknowledge AUD0
    moveq   #-1,%d0
    moveq   #-1,%d1
    movea.l %d0,%a0
    movea.l %d0,%a1
    rts
