| The stack pointers through SuperState, UserState and Supervisor, started
| in user mode.
| Results at base + 0x800: +0 0x600D when done, +4 A7 at the start, +8
| SuperState's result, +12 A7 after it, +16 USP after it, +20 SR after it,
| +24 A7 after UserState, +28 SR after it, +32 A7 in the Supervisor
| routine, +36 USP there, +40 the SR word stacked for it, +44 the PC stacked,
| +48 A7 after its RTE.
| base 0x30000
    movea.l 4.w,%a6
    move.l  %a7,sp_start
    jsr     -150(%a6)           | SuperState
    move.l  %d0,saved_ssp
    move.l  %a7,sp_super
    move.l  %usp,%a0
    move.l  %a0,usp_super
    move.w  %sr,sr_super
    move.l  saved_ssp,%d0
    jsr     -156(%a6)           | UserState(saved_ssp)
    move.l  %a7,sp_user
    move.w  %sr,sr_user
    move.w  #0x001F,%ccr        | flags to see in the stacked SR
    lea     routine,%a5
    jsr     -30(%a6)            | Supervisor(routine)
back:
    move.l  %a7,sp_back
    move.l  #0x600D,done
idle:
    bra.s   idle

routine:
    move.l  %a7,sp_routine
    move.l  %usp,%a0
    move.l  %a0,usp_routine
    move.w  (%a7),stacked_sr
    move.l  2(%a7),stacked_pc
    rte

    .org    0x800
done:        .long 0
sp_start:    .long 0
saved_ssp:   .long 0
sp_super:    .long 0
usp_super:   .long 0
sr_super:    .word 0, 0
sp_user:     .long 0
sr_user:     .word 0, 0
sp_routine:  .long 0
usp_routine: .long 0
stacked_sr:  .word 0, 0
stacked_pc:  .long 0
sp_back:     .long 0
    .org    0x900
back_address: .long back
