// The emulated operating system behind the reserved range 0xF00000-0xF1FFFF:
// its native state record, the fixed addresses of the system image, and the
// routines that every library and device of it shares.
#pragma once
#include <cstdint>

struct Machine;

constexpr uint32_t HLE_BASE = 0xF00000; // first address of the reserved range
constexpr uint32_t HLE_SIZE = 0x20000;  // its length

// The 4 KB pages of the reserved range; in a library page the offset is the
// library vector offset.
enum HlePage : uint32_t {
    HLE_PAGE_EXEC = 0,
    HLE_PAGE_GRAPHICS = 1,
    HLE_PAGE_TRACKDISK = 2,
    HLE_PAGE_INPUT = 3,
    HLE_PAGE_INTUITION = 4,
    HLE_PAGE_DOS = 5,
    HLE_PAGE_LAYERS = 6,
    HLE_PAGE_AUDIO = 7,
    HLE_PAGE_STUB = 8,      // stub libraries 0-6 on pages 8-14
    HLE_PAGE_VECTORS = 15,  // exception vectors, then the internal entries
    HLE_PAGE_RESOURCE = 16, // resources and devices that refuse every call, 16-22
};

// The entry of a library vector: its page, at the vector offset.
inline uint32_t hle_vector_entry(uint32_t page, uint32_t lvo)
{
    return HLE_BASE + page * 0x1000 + lvo;
}

// Internal entries: addresses where native work starts or resumes.
enum HleEntry : uint32_t {
    HLE_BOOT_RETURN = 0xF0F400,     // the bootblock's return address
    HLE_SERVER_CHAIN = 0xF0F404,    // iv_Code marker of an interrupt with a server list
    HLE_WAIT_TOF = 0xF0F408,        // graphics WaitTOF
    HLE_CONTINUE = 0xF0F40C,        // 68000 code called by the system returns here
    HLE_VERTB_SERVER = 0xF0F410,    // graphics' vertical-blank server
    HLE_PORTS_SERVER = 0xF0F414,    // the keyboard's PORTS server
    HLE_EXTER_SERVER = 0xF0F418,    // the CIA-B EXTER server
    HLE_DOS_BOOT = 0xF0F41C,        // rt_Init of dos.library's ROMTag
    HLE_CLI_RETURN = 0xF0F420,      // return address of a CLI command
    HLE_DELAY_WAIT = 0xF0F424,      // dos Delay
    HLE_WAIT = 0xF0F428,            // exec Wait, WaitPort, WaitIO
    HLE_INPUT_HANDLER = 0xF0F42C,   // intuition's input handler
    HLE_AUDIO_INTERRUPT = 0xF0F430, // audio channel interrupts
    HLE_KEYBOARD = 0xF0F434,        // one keyboard byte
    HLE_NOP = 0xF0F438,             // returns at once
};

// Fixed addresses of the system image.
constexpr uint32_t HLE_EXEC_BASE = 0xC00276;      // ExecBase
constexpr uint32_t HLE_GFX_BASE = 0xC0228E;       // GfxBase
constexpr uint32_t HLE_TD_BASE = 0xC02A24;        // trackdisk.device
constexpr uint32_t HLE_INPUT_BASE = 0xC02E24;     // input.device
constexpr uint32_t HLE_INTUITION_BASE = 0xC032D4; // IntuitionBase
constexpr uint32_t HLE_EXPANSION_BASE = 0xC03496; // expansion.library (stub 0)
constexpr uint32_t HLE_DOS_BASE = 0xC03E5A;       // DosLibrary
constexpr uint32_t HLE_AUDIO_BASE = 0xC03924;     // audio.device
constexpr uint32_t HLE_LAYERS_BASE = 0xC03A2E;    // layers.library
constexpr uint32_t HLE_BOOT_TASK = 0xC01570;      // the Task that ThisTask names at boot
constexpr uint32_t HLE_BOOT_REQUEST = 0xC014E2;   // the bootblock's IOExtTD
constexpr uint32_t HLE_BOOT_PORT = 0xC02D00;      // its reply port
constexpr uint32_t HLE_INPUT_HANDLERS = 0xC02E70; // input.device's handler List
constexpr uint32_t HLE_INPUT_EVENTS = 0xC02F00;   // input.device's HLE_MAX_INPUT_EVENTS InputEvents
constexpr uint32_t HLE_DOS_ROMTAG = 0xC03700;     // dos.library's Resident

// ExecBase fields and the interrupt vectors inside it.
constexpr uint32_t EXEC_THIS_TASK = HLE_EXEC_BASE + 276; // ThisTask
constexpr uint32_t EXEC_IDNESTCNT = HLE_EXEC_BASE + 294; // IDNestCnt, -1 = interrupts on
constexpr uint32_t EXEC_MEMLIST = HLE_EXEC_BASE + 322;   // MemList
constexpr uint32_t EXEC_DEVICELIST = HLE_EXEC_BASE + 350; // DeviceList
constexpr uint32_t EXEC_LIBLIST = HLE_EXEC_BASE + 378;   // LibList
constexpr uint32_t EXEC_INTVECTS = HLE_EXEC_BASE + 84;   // IntVects[16], 12 bytes each

// Units DF0-DF3 of trackdisk.device.
extern const uint32_t hle_td_units[4];

// What an HleFrame continues when the 68000 code it called returns.
enum HleFrameKind : int32_t {
    HLE_FRAME_INTERRUPT = 0, // end of an interrupt
    HLE_FRAME_SERVER = 1,    // an interrupt server chain
    HLE_FRAME_SOFTINT = 2,   // the software interrupt queue
    HLE_FRAME_INPUT = 3,     // the input handler chain
    HLE_FRAME_LIBOPEN = 4,   // a library's init or Open routine
    HLE_FRAME_PUTCHAR = 7,   // RawDoFmt's character routine
};

// One continuation: native work waiting for 68000 code to return. Saved in
// state files, so it names emulated addresses only.
struct HleFrame {
    int32_t kind;     // an HleFrameKind
    int32_t stage;    // interrupt level 1-6, or the step of a library open
    int32_t bit;      // INTREQ bit number of the interrupt
    uint32_t node;    // emulated address of the server, handler or library
    uint32_t save[6]; // interrupts: D0 D1 A0 A1 A5 A6 of the interrupted code
};

// The sizes of HleState's arrays; the state code checks a loaded state's
// counts against the same constants.
constexpr int HLE_MAX_FRAMES = 8;        // continuations outstanding at most
constexpr int HLE_MAX_SOFTINTS = 16;     // software interrupts queued at most
constexpr int HLE_MAX_STUBS = 7;         // stub libraries, on pages 8-14
constexpr int HLE_MAX_INPUT_EVENTS = 16; // input.device's InputEvents
constexpr int DOS_MAX_HANDLES = 16;      // dos file slots; slot 0 is the console
constexpr int DOS_MAX_ASSIGNS = 8;       // dos assign slots
constexpr int DOS_MAX_VOLUMES = 8;       // dos volume slots

// One open dos file (slot 0 is the console).
struct DosHandleSlot {
    uint8_t used;        // 1 while the slot holds an open file
    uint8_t kind;        // 0-3 a file on DF0-DF3, 254 NIL:, 255 the console
    uint8_t reserved[2]; // padding, always 0
    uint32_t header;     // the file's header block
    uint32_t size;       // its size in bytes at open time
    uint32_t pos;        // the read position in bytes
    uint32_t fh;         // BPTR of its FileHandle in emulated memory
};

// One dos assign. It belongs to a volume, not to a drive: a game that swaps
// another disk into the boot drive must not find the assign's block there.
struct DosAssignSlot {
    char name[8];        // the assign without its colon, NUL-terminated
    int8_t volume;       // slot in volumes of the volume holding the directory
    uint8_t reserved[3]; // unnamed bytes, always 0
    uint32_t block;      // the directory's header block
};

// One volume seen since boot.
struct DosVolumeSlot {
    char name[32];       // the volume name as the disk stores it
    uint32_t node;       // address of its DosList node
};

// One overlaid program that keeps its file open.
struct OverlayRecord {
    uint32_t seglist;         // segment list BPTR; 0 = free record
    uint32_t overlay_table;   // address of the overlay table
    uint32_t overlay_size;    // its size in bytes
    uint32_t hunk_table;      // address of the hunk table
    uint32_t hunk_table_size; // its size in bytes
    uint32_t fh;              // BPTR of the still-open FileHandle
};

// One Paula channel as audio.device manages it.
struct AudioDeviceChannel {
    uint32_t queue[8];   // the channel's CMD_WRITE requests, playing first
    uint8_t queued;      // entries in queue
    uint8_t allocated;   // 1 while allocated
    uint8_t preloaded;   // the next write is already in Paula's registers
    uint8_t finishing;   // the playing write ends with its current cycle
    int8_t precedence;   // ln_Pri of the allocating request
    uint8_t reserved;    // padding, always 0
    uint16_t key;        // the allocation key
    uint32_t cycle_count; // channel interrupts since the playing write started
};

// The hle section of the machine: the native state of the emulated system.
struct HleState {
    uint32_t change_count[4];          // disk change count per drive
    HleFrame frames[HLE_MAX_FRAMES];   // the continuation stack
    int32_t frame_depth;               // frames in use
    uint32_t tof_frame;                // frame number that WaitTOF waits for
    uint32_t wait_mask;                // signals of the pending Wait
    uint32_t wait_port;                // MsgPort of the pending WaitPort, or 0
    uint32_t wait_request;             // IORequest of the pending WaitIO, or 0
    uint32_t soft_queue[HLE_MAX_SOFTINTS]; // caused software interrupts, oldest first
    int32_t soft_count;                // entries in soft_queue
    uint8_t td_motor;                  // trackdisk motor state
    uint8_t reserved0[3];              // padding, always 0
    uint32_t calls[8][256];            // calls per library page 0-7 and vector slot; survive resets
    uint32_t stub_bases[HLE_MAX_STUBS]; // bases of the stub libraries on pages 8-14
    int32_t stub_count;                // stub libraries made

    // input.device
    int32_t input_active;              // 1 once input.device produces events
    int32_t input_queued;              // events in slots 0 to input_queued - 1
    int32_t input_handed;              // of them, given to the running handler chain
    uint16_t input_qualifier;          // IEQUALIFIER bits of the qualifier keys
    uint8_t input_last_x;              // horizontal mouse counter seen last
    uint8_t input_last_y;              // vertical mouse counter seen last
    uint8_t input_last_left;           // left button seen last
    uint8_t input_last_right;          // right button seen last
    uint8_t reserved1[2];              // padding, always 0

    // intuition.library
    uint32_t ticks_message;            // outstanding INTUITICKS IntuiMessage, or 0

    // dos.library
    uint8_t dos_up;                    // 1 once the DOS boot has run
    uint8_t endcli;                    // 1 once ENDCLI has been met
    uint8_t cli_window;                // the Initial CLI's window counts as open
    int8_t script_drive;               // drive of S:Startup-Sequence
    uint32_t script_block;             // its header block
    uint32_t script_pos;               // byte offset of its next line
    DosHandleSlot handles[DOS_MAX_HANDLES]; // open files; slot 0 is the console
    DosAssignSlot assigns[DOS_MAX_ASSIGNS]; // the assigns
    int32_t assign_count;              // assigns in use
    char volume_names[4][32];          // volume name in DF0-DF3, empty for none
    DosVolumeSlot volumes[DOS_MAX_VOLUMES]; // every volume seen since boot
    int32_t volume_count;              // volumes in use
    OverlayRecord overlays[4];         // overlaid programs loaded
    uint32_t cli_process;              // the Initial CLI's Process
    uint32_t cli_struct;               // its CommandLineInterface
    uint32_t cli_seglist;              // segment list BPTR of the running command
    uint32_t cli_stack;                // the running command's stack
    uint32_t cli_stack_size;           // its size in bytes
    uint32_t cli_args;                 // the running command's argument text
    uint32_t cli_args_size;            // its size in bytes
    uint32_t cli_in;                   // BPTR of its NIL: input handle, or 0
    uint32_t cli_out;                  // BPTR of its NIL: output handle, or 0
    uint32_t handler_ports[4];         // handler MsgPort of DF0-DF3
    uint32_t delay_until;              // frame count at which a running Delay ends
    uint64_t clock_base;               // dos clock at boot, ticks since 1 January 1978
    uint32_t clock_frame;              // frame_count at boot

    // audio.device
    AudioDeviceChannel audio_channels[4]; // Paula channels 0-3
    uint16_t audio_key_seq;            // the last allocation key handed out
    uint8_t reserved2[2];              // padding, always 0
};

// Dispatcher: called by the frame loop whenever the PC lies in the reserved
// range. Returns 1 when the call waits (the CPU idles to the end of the scan
// line), 0 to go on at the possibly changed PC.
int hle_dispatch(Machine& m);
// Pushes the continuation and calls the 68000 routine at target with
// HLE_CONTINUE as its return address; 0 when the frame stack is full.
int hle_call(Machine& m, const HleFrame& frame, uint32_t target);
// Ends an interrupt: hands waiting input events to the handler chain, or
// restores the interrupted registers and returns from the exception.
void hle_end(Machine& m, const HleFrame& frame);
// Runs the next queued software interrupt, or ends the interrupt.
void hle_next_soft(Machine& m, const HleFrame& frame);

// Memory as the CPU sees it: writes to custom registers act on the chips.
uint32_t hle_r32(Machine& m, uint32_t address);
uint16_t hle_r16(Machine& m, uint32_t address);
int32_t hle_r16s(Machine& m, uint32_t address); // the word as a signed number
uint8_t hle_r8(Machine& m, uint32_t address);
void hle_w32(Machine& m, uint32_t address, uint32_t value);
void hle_w16(Machine& m, uint32_t address, uint16_t value);
void hle_w8(Machine& m, uint32_t address, uint8_t value);

// Strings: 0 when the emulated string equals text exactly, else 1.
int hle_strcmp(Machine& m, uint32_t address, const char* text);
// Writes text and its NUL at address; returns address.
uint32_t hle_string(Machine& m, uint32_t address, const char* text);
// Copies at most 63 characters of an emulated string, always NUL-terminated.
void hle_name(Machine& m, uint32_t address, char out[64]);

// exec lists in emulated memory. A guest list that loops back on itself
// would keep a walk going for ever; no list of a running system comes near
// LIST_WALK_LIMIT nodes.
constexpr int LIST_WALK_LIMIT = 0x10000;
void hle_new_list(Machine& m, uint32_t list, uint8_t type);
void hle_add_tail(Machine& m, uint32_t list, uint32_t node);
void hle_remove(Machine& m, uint32_t node);
uint32_t hle_rem_head(Machine& m, uint32_t list);
void hle_enqueue(Machine& m, uint32_t list, uint32_t node);
// Queues a message on a port and signals its task or causes its software
// interrupt, as mp_Flags asks.
void hle_put_msg(Machine& m, uint32_t port, uint32_t message);
// Writes JMP slots at base - 6, base - 12, ... within negsize bytes, each
// into the page at its own vector offset.
void hle_jump_table(Machine& m, uint32_t base, uint32_t negsize, uint32_t page);

// exec memory (MemHeaders on ExecBase's MemList).
constexpr uint32_t MEMF_PUBLIC = 0x1;
constexpr uint32_t MEMF_CHIP = 0x2;
constexpr uint32_t MEMF_FAST = 0x4;
constexpr uint32_t MEMF_CLEAR = 0x10000;
constexpr uint32_t MEMF_LARGEST = 0x20000;
// A block of size bytes anywhere (location 0) or at location; 0 when none.
uint32_t hle_alloc(Machine& m, uint32_t size, uint32_t requirements, uint32_t location);
void hle_free(Machine& m, uint32_t address, uint32_t size);
uint32_t hle_avail(Machine& m, uint32_t requirements);
// The slow and chip MemHeaders of the system image, on MemList.
void hle_mem_init(Machine& m);

// exec: waits, ports and I/O. IORequest bit IOF_QUICK of io_Flags.
constexpr uint8_t IOF_QUICK = 1;
// A message back to its sender: onto mn_ReplyPort, or freed when it has none.
void hle_reply_msg(Machine& m, uint32_t message);
// Cause: queues a software interrupt (once until it runs) and requests SOFTINT.
void hle_cause(Machine& m, uint32_t interrupt);
// AllocSignal: the bit number (any free one for a negative number), or -1.
int32_t hle_exec_alloc_signal(Machine& m, int32_t number);
void hle_exec_free_signal(Machine& m, uint32_t number);
// lib_OpenCnt of the library or device at base, moved by delta (16 bits).
void hle_open_count_add(Machine& m, uint32_t base, int delta);

// Device entry points that exec's I/O reaches besides trackdisk's. An input
// request is always finished in the call; an audio request is finished (1)
// or kept by the device (0).
void hle_input_io(Machine& m, uint32_t request);
int hle_audio_io(Machine& m, uint32_t request);
// OpenDevice of audio.device: the io_Error it leaves.
int32_t hle_audio_open(Machine& m, uint32_t request);
void hle_audio_abort(Machine& m, uint32_t request);
// CloseDevice of audio.device: the request's channels are freed and the
// device's open count goes down again.
void hle_audio_close(Machine& m, uint32_t request);
// input.device starts producing events, from the ports' current state.
void hle_input_activate(Machine& m);
// Appends an InputEvent (IECLASS_RAWKEY 1, IECLASS_RAWMOUSE 2) to the queue
// that the handler chain gets next; dropped when 16 are queued.
void hle_input_event(Machine& m, uint8_t ie_class, uint16_t code, int32_t x, int32_t y);

// The system image, built in cleared RAM at every boot.
void hle_build(Machine& m);

// Carries out one trackdisk request; results only in io_Error and io_Actual.
void hle_td_io(Machine& m, uint32_t request);
// Refreshes dos's volumes after a disk change.
void hle_dos_mount(Machine& m);

// Native work reached through internal entries and continuations.
void boot_return(Machine& m);
void hle_dos_boot(Machine& m);
void hle_dos_cli_return(Machine& m);
// The dos clock as seconds and microseconds since 1 January 1978.
void hle_dos_time(Machine& m, uint32_t& seconds, uint32_t& micros);
void hle_gfx_vblank(Machine& m);
void hle_input_vblank(Machine& m);
void hle_int_vblank(Machine& m);
void hle_input_key(Machine& m, uint8_t serial_data);
void hle_int_input(Machine& m);
void hle_audio_interrupt(Machine& m, int channel);
bool hle_input_pending(Machine& m);
void hle_input_take(Machine& m);
void hle_exec_lib_continue(Machine& m, const HleFrame& frame);
void hle_exec_fmt_continue(Machine& m, const HleFrame& frame);
int32_t hle_exec_io_done(Machine& m, uint32_t request);

// The pieces of the system image that the libraries build themselves.
void hle_gfx_init_view(Machine& m, uint32_t view);
void hle_layers_build(Machine& m);
void hle_audio_build(Machine& m);
void hle_int_build(Machine& m);
void hle_dos_build(Machine& m);
