// dos.library (page 5 of the reserved range): its base and resident tag in
// the system image, the vector table, and the current Process that every
// vector reports its errors to.
#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/build.h"
#include "core/os/dos.h"
#include "core/os/structs.h"
#include "core/os/vectors.h"

constexpr uint32_t DOS_NAME = 0xC02CC0;

// Every dos vector. Only the DOS boot starts keeping the volumes current; a
// call made before it (a bootblock that reaches dos.library at its fixed
// base) finds the drives as they are now. dos.library returns its result
// in D1 as well as D0.
template <int (*F)(Machine&)>
static int dos_vector(Machine& m)
{
    if (!m.hle.dos_up)
        hle_dos_mount(m);
    int result = F(m);
    if (result == 0)
        m.cpu.d[1] = m.cpu.d[0];
    return result;
}

template <void (*F)(Machine&)>
static int dos_done(Machine& m)
{
    return dos_vector<hle_done<F>>(m);
}

// ReadArgs reads a running command's own argument text.
static void read_args(Machine& m)
{
    hle_dos_readargs(m, m.hle.cli_seglist ? m.hle.cli_args : 0);
}

static const HleVector dos_vectors[] = {
    {30, "Open", dos_done<dos_vec_open>},
    {36, "Close", dos_done<dos_vec_close>},
    {42, "Read", dos_done<dos_vec_read>},
    {48, "Write", dos_done<dos_vec_write>},
    {54, "Input", dos_done<dos_vec_input>},
    {60, "Output", dos_done<dos_vec_output>},
    {66, "Seek", dos_done<dos_vec_seek>},
    {84, "Lock", dos_done<dos_vec_lock>},
    {90, "UnLock", dos_done<dos_vec_unlock>},
    {96, "DupLock", dos_done<dos_vec_dup_lock>},
    {102, "Examine", dos_done<dos_vec_examine>},
    {126, "CurrentDir", dos_done<dos_vec_current_dir>},
    {132, "IoErr", dos_done<dos_vec_ioerr>},
    {150, "LoadSeg", dos_done<dos_vec_loadseg>},
    {156, "UnLoadSeg", dos_done<dos_vec_unloadseg>},
    {174, "DeviceProc", dos_done<dos_vec_device_proc>},
    {192, "DateStamp", dos_done<dos_vec_date_stamp>},
    {198, "Delay", dos_vector<dos_vec_delay>},
    {216, "IsInteractive", dos_done<dos_vec_is_interactive>},
    {798, "ReadArgs", dos_done<read_args>},
    {858, "FreeArgs", dos_done<hle_dos_freeargs>},
};

// The jump table reaches FreeArgs, the deepest vector dos provides.
const HleVectorTable hle_dos_vectors = {"dos.library", HLE_PAGE_DOS, HLE_DOS_BASE, 858, dos_vectors};

// Before the DOS boot ThisTask is the boot task, a plain Task: the Process
// fields past its end belong to other records.
uint32_t dos_process(Machine& m)
{
    uint32_t task = hle_r32(m, EXEC_THIS_TASK);
    return task && hle_r8(m, task + LN_TYPE) == NT_PROCESS ? task : 0;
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
// its ROMTag. Its jump table reaches FreeArgs (-858), the deepest vector dos
// provides, so it lies in the free space above intuition's input handler,
// clear of the RootNode and DosInfo.
void hle_dos_build(Machine& m)
{
    hle_w16(m, HLE_DOS_ROMTAG + RT_MATCHWORD, RTC_MATCHWORD);
    hle_w32(m, HLE_DOS_ROMTAG + RT_MATCHTAG, HLE_DOS_ROMTAG);
    hle_w32(m, HLE_DOS_ROMTAG + RT_ENDSKIP, HLE_DOS_ROMTAG + RT_SIZE);
    hle_w8(m, HLE_DOS_ROMTAG + RT_TYPE, NT_LIBRARY);
    hle_w32(m, HLE_DOS_ROMTAG + RT_NAME, DOS_NAME);
    hle_w32(m, HLE_DOS_ROMTAG + RT_INIT, HLE_DOS_BOOT);
    hle_build_library(m, {hle_dos_vectors, 54, NT_LIBRARY, 34, 0, DOS_NAME});
    hle_w32(m, HLE_DOS_BASE + 34, DOS_ROOT_NODE); // dl_Root
    hle_w32(m, DOS_ROOT_NODE + 24, DOS_INFO / 4); // rn_Info, a BPTR
}
