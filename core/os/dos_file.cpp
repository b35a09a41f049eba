// dos.library's files: the handle table, FileHandles in emulated memory,
// and the vectors Open, Close, Read, Write, Input, Output, Seek, IoErr,
// DateStamp, Delay and IsInteractive. Files are read-only and come from the
// floppies through the OFS/FFS reader; NIL: swallows output and gives end of
// file; the console has no window, so what a program writes to it becomes a
// log line.
//
// The handle table lives in HleState and so comes back from state files: a
// slot's kind is range-checked before it names a drive.
#include <cstdint>
#include <cstring>

#include "core/machine/amiga.h"
#include "core/machine/mem.h"
#include "core/os/hle.h"
#include "core/os/dos.h"
#include "core/os/ofs.h"

constexpr int32_t MODE_OLDFILE = 1005;
constexpr int32_t MODE_NEWFILE = 1006;
constexpr int32_t MODE_READWRITE = 1004;
constexpr int32_t OFFSET_BEGINNING = -1;
constexpr int32_t OFFSET_CURRENT = 0;
constexpr int32_t OFFSET_END = 1;
constexpr uint32_t CONSOLE_LINE = 255; // bytes of one Write that reach the log
constexpr uint32_t TICKS_PER_MINUTE = 3000;
constexpr uint32_t TICKS_PER_DAY = 4320000;

static bool is_nil(const char* name)
{
    return (name[0] == 'N' || name[0] == 'n') && (name[1] == 'I' || name[1] == 'i') &&
           (name[2] == 'L' || name[2] == 'l') && name[3] == ':' && name[4] == 0;
}

// The slot of a FileHandle this runtime opened, or -1. Slots are searched
// first, so that a stray BPTR never makes dos read the memory it names
// (which may be a chip register).
static int file_slot(Machine& m, uint32_t fh)
{
    if (!fh)
        return -1;
    for (int i = 0; i < DOS_MAX_HANDLES; i++) {
        const DosHandleSlot& slot = m.hle.handles[i];
        if (slot.used && slot.fh == fh)
            return hle_r32(m, fh * 4 + FH_ARG1) == (uint32_t)i + 1 ? i : -1;
    }
    return -1;
}

DosHandleSlot* dos_opened(Machine& m, uint32_t fh, int& index)
{
    index = file_slot(m, fh);
    if (index < 0) {
        amiga_fatal(m, "dos: 0x%06X is not a FileHandle this runtime opened", fh * 4 & 0xFFFFFF);
        return nullptr;
    }
    return &m.hle.handles[index];
}

uint32_t dos_handle(Machine& m, uint8_t kind, uint32_t header, uint32_t size)
{
    int index = 1;
    while (index < DOS_MAX_HANDLES && m.hle.handles[index].used)
        index++;
    if (index == DOS_MAX_HANDLES) {
        amiga_fatal(m, "dos: more than %d files open", DOS_MAX_HANDLES - 1);
        return 0;
    }
    uint32_t record = hle_alloc(m, FH_SIZE, DOS_MEMF, 0);
    if (!record) {
        dos_set_ioerr(m, ERROR_NO_FREE_STORE);
        return 0;
    }
    hle_w32(m, record + FH_ARG1, (uint32_t)index + 1);
    m.hle.handles[index] = DosHandleSlot{1, kind, {}, header, size, 0, record / 4};
    return record / 4;
}

uint32_t dos_console(Machine& m)
{
    DosHandleSlot& slot = m.hle.handles[0];
    if (slot.used)
        return slot.fh;
    uint32_t record = hle_alloc(m, FH_SIZE, DOS_MEMF, 0);
    if (!record) {
        dos_set_ioerr(m, ERROR_NO_FREE_STORE);
        return 0;
    }
    hle_w32(m, record + FH_INTERACTIVE, 0xFFFFFFFF);
    hle_w32(m, record + FH_ARG1, 1);
    slot = DosHandleSlot{1, DOS_KIND_CONSOLE, {}, 0, 0, 0, record / 4};
    return slot.fh;
}

void dos_close(Machine& m, uint32_t fh)
{
    if (!fh)
        return;
    int index;
    DosHandleSlot* slot = dos_opened(m, fh, index);
    if (!slot || index == 0)
        return;
    slot->used = 0;
    hle_free(m, fh * 4, FH_SIZE);
}

uint32_t dos_open(Machine& m, const char* name, const char* label)
{
    if (is_nil(name))
        return dos_handle(m, DOS_KIND_NIL, 0, 0);
    uint32_t drive, block;
    if (dos_resolve(m, name, drive, block) < 0)
        return 0;
    const uint8_t* image = dos_drive_image(m, drive);
    OfsEntryInfo info;
    if (!image || hle_ofs_entry(image, block, info) != 0 || info.type >= 0) {
        dos_set_ioerr(m, ERROR_OBJECT_WRONG_TYPE);
        return 0;
    }
    uint32_t fh = dos_handle(m, (uint8_t)drive, block, info.size);
    if (fh)
        amiga_log_limited(m, LOG_KIND_DOS_OPEN, "dos: %s(\"%s\") DF%u %u bytes", label, name, drive,
                          info.size);
    return fh;
}

// A handle names a drive, not a volume: it reads whatever disk the drive
// holds now.
uint32_t dos_slot_read(Machine& m, DosHandleSlot& slot, uint8_t* buffer, uint32_t length)
{
    if (slot.kind == DOS_KIND_NIL)
        return 0;
    const uint8_t* image = slot.kind <= 3 ? dos_drive_image(m, slot.kind) : nullptr;
    if (!image) {
        amiga_fatal(m, "dos: reading a file whose disk has left DF%d", (int)slot.kind);
        return 0;
    }
    uint32_t got = hle_ofs_read(image, slot.header, slot.pos, buffer, length);
    m.disk_activity++;
    slot.pos += got;
    return got;
}

// The end is found in 64 bits, so that a length near 4 GB cannot wrap back
// into RAM; a range that runs from chip RAM into its mirror is not one run
// of host memory either.
uint8_t* dos_ram_range(Machine& m, uint32_t address, uint32_t length)
{
    uint64_t last = (uint64_t)(address & 0xFFFFFF) + length - 1;
    if (length == 0 || last > 0xFFFFFF)
        return nullptr;
    uint8_t* first = mem_ram(m, address);
    uint8_t* end = mem_ram(m, (uint32_t)last);
    if (!first || !end || (uintptr_t)end - (uintptr_t)first != length - 1)
        return nullptr;
    return first;
}

// The buffer of a Read or Write of length bytes, or none after the fatal.
static uint8_t* buffer_in_ram(Machine& m, uint32_t address, uint32_t length)
{
    uint8_t* host = dos_ram_range(m, address, length);
    if (!host)
        amiga_fatal(m, "dos: a buffer of %u bytes at 0x%06X is not wholly in RAM", length,
                    address & 0xFFFFFF);
    return host;
}

// The FileHandle in D1 of Read, Write and Seek: none (the call does
// nothing) for a zero handle or, after the fatal stop, a foreign one.
static DosHandleSlot* handle_arg(Machine& m, int& index)
{
    if (!m.cpu.d[1])
        return nullptr;
    return dos_opened(m, m.cpu.d[1], index);
}

// The first length bytes of the buffer in D2 in host memory (none for a
// zero length); false after the fatal stop when they are not in RAM.
static bool buffer_arg(Machine& m, uint32_t length, uint8_t*& buffer)
{
    buffer = nullptr;
    return length == 0 || (buffer = buffer_in_ram(m, m.cpu.d[2], length)) != nullptr;
}

uint64_t dos_clock(Machine& m)
{
    return m.hle.clock_base + (uint32_t)(m.frame_count - m.hle.clock_frame);
}

// Open(D1 name, D2 mode): both read modes open for reading. NIL: and the
// console are no files to write, so MODE_NEWFILE opens them too: they are
// how a program gets an output handle.
void dos_vec_open(Machine& m)
{
    CpuState& cpu = m.cpu;
    int32_t mode = (int32_t)cpu.d[2];
    cpu.d[0] = 0;
    char name[DOS_NAME_BUFFER];
    if (!dos_read_name(m, cpu.d[1], name))
        return;
    bool output = is_nil(name) || std::strcmp(name, "*") == 0;
    if (mode == MODE_NEWFILE && !output) {
        amiga_fatal(m, "dos: writing files is not implemented (Open(\"%s\", MODE_NEWFILE))", name);
        return;
    }
    if (mode != MODE_OLDFILE && mode != MODE_READWRITE && mode != MODE_NEWFILE) {
        amiga_fatal(m, "dos: Open(\"%s\") in mode %d is not implemented", name, mode);
        return;
    }
    cpu.d[0] = std::strcmp(name, "*") == 0 ? dos_console(m) : dos_open(m, name, "Open");
}

// Close(D1 handle)
void dos_vec_close(Machine& m)
{
    dos_close(m, m.cpu.d[1]);
    m.cpu.d[0] = 0xFFFFFFFF;
}

// Read(D1 handle, D2 buffer, D3 length): straight from the image into RAM.
void dos_vec_read(Machine& m)
{
    CpuState& cpu = m.cpu;
    uint32_t length = cpu.d[3];
    int index;
    DosHandleSlot* slot = handle_arg(m, index);
    if (!slot)
        return;
    if (index == 0) {
        amiga_fatal(m, "dos: reading the console is not implemented");
        return;
    }
    uint8_t* buffer;
    if (!buffer_arg(m, length, buffer))
        return;
    uint32_t got = dos_slot_read(m, *slot, buffer, length);
    if (!m.fatal)
        cpu.d[0] = got;
}

// Write(D1 handle, D2 buffer, D3 length): NIL: and the console only. Only
// the bytes that are read must lie in RAM: none for NIL:, one log line's
// worth for the console.
void dos_vec_write(Machine& m)
{
    CpuState& cpu = m.cpu;
    uint32_t length = cpu.d[3];
    int index;
    DosHandleSlot* slot = handle_arg(m, index);
    if (!slot)
        return;
    if (index == 0) {
        uint32_t taken = length < CONSOLE_LINE ? length : CONSOLE_LINE;
        uint8_t* buffer;
        if (!buffer_arg(m, taken, buffer))
            return;
        char text[CONSOLE_LINE + 1] = {};
        if (buffer)
            std::memcpy(text, buffer, taken);
        amiga_logf(m, "dos: console: %s", text);
    } else if (slot->kind != DOS_KIND_NIL) {
        amiga_fatal(m, "dos: writing files is not implemented (Write)");
        return;
    }
    cpu.d[0] = length;
}

// Before the DOS boot the current task is no Process and has no streams of
// its own; its input and output are the console.
static uint32_t stream(Machine& m, uint32_t field)
{
    uint32_t process = dos_process(m);
    return process ? hle_r32(m, process + field) : dos_console(m);
}

void dos_vec_input(Machine& m)
{
    m.cpu.d[0] = stream(m, PR_CIS);
}

void dos_vec_output(Machine& m)
{
    m.cpu.d[0] = stream(m, PR_COS);
}

// Seek(D1 handle, D2 offset, D3 mode): the new position is found in 64 bits
// and must lie within the file, its end included.
void dos_vec_seek(Machine& m)
{
    CpuState& cpu = m.cpu;
    int index;
    DosHandleSlot* slot = handle_arg(m, index);
    if (!slot)
        return;
    if (index == 0) {
        amiga_fatal(m, "dos: Seek on the console is not implemented");
        return;
    }
    int32_t mode = (int32_t)cpu.d[3];
    int64_t base = mode == OFFSET_BEGINNING ? 0
                   : mode == OFFSET_CURRENT ? (int64_t)slot->pos
                                            : (int64_t)slot->size;
    int64_t target = base + (int32_t)cpu.d[2];
    bool known = mode == OFFSET_BEGINNING || mode == OFFSET_CURRENT || mode == OFFSET_END;
    if (!known || target < 0 || target > slot->size) {
        dos_set_ioerr(m, ERROR_SEEK_ERROR);
        cpu.d[0] = 0xFFFFFFFF;
        return;
    }
    cpu.d[0] = slot->pos;
    slot->pos = (uint32_t)target;
}

void dos_vec_ioerr(Machine& m)
{
    uint32_t process = dos_process(m);
    m.cpu.d[0] = process ? hle_r32(m, process + PR_RESULT2) : 0;
}

// DateStamp(D1 DateStamp): days, minutes and ticks of the dos clock.
void dos_vec_date_stamp(Machine& m)
{
    uint32_t stamp = m.cpu.d[1];
    uint64_t ticks = dos_clock(m);
    hle_w32(m, stamp, (uint32_t)(ticks / TICKS_PER_DAY));
    hle_w32(m, stamp + 4, (uint32_t)(ticks / TICKS_PER_MINUTE % 1440));
    hle_w32(m, stamp + 8, (uint32_t)(ticks % TICKS_PER_MINUTE));
    m.cpu.d[0] = stamp;
}

// Delay(D1 ticks): one tick is one emulated frame; the wait entry returns
// to the caller once the frame count has reached the target.
int dos_vec_delay(Machine& m)
{
    int32_t ticks = (int32_t)m.cpu.d[1];
    if (ticks <= 0)
        return 0;
    m.hle.delay_until = m.frame_count + (uint32_t)ticks;
    m.cpu.pc = HLE_DELAY_WAIT;
    return 1;
}

// IsInteractive(D1 handle): only the console is.
void dos_vec_is_interactive(Machine& m)
{
    CpuState& cpu = m.cpu;
    uint32_t fh = cpu.d[1];
    cpu.d[0] = 0;
    if (!fh)
        return;
    int index;
    if (dos_opened(m, fh, index) && index == 0)
        cpu.d[0] = 0xFFFFFFFF;
}
