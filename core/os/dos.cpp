// dos.library (page 5 of the reserved range): its base and resident tag in
// the system image, the vector switch, and the current Process that every
// vector reports its errors to.
#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/build.h"
#include "core/os/dos.h"

constexpr uint32_t DOS_NAME = 0xC02CC0;
constexpr uint8_t NT_PROCESS = 13;
constexpr uint16_t DOS_NEGSIZE = 858; // 143 slots, down to FreeArgs

// Vectors by their offset; every other offset is not provided.
int dos_call(Machine& m, uint32_t offset)
{
    // Only the DOS boot starts keeping the volumes current; a call made
    // before it (a bootblock that reaches dos.library at its fixed base)
    // finds the drives as they are now.
    if (!m.hle.dos_up)
        hle_dos_mount(m);
    switch (offset) {
    case 30: // Open
        dos_vec_open(m);
        return 0;
    case 36: // Close
        dos_vec_close(m);
        return 0;
    case 42: // Read
        dos_vec_read(m);
        return 0;
    case 48: // Write
        dos_vec_write(m);
        return 0;
    case 54: // Input
        dos_vec_input(m);
        return 0;
    case 60: // Output
        dos_vec_output(m);
        return 0;
    case 66: // Seek
        dos_vec_seek(m);
        return 0;
    case 84: // Lock
        dos_vec_lock(m);
        return 0;
    case 90: // UnLock
        dos_vec_unlock(m);
        return 0;
    case 96: // DupLock
        dos_vec_dup_lock(m);
        return 0;
    case 102: // Examine
        dos_vec_examine(m);
        return 0;
    case 126: // CurrentDir
        dos_vec_current_dir(m);
        return 0;
    case 132: // IoErr
        dos_vec_ioerr(m);
        return 0;
    case 150: // LoadSeg
        dos_vec_loadseg(m);
        return 0;
    case 156: // UnLoadSeg
        dos_vec_unloadseg(m);
        return 0;
    case 174: // DeviceProc
        dos_vec_device_proc(m);
        return 0;
    case 192: // DateStamp
        dos_vec_date_stamp(m);
        return 0;
    case 198: // Delay
        return dos_vec_delay(m);
    case 216: // IsInteractive
        dos_vec_is_interactive(m);
        return 0;
    case 798: // ReadArgs: a running command's own argument text
        hle_dos_readargs(m, m.hle.cli_seglist ? m.hle.cli_args : 0);
        return 0;
    case 858: // FreeArgs
        hle_dos_freeargs(m);
        return 0;
    default:
        return -1;
    }
}

// dos.library returns its result in D1 as well as D0.
int hle_dos_call(Machine& m, uint32_t offset)
{
    int result = dos_call(m, offset);
    if (result == 0)
        m.cpu.d[1] = m.cpu.d[0];
    return result;
}

// Before the DOS boot ThisTask is the boot task, a plain Task: the Process
// fields past its end belong to other records.
uint32_t dos_process(Machine& m)
{
    uint32_t task = hle_r32(m, EXEC_THIS_TASK);
    return task && hle_r8(m, task + 8) == NT_PROCESS ? task : 0;
}

void dos_set_ioerr(Machine& m, int32_t code)
{
    if (uint32_t process = dos_process(m))
        hle_w32(m, process + PR_RESULT2, (uint32_t)code);
}

bool dos_read_name(Machine& m, uint32_t address, char out[DOS_NAME_BUFFER])
{
    for (uint32_t i = 0; i < DOS_NAME_BUFFER - 1; i++) {
        out[i] = (char)hle_r8(m, address + i);
        if (!out[i])
            return true;
    }
    out[DOS_NAME_BUFFER - 1] = 0;
    amiga_fatal(m, "dos: a name longer than %u characters", DOS_NAME_BUFFER - 1);
    return false;
}

// dos.library stays off LibList until DOS boots; a bootblock finds it through
// its ROMTag (Resident: rt_MatchWord +0, rt_MatchTag +2, rt_EndSkip +6,
// rt_Flags +10, rt_Version +11, rt_Type +12, rt_Pri +13, rt_Name +14,
// rt_IdString +18, rt_Init +22). Its jump table reaches FreeArgs (-858), the
// deepest vector dos provides, so it lies in the free space above
// intuition's input handler, clear of the RootNode and DosInfo.
void hle_dos_build(Machine& m)
{
    hle_string(m, DOS_NAME, "dos.library");
    hle_w16(m, HLE_DOS_ROMTAG, 0x4AFC);
    hle_w32(m, HLE_DOS_ROMTAG + 2, HLE_DOS_ROMTAG);
    hle_w32(m, HLE_DOS_ROMTAG + 6, HLE_DOS_ROMTAG + 26);
    hle_w8(m, HLE_DOS_ROMTAG + 12, 9); // NT_LIBRARY
    hle_w32(m, HLE_DOS_ROMTAG + 14, DOS_NAME);
    hle_w32(m, HLE_DOS_ROMTAG + 22, HLE_DOS_BOOT);
    hle_build_library(m, {HLE_DOS_BASE, HLE_PAGE_DOS, DOS_NEGSIZE, 54, 9, 34, 0, DOS_NAME});
    hle_w32(m, HLE_DOS_BASE + 34, DOS_ROOT_NODE); // dl_Root
    hle_w32(m, DOS_ROOT_NODE + 24, DOS_INFO / 4); // rn_Info, a BPTR
}
