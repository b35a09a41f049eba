// The DOS boot: a bootblock that jumps to dos.library's rt_Init lands here.
// dos.library goes on LibList, the drives get their DosList devices and
// handler ports, the volumes are mounted, the clock starts from the boot
// volume's date, the system assigns are made on the boot volume, and the
// Initial CLI's Process starts the Startup-Sequence. Also the dos clock as
// intuition reads it.
#include <initializer_list>

#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/dos.h"
#include "core/os/ofs.h"
#include "core/os/structs.h"

constexpr uint32_t RN_TASK_ARRAY = 0;      // rn_TaskArray: BPTR of the CLI task table
constexpr uint32_t TASK_ARRAY_SIZE = 8;    // its count, then one MsgPort
constexpr uint32_t CLI_SIZE = 128;         // a CommandLineInterface with its name area
constexpr uint32_t DEFAULT_STACK = 1000;   // longwords of a command's stack
constexpr uint32_t TICKS_PER_SECOND = 50;
constexpr uint32_t TICKS_PER_MINUTE = 3000;
constexpr uint32_t TICKS_PER_DAY = 4320000;
constexpr uint32_t LOCK_SHARED = 0xFFFFFFFE; // ACCESS_READ

constexpr uint8_t PR_PORT_SIGBIT = 8; // the Process's own port signals on bit 8

// Process fields besides those of dos.h.
constexpr uint32_t PR_MSGPORT = 92;   // pr_MsgPort, a MsgPort inside the Process
constexpr uint32_t PR_TASKNUM = 140;  // pr_TaskNum
constexpr uint32_t PR_CLI = 172;      // pr_CLI: BPTR of the CommandLineInterface

constexpr uint32_t DL_TASK = 8; // dol_Task of a device node: its handler's MsgPort

// The assigns every boot makes, each on a directory in the root of the
// boot volume; an empty directory is the root itself.
struct DosSystemAssign {
    const char* name;      // the assign without its colon
    const char* directory; // its directory in the root, or "" for the root
};
static const DosSystemAssign dos_system_assigns[7] = {
    {"SYS", ""},   {"C", "c"},       {"S", "s"},         {"L", "l"},
    {"LIBS", "libs"}, {"DEVS", "devs"}, {"FONTS", "fonts"},
};

// A drive's device node and the handler port that its packets go to.
static bool make_device(Machine& m, int drive)
{
    const char name[4] = {'D', 'F', (char)('0' + drive), 0};
    uint32_t node = dos_node(m, DLT_DEVICE, name, 0);
    uint32_t port = node ? hle_alloc(m, MP_SIZE, DOS_MEMF, 0) : 0;
    if (!port) {
        amiga_fatal(m, "dos: no memory for DF%d's handler", drive);
        return false;
    }
    hle_w8(m, port + LN_TYPE, NT_MSGPORT);
    hle_w8(m, port + MP_FLAGS, PA_IGNORE);
    hle_new_list(m, port + MP_MSGLIST, NT_MESSAGE);
    hle_w32(m, node + DL_TASK, port);
    m.hle.handler_ports[drive] = port;
    return true;
}

// The system assigns that the boot volume in DF0 has directories for.
// They name the volume, not the drive, so they follow it to another drive.
static bool make_assigns(Machine& m, const uint8_t* image)
{
    HleState& h = m.hle;
    int volume = dos_volume_slot(m, 0);
    for (const DosSystemAssign& row : dos_system_assigns) {
        uint32_t block = OFS_ROOT_BLOCK;
        if (row.directory[0])
            block = hle_ofs_lookup(image, OFS_ROOT_BLOCK, row.directory);
        OfsEntryInfo info;
        if (block == OFS_NOT_FOUND || hle_ofs_entry(image, block, info) != 0 || info.type < 0)
            continue;
        if (h.assign_count < 0 || h.assign_count >= DOS_MAX_ASSIGNS)
            break; // the table holds every row; only a state file could fill it first
        DosAssignSlot& slot = h.assigns[h.assign_count++];
        slot = DosAssignSlot{};
        for (int i = 0; row.name[i]; i++)
            slot.name[i] = row.name[i];
        slot.volume = (int8_t)volume;
        slot.block = block;
        uint32_t lock = dos_lock(m, 0, block, LOCK_SHARED);
        if (!lock) {
            amiga_fatal(m, "dos: no memory for the device list");
            return false;
        }
        if (!dos_node(m, DLT_DIRECTORY, row.name, lock))
            return false;
    }
    return true;
}

// The Initial CLI: its Process, CommandLineInterface, console and the task
// array that names its port, made the current task.
static bool make_cli(Machine& m)
{
    uint32_t process = hle_alloc(m, DOS_PROCESS_SIZE, DOS_MEMF, 0);
    uint32_t cli = process ? hle_alloc(m, CLI_SIZE, DOS_MEMF, 0) : 0;
    uint32_t console = cli ? dos_console(m) : 0;
    uint32_t tasks = console ? hle_alloc(m, TASK_ARRAY_SIZE, DOS_MEMF, 0) : 0;
    uint32_t root = tasks ? dos_lock(m, 0, OFS_ROOT_BLOCK, LOCK_SHARED) : 0;
    if (!root) {
        amiga_fatal(m, "dos: no memory for the Initial CLI");
        return false;
    }
    uint32_t port = process + PR_MSGPORT;
    hle_w8(m, process + LN_TYPE, NT_PROCESS);
    hle_w32(m, process + TC_SIGALLOC, 0xFFFF);
    hle_w8(m, port + LN_TYPE, NT_MSGPORT);
    hle_w8(m, port + MP_SIGBIT, PR_PORT_SIGBIT);
    hle_w32(m, port + MP_SIGTASK, process);
    hle_new_list(m, port + MP_MSGLIST, NT_MESSAGE);
    hle_w32(m, process + PR_TASKNUM, 1);
    hle_w32(m, process + PR_CURRENT_DIR, root);
    hle_w32(m, process + PR_CIS, console);
    hle_w32(m, process + PR_COS, console);
    hle_w32(m, process + PR_CLI, cli / 4);

    hle_w32(m, cli + CLI_DEFAULT_STACK, DEFAULT_STACK);
    hle_w32(m, cli + CLI_COMMAND_NAME, (cli + CLI_NAME_AREA) / 4);
    for (uint32_t field : {CLI_STANDARD_INPUT, CLI_CURRENT_INPUT, CLI_CURRENT_OUTPUT,
                           CLI_STANDARD_OUTPUT})
        hle_w32(m, cli + field, console);

    hle_w32(m, tasks, 1);
    hle_w32(m, tasks + 4, port);
    hle_w32(m, DOS_ROOT_NODE + RN_TASK_ARRAY, tasks / 4);

    m.hle.cli_process = process;
    m.hle.cli_struct = cli;
    hle_w32(m, EXEC_THIS_TASK, process);
    return true;
}

void hle_dos_boot(Machine& m)
{
    HleState& h = m.hle;
    // DOS boots once: a second jump to rt_Init would put dos.library on
    // LibList twice and loop the list.
    if (h.dos_up) {
        amiga_fatal(m, "jump to internal HLE entry 0x%03X", HLE_DOS_BOOT & 0xFFF);
        return;
    }
    hle_add_tail(m, EXEC_LIBLIST, HLE_DOS_BASE);
    for (int drive = 0; drive < 4; drive++)
        if (!make_device(m, drive))
            return;
    hle_dos_mount(m);
    if (m.fatal)
        return;
    const uint8_t* image = h.volume_names[0][0] ? dos_drive_image(m, 0) : nullptr;
    if (!image) {
        amiga_fatal(m, "dos: the disk in DF0 holds no OFS volume to boot from");
        return;
    }
    h.dos_up = 1;
    h.cli_window = 1;

    uint32_t days, minutes, ticks;
    hle_ofs_volume_date(image, days, minutes, ticks);
    h.clock_base = (uint64_t)days * TICKS_PER_DAY + (uint64_t)minutes * TICKS_PER_MINUTE + ticks;
    h.clock_frame = m.frame_count;

    if (!make_assigns(m, image) || !make_cli(m))
        return;

    uint32_t drive, block;
    if (dos_resolve(m, "S:Startup-Sequence", drive, block) < 0) {
        amiga_fatal(m, "CLI: DF0 has no S:Startup-Sequence");
        return;
    }
    h.script_drive = (int8_t)drive;
    h.script_block = block;
    h.script_pos = 0;
    amiga_logf(m, "dos: booted from DF0 (%.31s); running S:Startup-Sequence", h.volume_names[0]);
    dos_cli_next(m);
}

void hle_dos_time(Machine& m, uint32_t& seconds, uint32_t& micros)
{
    uint64_t ticks = dos_clock(m);
    seconds = (uint32_t)(ticks / TICKS_PER_SECOND);
    micros = (uint32_t)(ticks % TICKS_PER_SECOND) * 20000;
}
