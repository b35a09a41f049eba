// dos.library's lock vectors: Lock, UnLock, DupLock, Examine, CurrentDir
// and DeviceProc. Arguments come in D1-D3, the result goes to D0.
#include <cstring>

#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/dos.h"
#include "core/os/ofs.h"

// FileInfoBlock (260 bytes), as Examine fills it.
constexpr uint32_t FIB_DISK_KEY = 0;
constexpr uint32_t FIB_DIR_ENTRY_TYPE = 4;
constexpr uint32_t FIB_FILE_NAME = 8; // 108 bytes
constexpr uint32_t FIB_PROTECTION = 116;
constexpr uint32_t FIB_ENTRY_TYPE = 120;
constexpr uint32_t FIB_SIZE = 124;
constexpr uint32_t FIB_NUM_BLOCKS = 128;
constexpr uint32_t FIB_DATE = 132; // days, minutes, ticks
constexpr uint32_t FIB_COMMENT = 144; // 80 bytes
constexpr uint32_t FIB_BYTES = 260;

// Lock(D1 name, D2 access mode)
void dos_vec_lock(Machine& m)
{
    CpuState& cpu = m.cpu;
    uint32_t access = cpu.d[2];
    cpu.d[0] = 0;
    char name[DOS_NAME_BUFFER];
    uint32_t drive, block;
    if (!dos_read_name(m, cpu.d[1], name) || dos_resolve(m, name, drive, block) < 0)
        return;
    cpu.d[0] = dos_lock(m, drive, block, access);
}

// UnLock(D1 lock): locks are not listed anywhere, so this only frees one.
void dos_vec_unlock(Machine& m)
{
    if (m.cpu.d[1])
        hle_free(m, m.cpu.d[1] * 4, FL_SIZE);
}

// DupLock(D1 lock)
void dos_vec_dup_lock(Machine& m)
{
    CpuState& cpu = m.cpu;
    uint32_t lock = cpu.d[1];
    cpu.d[0] = 0;
    if (!lock)
        return;
    int drive = dos_lock_drive(m, lock);
    if (drive < 0)
        return;
    cpu.d[0] = dos_lock(m, (uint32_t)drive, hle_r32(m, lock * 4 + FL_KEY),
                        hle_r32(m, lock * 4 + FL_ACCESS));
}

static void write_text(Machine& m, uint32_t address, const char* text)
{
    for (; *text; text++)
        hle_w8(m, address++, (uint8_t)*text);
}

// Examine(D1 lock, D2 FileInfoBlock): lock 0 is DF0's root.
void dos_vec_examine(Machine& m)
{
    CpuState& cpu = m.cpu;
    uint32_t lock = cpu.d[1];
    uint32_t fib = cpu.d[2];
    cpu.d[0] = 0;
    uint32_t drive = 0;
    uint32_t block = OFS_ROOT_BLOCK;
    if (lock) {
        int found = dos_lock_drive(m, lock);
        if (found < 0)
            return;
        drive = (uint32_t)found;
        block = hle_r32(m, lock * 4 + FL_KEY);
    }
    // An empty DF0 (lock 0), or a drive whose image the host has taken
    // away: the disk is not there to read, which AmigaDOS reports as a
    // volume that is not mounted.
    const uint8_t* image = dos_drive_image(m, drive);
    if (!image) {
        dos_set_ioerr(m, ERROR_DEVICE_NOT_MOUNTED);
        return;
    }
    OfsEntryInfo info;
    if (hle_ofs_entry(image, block, info) != 0) {
        amiga_fatal(m, "dos: Examine of block %u, which is not a header", block);
        return;
    }
    for (uint32_t i = 0; i < FIB_BYTES; i += 4)
        hle_w32(m, fib + i, 0);
    hle_w32(m, fib + FIB_DISK_KEY, block);
    hle_w32(m, fib + FIB_DIR_ENTRY_TYPE, (uint32_t)info.type);
    write_text(m, fib + FIB_FILE_NAME, info.name);
    hle_w32(m, fib + FIB_PROTECTION, info.protection);
    hle_w32(m, fib + FIB_ENTRY_TYPE, (uint32_t)info.type);
    hle_w32(m, fib + FIB_SIZE, info.size);
    hle_w32(m, fib + FIB_NUM_BLOCKS, info.blocks);
    hle_w32(m, fib + FIB_DATE, info.days);
    hle_w32(m, fib + FIB_DATE + 4, info.minutes);
    hle_w32(m, fib + FIB_DATE + 8, info.ticks);
    write_text(m, fib + FIB_COMMENT, info.comment);
    cpu.d[0] = 0xFFFFFFFF;
}

// CurrentDir(D1 lock): neither lock is checked or freed.
void dos_vec_current_dir(Machine& m)
{
    uint32_t process = dos_process(m);
    uint32_t lock = m.cpu.d[1];
    m.cpu.d[0] = process ? hle_r32(m, process + PR_CURRENT_DIR) : 0;
    if (process)
        hle_w32(m, process + PR_CURRENT_DIR, lock);
}

// DeviceProc(D1 name): the handler port of the drive that the name's
// device part names.
void dos_vec_device_proc(Machine& m)
{
    CpuState& cpu = m.cpu;
    cpu.d[0] = 0;
    char name[DOS_NAME_BUFFER];
    if (!dos_read_name(m, cpu.d[1], name))
        return;
    char* colon = std::strchr(name, ':');
    if (!colon) {
        amiga_fatal(m, "dos: DeviceProc(\"%s\") without a device name is not implemented", name);
        return;
    }
    colon[1] = 0;
    colon[0] = 0;
    if (dos_find_assign(m, name) >= 0) {
        amiga_fatal(m, "dos: DeviceProc(\"%s:\") of an assign is not implemented", name);
        return;
    }
    if (int drive = dos_df_drive(name); drive >= 0) {
        cpu.d[0] = m.hle.handler_ports[drive];
        return;
    }
    colon[0] = ':'; // a volume name: resolve its root
    uint32_t drive, block;
    if (dos_resolve(m, name, drive, block) == 0 && drive <= 3)
        cpu.d[0] = m.hle.handler_ports[drive];
}
