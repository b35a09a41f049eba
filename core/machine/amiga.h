// The emulated Amiga: the Machine record and the entry points the host calls.
#pragma once
#include <cstdint>

#include "core/machine/blitter.h"
#include "core/machine/cia.h"
#include "core/machine/copper.h"
#include "core/machine/denise.h"
#include "core/machine/disk.h"
#include "core/machine/log_keys.h"
#include "core/machine/paula.h"
#include "core/os/hle.h"

constexpr uint32_t CHIP_SIZE = 0x80000;   // 512 KB of chip RAM
constexpr uint32_t SLOW_SIZE = 0x80000;   // 512 KB of slow RAM at 0xC00000
constexpr uint32_t SLOW_BASE = 0xC00000;  // first address of slow RAM
constexpr uint64_t LINE_CYCLES = 454;     // CPU cycles of a PAL scan line: 227 colour clocks of 2
constexpr uint32_t ADF_SIZE = 901120;     // bytes of an 880 KB floppy image
constexpr int FRAME_WIDTH = 670;          // frame buffer pixels per row
constexpr int FRAME_HEIGHT = 576;         // frame buffer rows
constexpr int MAX_ROLES = 8;              // disk role slots in the machine
constexpr int MAX_HACKS = 16;             // hacks the machine holds values for
constexpr int KEY_RING = 64;              // entries of the raw key ring
constexpr uint32_t LOG_KEYS = 128;        // keys amiga_log_once remembers
// Lines of one LogKind shown in an emulated second: more than the 160
// tracks of a whole disk, so that a loader reading the disk a track at a
// time shows every read even when it reads the whole disk in one second
// (reads take no emulated time); one reading it a sector at a time in one
// second can pass the limit.
constexpr uint32_t LOG_KIND_LINES = 200;
constexpr uint32_t LOG_SECOND_FRAMES = 50; // frames of that second (PAL: 49.92 a second)
constexpr int LOAD_LOG_SIZE = 4096;       // entries of the load log

// Receives one finished line of text, without a line end.
using LogFn = void (*)(const char* line);

// The 68000 register file; the core is loaded from it before each run.
struct CpuState {
    uint32_t d[8];     // D0-D7
    uint32_t a[8];     // A0-A7; A7 is the active stack pointer
    uint32_t other_sp; // the inactive stack pointer (USP while S is set, else SSP)
    uint16_t sr;       // SR with only the trace, supervisor and mask bits (mask 0xA700)
    uint8_t x, n, z, v, c; // condition flags as 0 or 1
    uint32_t pc;       // program counter
    uint8_t stopped;   // 1 after STOP until an interrupt is taken
    uint8_t ipl_seen;  // interrupt level found at the previous check
};

// One disk role's image, borrowed from the host's role slot.
struct DiskImage {
    uint8_t* data;     // the 901,120-byte image, or none
    uint8_t* writable; // the same pointer for the writable save disk, else none
    uint8_t dirty;     // set by emulated writes, cleared by the host's flush
};

// One recorded disk read.
struct LoadLogEntry {
    uint8_t drive;    // DF0-DF3
    uint32_t offset;  // byte offset in the ADF image
    uint32_t length;  // bytes read
    uint32_t address; // emulated RAM destination
};

// The whole emulated computer. Fields marked "section" are saved in state
// files in this order and cleared by a reset; the others are never saved.
struct Machine {
    uint8_t chip[CHIP_SIZE];   // section: chip RAM, Amiga byte order
    uint8_t slow[SLOW_SIZE];   // section: slow RAM at 0xC00000, Amiga byte order
    CpuState cpu;              // section: the 68000 register file
    uint64_t cycles;           // section: 68000 cycles since boot, the master clock
    uint64_t insns;            // section: instructions executed
    uint64_t done;             // section: cycle up to which the chips have run
    uint32_t frame_count;      // section: frames begun
    uint32_t in_insn;          // 1 while the core executes an instruction
    uint64_t sched_due;        // first cycle of chip work the CPU could see; 0: work it out
    uint64_t sched_audio_at;   // in a scheduler step, the cycle up to which Paula has run
    uint8_t sched_reference;   // 1: every check catches the chips up (the tests' reference)
    uint8_t booted;            // 1 after amiga_boot, cleared by amiga_reset
    CopperState copper;        // section: the copper
    DeniseState denise;        // section: Denise and the sprites
    BlitState blit;            // section: the blitter
    PaulaState paula;          // section: interrupts, DMA control, audio, input latch
    CiaState cia_a;            // section: CIA-A
    CiaState cia_b;            // section: CIA-B
    FloppyState floppy;        // section: the disk controller and drives
    HleState hle;              // section: the emulated operating system
    DiskImage images[MAX_ROLES]; // the image of each disk role
    int8_t drive_role[4];      // section: disk role in DF0-DF3, -1 for empty
    LoadLogEntry loads[LOAD_LOG_SIZE]; // section: the load log
    uint32_t load_count;       // section: entries used in loads
    uint32_t load_reads;       // section: trackdisk reads
    uint32_t disk_activity;    // incremented at every emulated disk access
    AudioMix audio_mix;        // Paula's host-rate mixer state
    uint8_t keys[KEY_RING];    // section: raw key ring (code, bit 7 = release)
    int32_t key_head;          // section: ring index of the next byte to deliver
    int32_t key_tail;          // section: ring index of the next free byte
    uint32_t sprites;          // nonzero: sprites are drawn
    uint32_t line_fill;        // bit 31 with the colour that all of Denise's line buffer holds; 0: not known
    uint32_t hide_pointer;     // nonzero: the game's pointer sprites are not drawn
    uint32_t hack_values[MAX_HACKS]; // value of each hack of the game
    uint8_t hack_status[MAX_HACKS];  // HackStatus of each hack
    uint32_t hook_count;       // hooks registered by the enabled hacks
    uint32_t hook_bits[16384]; // one bit per word of chip and slow RAM where a hook sits
    uint32_t frame[FRAME_HEIGHT][FRAME_WIDTH]; // section: frame buffer, 0x00RRGGBB
    uint32_t fatal;            // the fatal latch
    char fatal_message[512];   // the first fatal message
    uint32_t log_keys[LOG_KEYS]; // keys already printed by amiga_log_once
    uint32_t log_key_count;    // entries used in log_keys
    uint32_t log_keys_full;    // nonzero: the table was full and said so
    uint32_t log_second;       // frame_count / LOG_SECOND_FRAMES that the two counts below are of
    uint32_t log_shown[LOG_KINDS]; // lines of each LogKind printed in that second
    uint32_t log_held[LOG_KINDS];  // lines of each LogKind left out in that second, not yet said
    LogFn log;                 // receives every log line; none means silent
};

void amiga_init(Machine& m);
uint32_t amiga_crc32(const uint8_t* data, uint32_t length);
void amiga_fatal(Machine& m, const char* format, ...) __attribute__((format(printf, 2, 3)));
void amiga_logf(Machine& m, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Logs a line once per key (a LogKey, with its case ORed in). Once LOG_KEYS
// keys are kept, new keys print one line saying so, then nothing.
void amiga_log_once(Machine& m, uint32_t key, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Logs a line of a kind printed at every event, at most LOG_KIND_LINES of
// the kind in an emulated second; once the second is over, one line says
// how many of them were left out.
void amiga_log_limited(Machine& m, LogKind kind, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Says the lines left out in a second that is over; the frame loop calls it
// after every frame, so that the count of a flood that stopped is said too.
void amiga_log_second(Machine& m);
// Says the lines left out so far in this second; the host calls it when the
// run ends.
void amiga_log_flush(Machine& m);
// Says the lines left out so far and starts a second at the frame count: a
// reset or a state load, which move the count, begin with the whole limit.
void amiga_log_restart(Machine& m);
void amiga_attach(Machine& m, uint32_t role, uint8_t* image, int writable);
void amiga_key(Machine& m, uint32_t code, int released);
void amiga_mouse(Machine& m, int32_t dx, int32_t dy, int left, int right);
void amiga_joystick(Machine& m, uint32_t port, uint32_t bits);
// Puts a disk role into a drive (role -1 empties it) and tells a running DOS.
int amiga_insert(Machine& m, int drive, int role);

// The frame loop and the line scheduler.
int amiga_run_frame(Machine& m);
uint64_t amiga_now(Machine& m);
