| What the 68000 fixtures share: the custom chips' base, the libraries'
| fixed bases, and the frame of a bootblock for the test game's Disk 1
| (linked at 0x1558, where the boot reads it in):
|
|     .include "fixture.i"
|     bootblock
|     ...                         | the code, from the label entry
|     disk1_mark                  | when the test game must know the disk

    .equ    CUSTOM, 0xDFF000    | the custom chip registers
    .equ    EXECBASE, 0xC00276  | ExecBase
    .equ    GFXBASE, 0xC0228E   | GfxBase
    .equ    DOSBASE, 0xC03E5A   | DOSBase, there even before DOS has booted

| The bootblock's header: "DOS", flags 0, the checksum, the root block.
    .macro  bootblock
    .ascii  "DOS"
    .byte   0
    .long   0                   | checksum: not checked without a ROM
    .long   880                 | root block
entry:
    .endm

| The bootblock's last long word: the test game's mark for Disk 1.
    .macro  disk1_mark
    .org    1020
    .ascii  "TST1"              | where the test game looks for Disk 1
    .endm

| An IOAudio of 68 bytes for OpenDevice("audio.device"): a new allocation
| key, one channel from the allocation map at MAP (ioa_Data), length 1.
    .macro  ioaudio_open map
    .long   0, 0
    .byte   5, 0                | NT_MESSAGE, precedence 0
    .long   0, 0                | ln_Name, mn_ReplyPort
    .word   68                  | mn_Length
    .long   0, 0                | io_Device, io_Unit
    .word   0                   | io_Command
    .byte   0, 0                | io_Flags, io_Error
    .word   0                   | ioa_AllocKey: a new one
    .long   \map, 1             | ioa_Data, ioa_Length
    .space  26
    .endm

| From the bootblock's entry, with its boot request in A1: a copy of that
| request at 0x40000, opened on trackdisk's unit 1 (DF1); the name of the
| device is the label tdname, which the bootblock holds.
    .macro  df1_open
    lea     0x40000,%a2         | the copy of the boot request
    moveq   #13,%d0             | 14 longs: an IOExtTD
1:
    move.l  (%a1)+,(%a2)+
    dbra    %d0,1b
    lea     tdname(%pc),%a0
    moveq   #1,%d0              | unit 1: DF1
    lea     0x40000,%a1
    moveq   #0,%d1
    jsr     -444(%a6)           | OpenDevice
    .endm

| Writes the bootblock's first 512 bytes to the start of the disk in DF1,
| through the request that df1_open made (CMD_WRITE by DoIO).
    .macro  df1_write_bootblock
    lea     0x40000,%a1
    move.w  #3,28(%a1)          | io_Command CMD_WRITE
    move.l  #512,36(%a1)        | io_Length
    move.l  #0x1558,40(%a1)     | io_Data: this bootblock
    clr.l   44(%a1)             | io_Offset
    jsr     -456(%a6)           | DoIO
    .endm
