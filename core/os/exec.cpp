// exec.library's vector table (page 0 of the reserved range) and the
// vectors of the one-task model: supervisor mode, interrupts, lists, tasks
// and signals, message ports, semaphores, memory copies and the caches. The
// memory vectors live with the allocator, the wait and I/O vectors in
// exec_io.cpp.
#include <cstring>

#include "core/machine/amiga.h"
#include "core/machine/custom.h"
#include "core/os/exec.h"
#include "core/os/hle.h"
#include "core/os/dos.h"
#include "core/os/structs.h"
#include "core/os/vectors.h"
#include "core/machine/interp.h"
#include "core/m68k/m68k.h"
#include "core/m68k/cpu_state.h"

// ExecBase fields beyond those every library uses.
constexpr uint32_t EXEC_TDNESTCNT = HLE_EXEC_BASE + 295;      // TDNestCnt, -1 = multitasking on
constexpr uint32_t EXEC_PORTLIST = HLE_EXEC_BASE + 392;       // PortList
constexpr uint32_t EXEC_SEMAPHORELIST = HLE_EXEC_BASE + 532;  // SemaphoreList

// SignalSemaphore (46 bytes): ss_NestCount i16 +14, ss_WaitQueue (a MinList)
// +16, ss_MultipleLink +28, ss_Owner +40, ss_QueueCount i16 +44.
constexpr uint32_t SS_NESTCOUNT = 14;
constexpr uint32_t SS_WAITQUEUE = 16;
constexpr uint32_t SS_OWNER = 40;
constexpr uint32_t SS_QUEUECOUNT = 44;
constexpr uint32_t SS_SIZE = 46;

// A copy longer than the 24-bit address space can only be a broken count.
constexpr uint32_t COPY_LIMIT = 0x1000000;

static uint32_t this_task(Machine& m)
{
    return hle_r32(m, EXEC_THIS_TASK);
}

// The return address a vector was called with, taken off the stack.
static uint32_t pop_return(Machine& m)
{
    uint32_t pc = hle_r32(m, m.cpu.a[7]);
    m.cpu.a[7] += 4;
    return pc;
}

// Supervisor: the routine in A5 runs in supervisor mode on an exception
// frame of the caller's return address and SR, and ends with RTE.
static int supervisor(Machine& m)
{
    CpuState& cpu = m.cpu;
    uint32_t pc = pop_return(m);
    uint16_t sr = interp_sr(cpu);
    interp_change_sr(cpu, (uint16_t)(sr | SR_S));
    cpu.a[7] -= 4;
    hle_w32(m, cpu.a[7], pc);
    cpu.a[7] -= 2;
    hle_w16(m, cpu.a[7], sr);
    cpu.pc = cpu.a[5];
    return 1;
}

// SuperState: supervisor mode on the caller's own stack; D0 = the
// supervisor stack to give back to UserState, or 0 when already there.
static int super_state(Machine& m)
{
    CpuState& cpu = m.cpu;
    uint32_t pc = pop_return(m);
    if (cpu.sr & SR_S) {
        cpu.d[0] = 0;
    } else {
        cpu.d[0] = cpu.other_sp;
        cpu.other_sp = cpu.a[7];
        cpu.sr |= SR_S;
    }
    cpu.pc = pc;
    return 1;
}

static int user_state(Machine& m)
{
    CpuState& cpu = m.cpu;
    uint32_t pc = pop_return(m);
    cpu.sr &= (uint16_t)~SR_S;
    cpu.other_sp = cpu.d[0];
    cpu.pc = pc;
    return 1;
}

static void disable(Machine& m)
{
    hle_w16(m, INTENA, INTF_INTEN);
    hle_w8(m, EXEC_IDNESTCNT, (uint8_t)(hle_r8(m, EXEC_IDNESTCNT) + 1));
}

static void enable(Machine& m)
{
    int8_t count = (int8_t)(hle_r8(m, EXEC_IDNESTCNT) - 1);
    hle_w8(m, EXEC_IDNESTCNT, (uint8_t)count);
    if (count < 0)
        hle_w16(m, INTENA, INTF_SETCLR | INTF_INTEN);
}

static void add_to_count(Machine& m, uint32_t address, int delta)
{
    hle_w8(m, address, (uint8_t)(hle_r8(m, address) + delta));
}

static uint32_t int_vector(uint32_t number)
{
    return EXEC_INTVECTS + IV_SIZE * (number & 15);
}

static void set_int_vector(Machine& m)
{
    uint32_t vector = int_vector(m.cpu.d[0]);
    uint32_t node = m.cpu.a[1];
    m.cpu.d[0] = hle_r32(m, vector + IV_NODE);
    hle_w32(m, vector + IV_DATA, node ? hle_r32(m, node + IS_DATA) : 0);
    hle_w32(m, vector + IV_CODE, node ? hle_r32(m, node + IS_CODE) : 0);
    hle_w32(m, vector + IV_NODE, node);
}

// The server List of an interrupt, or 0 (and the run ends) when the
// interrupt has a handler of its own instead.
static uint32_t server_list(Machine& m, const char* verb)
{
    uint32_t number = m.cpu.d[0] & 15;
    uint32_t vector = int_vector(number);
    if (hle_r32(m, vector + IV_CODE) != HLE_SERVER_CHAIN) {
        amiga_fatal(m, "%sIntServer on interrupt %u, which has no server list", verb, number);
        return 0;
    }
    return hle_r32(m, vector + IV_DATA);
}

static void add_int_server(Machine& m)
{
    uint32_t list = server_list(m, "Add");
    if (!list)
        return;
    hle_enqueue(m, list, m.cpu.a[1]);
    hle_w16(m, INTENA, (uint16_t)(INTF_SETCLR | 1u << (m.cpu.d[0] & 15)));
}

static void rem_int_server(Machine& m)
{
    uint32_t list = server_list(m, "Rem");
    if (!list)
        return;
    hle_remove(m, m.cpu.a[1]);
    if (!hle_r32(m, hle_r32(m, list)))
        hle_w16(m, INTENA, (uint16_t)(1u << (m.cpu.d[0] & 15)));
}

// Cause: a software interrupt is queued once however often it is caused
// before it runs; the dispatcher runs the queue when SOFTINT is served.
void hle_cause(Machine& m, uint32_t node)
{
    HleState& h = m.hle;
    if (hle_r8(m, node + LN_TYPE) == NT_SOFTINT)
        return;
    if (h.soft_count < 0 || h.soft_count >= HLE_MAX_SOFTINTS) {
        amiga_fatal(m, "more than 16 software interrupts pending");
        return;
    }
    hle_w8(m, node + LN_TYPE, NT_SOFTINT);
    h.soft_queue[h.soft_count++] = node;
    hle_w16(m, INTREQ, INTF_SETCLR | INTF_SOFTINT);
}

static void link_after(Machine& m, uint32_t pred, uint32_t node)
{
    uint32_t succ = hle_r32(m, pred + LN_SUCC);
    hle_w32(m, node + LN_SUCC, succ);
    hle_w32(m, node + LN_PRED, pred);
    hle_w32(m, succ + LN_PRED, node);
    hle_w32(m, pred + LN_SUCC, node);
}

// Insert after A2, or at the head when A2 is 0: the list header stands in
// as the node before the first.
static void insert(Machine& m)
{
    link_after(m, m.cpu.a[2] ? m.cpu.a[2] : m.cpu.a[0], m.cpu.a[1]);
}

static uint32_t rem_tail(Machine& m, uint32_t list)
{
    uint32_t last = hle_r32(m, list + LH_TAILPRED);
    uint32_t pred = hle_r32(m, last + LN_PRED);
    if (!pred) // lh_TailPred names the header itself: the list is empty
        return 0;
    hle_w32(m, list + LH_TAILPRED, pred);
    hle_w32(m, pred + LN_SUCC, list + LH_TAIL);
    return last;
}

// The first node after start (a list header or a node) named name; nodes
// without a name are passed over.
static uint32_t find_name(Machine& m, uint32_t start, uint32_t name)
{
    char wanted[64];
    char seen[64];
    hle_name(m, name, wanted);
    uint32_t node = hle_r32(m, start + LN_SUCC);
    for (int steps = 0; hle_r32(m, node + LN_SUCC); steps++) {
        if (steps == LIST_WALK_LIMIT) {
            amiga_fatal(m, "exec list at 0x%06X does not end", start & 0xFFFFFF);
            return 0;
        }
        uint32_t node_name = hle_r32(m, node + LN_NAME);
        if (node_name) {
            hle_name(m, node_name, seen);
            if (std::strcmp(seen, wanted) == 0)
                return node;
        }
        node = hle_r32(m, node + LN_SUCC);
    }
    return 0;
}

static void find_task(Machine& m)
{
    if (m.cpu.a[1]) {
        amiga_fatal(m, "FindTask by name is not implemented");
        return;
    }
    m.cpu.d[0] = this_task(m);
}

static void set_task_pri(Machine& m)
{
    uint32_t task = m.cpu.a[1];
    int8_t old = (int8_t)hle_r8(m, task + LN_PRI);
    hle_w8(m, task + LN_PRI, (uint8_t)m.cpu.d[0]);
    m.cpu.d[0] = (uint32_t)(int32_t)old;
}

static void set_signal(Machine& m)
{
    uint32_t task = this_task(m);
    uint32_t old = hle_r32(m, task + TC_SIGRECVD);
    uint32_t change = m.cpu.d[1];
    hle_w32(m, task + TC_SIGRECVD, (old & ~change) | (m.cpu.d[0] & change));
    m.cpu.d[0] = old;
}

static void signal(Machine& m)
{
    uint32_t task = m.cpu.a[1];
    hle_w32(m, task + TC_SIGRECVD, hle_r32(m, task + TC_SIGRECVD) | m.cpu.d[0]);
}

int32_t hle_exec_alloc_signal(Machine& m, int32_t number)
{
    uint32_t task = this_task(m);
    uint32_t allocated = hle_r32(m, task + TC_SIGALLOC);
    if (number < 0) {
        number = 31;
        while (number >= 0 && (allocated >> number & 1))
            number--;
        if (number < 0)
            return -1;
    } else if (number > 31 || (allocated >> number & 1)) {
        return -1;
    }
    uint32_t bit = 1u << number;
    hle_w32(m, task + TC_SIGALLOC, allocated | bit);
    hle_w32(m, task + TC_SIGRECVD, hle_r32(m, task + TC_SIGRECVD) & ~bit);
    return number;
}

void hle_exec_free_signal(Machine& m, uint32_t number)
{
    if (number > 31)
        return;
    uint32_t task = this_task(m);
    hle_w32(m, task + TC_SIGALLOC, hle_r32(m, task + TC_SIGALLOC) & ~(1u << number));
}

static void add_port(Machine& m)
{
    uint32_t port = m.cpu.a[1];
    hle_new_list(m, port + MP_MSGLIST, NT_MESSAGE);
    hle_w8(m, port + LN_TYPE, NT_MSGPORT);
    hle_enqueue(m, EXEC_PORTLIST, port);
}

static void put_msg(Machine& m)
{
    uint32_t port = m.cpu.a[0];
    uint32_t message = m.cpu.a[1];
    if (hle_dos_packet(m, port, message))
        return;
    hle_w8(m, message + LN_TYPE, NT_MESSAGE);
    hle_put_msg(m, port, message);
}

// InitSemaphore keeps the node's priority and name (bytes 9-13), which the
// caller has set before AddSemaphore puts it on the list by them.
static void init_semaphore(Machine& m, uint32_t semaphore)
{
    for (uint32_t i = SS_NESTCOUNT; i < SS_SIZE; i++)
        hle_w8(m, semaphore + i, 0);
    hle_w8(m, semaphore + LN_TYPE, NT_SIGNALSEM);
    // The wait queue is a MinList: no type byte follows its three pointers.
    uint32_t queue = semaphore + SS_WAITQUEUE;
    hle_w32(m, queue + LH_HEAD, queue + LH_TAIL);
    hle_w32(m, queue + LH_TAILPRED, queue);
    hle_w16(m, semaphore + SS_QUEUECOUNT, 0xFFFF);
}

static void add_to_word(Machine& m, uint32_t address, int delta)
{
    hle_w16(m, address, (uint16_t)(hle_r16(m, address) + delta));
}

// With one task a semaphore is either free or held by it: obtaining one
// that another task holds could only wait for ever.
static void obtain_semaphore(Machine& m)
{
    uint32_t semaphore = m.cpu.a[0];
    uint32_t owner = hle_r32(m, semaphore + SS_OWNER);
    uint32_t task = this_task(m);
    if (owner && owner != task) {
        amiga_fatal(m, "exec: semaphore 0x%06X is held by task 0x%06X; only one task runs",
                    semaphore & 0xFFFFFF, owner & 0xFFFFFF);
        return;
    }
    hle_w32(m, semaphore + SS_OWNER, task);
    add_to_word(m, semaphore + SS_NESTCOUNT, 1);
    add_to_word(m, semaphore + SS_QUEUECOUNT, 1);
    m.cpu.d[0] = 1;
}

static void release_semaphore(Machine& m)
{
    uint32_t semaphore = m.cpu.a[0];
    add_to_word(m, semaphore + SS_NESTCOUNT, -1);
    add_to_word(m, semaphore + SS_QUEUECOUNT, -1);
    if ((int16_t)hle_r16(m, semaphore + SS_NESTCOUNT) <= 0)
        hle_w32(m, semaphore + SS_OWNER, 0);
}

static void add_semaphore(Machine& m)
{
    init_semaphore(m, m.cpu.a[1]);
    hle_enqueue(m, EXEC_SEMAPHORELIST, m.cpu.a[1]);
}

// Byte by byte and forwards: a copy onto an overlapping higher address
// repeats the first bytes through the block.
static void copy_mem(Machine& m)
{
    uint32_t from = m.cpu.a[0];
    uint32_t to = m.cpu.a[1];
    uint32_t size = m.cpu.d[0];
    if (size > COPY_LIMIT) {
        amiga_fatal(m, "CopyMem(0x%06X, 0x%06X, %u) is longer than the address space",
                    from & 0xFFFFFF, to & 0xFFFFFF, size);
        return;
    }
    for (uint32_t i = 0; i < size; i++)
        hle_w8(m, to + i, hle_r8(m, from + i));
}

// The 68000 has no cache; CACR is a plain register of the core.
static void cache_control(Machine& m)
{
    uint32_t old = m68k_get_reg(M68K_REG_CACR);
    uint32_t mask = m.cpu.d[1];
    m68k_set_reg(M68K_REG_CACR, (old & ~mask) | (m.cpu.d[0] & mask));
    m.cpu.d[0] = old;
}

static void alert(Machine& m)
{
    amiga_fatal(m, "exec Alert(0x%08X)", m.cpu.d[7]);
}

// The deepest vector that exec answers, AttemptSemaphoreShared.
constexpr uint16_t EXEC_NEGSIZE = 720;
static_assert(HLE_EXEC_BASE - EXEC_NEGSIZE >= 0xBFF000, "exec's low slots select no CIA");

static const HleVector exec_vectors[] = {
    {30, "Supervisor", supervisor},
    {96, "FindResident", hle_done<exec_vec_find_resident>},
    {108, "Alert", hle_done<alert>},
    {120, "Disable", hle_done<disable>},
    {126, "Enable", hle_done<enable>},
    {132, "Forbid", [](Machine& m) { add_to_count(m, EXEC_TDNESTCNT, 1); return 0; }},
    {138, "Permit", [](Machine& m) { add_to_count(m, EXEC_TDNESTCNT, -1); return 0; }},
    {150, "SuperState", super_state},
    {156, "UserState", user_state},
    {162, "SetIntVector", hle_done<set_int_vector>},
    {168, "AddIntServer", hle_done<add_int_server>},
    {174, "RemIntServer", hle_done<rem_int_server>},
    {180, "Cause", [](Machine& m) { hle_cause(m, m.cpu.a[1]); return 0; }},
    {198, "AllocMem", hle_done<exec_vec_alloc_mem>},
    {204, "AllocAbs", hle_done<exec_vec_alloc_abs>},
    {210, "FreeMem", hle_done<exec_vec_free_mem>},
    {216, "AvailMem", hle_done<exec_vec_avail_mem>},
    {222, "AllocEntry", HLE_UNPROVIDED},
    {228, "FreeEntry", hle_done<exec_vec_free_entry>},
    {234, "Insert", hle_done<insert>},
    {240, "AddHead", [](Machine& m) { link_after(m, m.cpu.a[0], m.cpu.a[1]); return 0; }},
    {246, "AddTail", [](Machine& m) { hle_add_tail(m, m.cpu.a[0], m.cpu.a[1]); return 0; }},
    {252, "Remove", [](Machine& m) { hle_remove(m, m.cpu.a[1]); return 0; }},
    {258, "RemHead", [](Machine& m) { m.cpu.d[0] = hle_rem_head(m, m.cpu.a[0]); return 0; }},
    {264, "RemTail", [](Machine& m) { m.cpu.d[0] = rem_tail(m, m.cpu.a[0]); return 0; }},
    {270, "Enqueue", [](Machine& m) { hle_enqueue(m, m.cpu.a[0], m.cpu.a[1]); return 0; }},
    {276, "FindName", [](Machine& m) { m.cpu.d[0] = find_name(m, m.cpu.a[0], m.cpu.a[1]); return 0; }},
    {282, "AddTask", HLE_UNPROVIDED},
    {288, "RemTask", HLE_UNPROVIDED},
    {294, "FindTask", hle_done<find_task>},
    {300, "SetTaskPri", hle_done<set_task_pri>},
    {306, "SetSignal", hle_done<set_signal>},
    {318, "Wait", exec_vec_wait},
    {324, "Signal", hle_done<signal>},
    {330, "AllocSignal",
     [](Machine& m) {
         m.cpu.d[0] = (uint32_t)hle_exec_alloc_signal(m, (int8_t)m.cpu.d[0]);
         return 0;
     }},
    {336, "FreeSignal", [](Machine& m) { hle_exec_free_signal(m, m.cpu.d[0]); return 0; }},
    {342, "AllocTrap", HLE_UNPROVIDED},
    {354, "AddPort", hle_done<add_port>},
    {360, "RemPort", [](Machine& m) { hle_remove(m, m.cpu.a[1]); return 0; }},
    {366, "PutMsg", hle_done<put_msg>},
    {372, "GetMsg", [](Machine& m) { m.cpu.d[0] = hle_rem_head(m, m.cpu.a[0] + MP_MSGLIST); return 0; }},
    {378, "ReplyMsg", [](Machine& m) { hle_reply_msg(m, m.cpu.a[1]); return 0; }},
    {384, "WaitPort", exec_vec_wait_port},
    {390, "FindPort", [](Machine& m) { m.cpu.d[0] = find_name(m, EXEC_PORTLIST, m.cpu.a[1]); return 0; }},
    {408, "OldOpenLibrary", exec_vec_old_open_library},
    {414, "CloseLibrary", hle_done<exec_vec_close_library>},
    {420, "SetFunction", hle_done<exec_vec_set_function>},
    {444, "OpenDevice", hle_done<exec_vec_open_device>},
    {450, "CloseDevice", hle_done<exec_vec_close_device>},
    {456, "DoIO", exec_vec_do_io},
    {462, "SendIO", hle_done<exec_vec_send_io>},
    {468, "CheckIO", hle_done<exec_vec_check_io>},
    {474, "WaitIO", exec_vec_wait_io},
    {480, "AbortIO", hle_done<exec_vec_abort_io>},
    {498, "OpenResource", HLE_UNPROVIDED},
    {522, "RawDoFmt", hle_exec_raw_do_fmt},
    {552, "OpenLibrary", exec_vec_open_library},
    {558, "InitSemaphore", [](Machine& m) { init_semaphore(m, m.cpu.a[0]); return 0; }},
    {564, "ObtainSemaphore", hle_done<obtain_semaphore>},
    {570, "ReleaseSemaphore", hle_done<release_semaphore>},
    {576, "AttemptSemaphore", hle_done<obtain_semaphore>},
    {594, "FindSemaphore",
     [](Machine& m) {
         m.cpu.d[0] = find_name(m, EXEC_SEMAPHORELIST, m.cpu.a[1]);
         return 0;
     }},
    {600, "AddSemaphore", hle_done<add_semaphore>},
    {606, "RemSemaphore", [](Machine& m) { hle_remove(m, m.cpu.a[1]); return 0; }},
    {624, "CopyMem", hle_done<copy_mem>},
    {630, "CopyMemQuick", hle_done<copy_mem>},
    {636, "CacheClearU", hle_nothing},
    {642, "CacheClearE", hle_nothing},
    {648, "CacheControl", hle_done<cache_control>},
    {654, "CreateIORequest", hle_done<exec_vec_create_io_request>},
    {660, "DeleteIORequest", HLE_UNPROVIDED},
    {666, "CreateMsgPort", hle_done<exec_vec_create_msg_port>},
    {672, "DeleteMsgPort", HLE_UNPROVIDED},
    {678, "ObtainSemaphoreShared", hle_done<obtain_semaphore>},
    {684, "AllocVec", hle_done<exec_vec_alloc_vec>},
    {690, "FreeVec", hle_done<exec_vec_free_vec>},
    {696, "CreatePool", HLE_UNPROVIDED},
    {702, "DeletePool", HLE_UNPROVIDED},
    {708, "AllocPooled", HLE_UNPROVIDED},
    {714, "FreePooled", HLE_UNPROVIDED},
    {720, "AttemptSemaphoreShared", hle_done<obtain_semaphore>},
};

const HleVectorTable hle_exec_vectors = {"exec.library", HLE_PAGE_EXEC, HLE_EXEC_BASE, EXEC_NEGSIZE,
                                         exec_vectors};
