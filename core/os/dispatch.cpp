// The dispatcher of the reserved range: library calls, exceptions and
// interrupts, internal entries, and the continuations that let native code
// call 68000 routines without nesting the 68000.
#include "core/machine/amiga.h"
#include "core/machine/cia.h"
#include "core/machine/custom.h"
#include "core/machine/sched.h"
#include "core/os/hle.h"
#include "core/os/structs.h"
#include "core/os/vectors.h"
#include "core/machine/interp.h"
#include "core/m68k/cpu_state.h"

constexpr int SOFTINT_BIT = 2; // INTF_SOFTINT
constexpr uint8_t CIA_SDR = 12; // serial data register
constexpr uint8_t CIA_ICR = 13; // interrupt control register, cleared by reading
constexpr uint8_t CIA_ICR_SP = 0x08;

static void return_from_subroutine(Machine& m)
{
    m.cpu.pc = hle_r32(m, m.cpu.a[7]);
    m.cpu.a[7] += 4;
}

// RTE: the popped SR sets the trace, supervisor and mask bits and the flags;
// leaving supervisor mode brings the user stack back.
static void return_from_exception(Machine& m)
{
    CpuState& cpu = m.cpu;
    uint16_t sr = hle_r16(m, cpu.a[7]);
    cpu.pc = hle_r32(m, cpu.a[7] + 2);
    cpu.a[7] += 6;
    interp_change_sr(cpu, sr);
}

// The registers an interrupt may change that the interrupted code expects
// back: D0 D1 A0 A1 A5 A6.
static void save_registers(const CpuState& cpu, HleFrame& frame)
{
    frame.save[0] = cpu.d[0];
    frame.save[1] = cpu.d[1];
    frame.save[2] = cpu.a[0];
    frame.save[3] = cpu.a[1];
    frame.save[4] = cpu.a[5];
    frame.save[5] = cpu.a[6];
}

static void restore_registers(CpuState& cpu, const HleFrame& frame)
{
    cpu.d[0] = frame.save[0];
    cpu.d[1] = frame.save[1];
    cpu.a[0] = frame.save[2];
    cpu.a[1] = frame.save[3];
    cpu.a[5] = frame.save[4];
    cpu.a[6] = frame.save[5];
}

static void acknowledge(Machine& m, int bit)
{
    hle_w16(m, INTREQ, (uint16_t)(1u << (bit & 15)));
}

int hle_call(Machine& m, const HleFrame& frame, uint32_t target)
{
    HleState& h = m.hle;
    if (h.frame_depth < 0 || h.frame_depth >= HLE_MAX_FRAMES) {
        amiga_fatal(m, "HLE continuation stack overflow");
        return 0;
    }
    h.frames[h.frame_depth++] = frame;
    m.cpu.a[7] -= 4;
    hle_w32(m, m.cpu.a[7], HLE_CONTINUE);
    m.cpu.pc = target;
    return 1;
}

// Calls interrupt code (a server, handler, software interrupt or input
// handler) with the registers the system gives it.
static void call_interrupt_code(Machine& m, const HleFrame& frame, uint32_t data, uint32_t code,
                                uint32_t a0)
{
    if (!hle_call(m, frame, code))
        return;
    m.cpu.d[1] = m.paula.intena & m.paula.intreq;
    m.cpu.a[0] = a0;
    m.cpu.a[1] = data;
    m.cpu.a[5] = code;
    m.cpu.a[6] = HLE_EXEC_BASE;
}

static void call_node(Machine& m, HleFrame frame, uint32_t node, uint32_t a0)
{
    frame.node = node;
    call_interrupt_code(m, frame, hle_r32(m, node + IS_DATA), hle_r32(m, node + IS_CODE), a0);
}

// True when the node after the given one is a real node, not the list's tail.
static bool has_next(Machine& m, uint32_t next)
{
    return next && hle_r32(m, next);
}

void hle_end(Machine& m, const HleFrame& frame)
{
    HleState& h = m.hle;
    if (hle_input_pending(m) && h.input_handed == 0) {
        h.input_handed = h.input_queued;
        HleFrame input = frame;
        input.kind = HLE_FRAME_INPUT;
        call_node(m, input, hle_r32(m, HLE_INPUT_HANDLERS), HLE_INPUT_EVENTS);
        return;
    }
    restore_registers(m.cpu, frame);
    return_from_exception(m);
}

void hle_next_soft(Machine& m, const HleFrame& frame)
{
    HleState& h = m.hle;
    if (h.soft_count <= 0) {
        hle_end(m, frame);
        return;
    }
    if (h.soft_count > HLE_MAX_SOFTINTS) {
        amiga_fatal(m, "HLE software interrupt queue holds %d entries", h.soft_count);
        return;
    }
    uint32_t node = h.soft_queue[0];
    for (int i = 1; i < h.soft_count; i++)
        h.soft_queue[i - 1] = h.soft_queue[i];
    h.soft_queue[--h.soft_count] = 0;
    hle_w8(m, node + LN_TYPE, NT_INTERRUPT);
    HleFrame soft = frame;
    soft.kind = HLE_FRAME_SOFTINT;
    call_node(m, soft, node, CUSTOM);
}

// Autovectored interrupt of a level: serves the highest enabled and
// requested INTREQ bit of that level through its IntVects entry.
static void deliver_interrupt(Machine& m, int level)
{
    uint16_t bits = m.paula.intena & m.paula.intreq & custom_level_bits[level];
    if (!bits || !(m.paula.intena & INTF_INTEN)) {
        return_from_exception(m);
        return;
    }
    int bit = 15;
    while (!(bits & 1u << bit))
        bit--;
    uint32_t vector = EXEC_INTVECTS + IV_SIZE * (uint32_t)bit;
    uint32_t data = hle_r32(m, vector + IV_DATA);
    uint32_t code = hle_r32(m, vector + IV_CODE);
    HleFrame frame{};
    frame.kind = HLE_FRAME_INTERRUPT;
    frame.stage = level;
    frame.bit = bit;
    save_registers(m.cpu, frame);
    if (bit == SOFTINT_BIT && code == 0) {
        hle_w16(m, INTREQ, INTF_SOFTINT);
        frame.kind = HLE_FRAME_SOFTINT;
        hle_next_soft(m, frame);
    } else if (code == HLE_SERVER_CHAIN) {
        uint32_t first = hle_r32(m, data);
        if (hle_r32(m, first)) {
            frame.kind = HLE_FRAME_SERVER;
            call_node(m, frame, first, CUSTOM);
        } else {
            acknowledge(m, bit);
            hle_end(m, frame);
        }
    } else if (code == 0) {
        acknowledge(m, bit);
        hle_end(m, frame);
    } else {
        // A handler of SetIntVector clears INTREQ itself, as on the real system.
        call_interrupt_code(m, frame, data, code, CUSTOM);
    }
}

static void continue_frame(Machine& m)
{
    HleState& h = m.hle;
    if (h.frame_depth <= 0) {
        amiga_fatal(m, "HLE continuation reached with nothing to continue");
        return;
    }
    if (h.frame_depth > HLE_MAX_FRAMES) {
        amiga_fatal(m, "HLE continuation stack overflow");
        return;
    }
    HleFrame frame = h.frames[--h.frame_depth];
    switch (frame.kind) {
    case HLE_FRAME_INTERRUPT:
        hle_end(m, frame);
        break;
    case HLE_FRAME_SERVER: {
        // A server that returns with Z set passes the interrupt on.
        uint32_t next = hle_r32(m, frame.node);
        if (m.cpu.z && has_next(m, next)) {
            call_node(m, frame, next, CUSTOM);
        } else {
            acknowledge(m, frame.bit);
            hle_end(m, frame);
        }
        break;
    }
    case HLE_FRAME_SOFTINT:
        hle_next_soft(m, frame);
        break;
    case HLE_FRAME_INPUT: {
        // Each input handler returns the event list for the next one.
        uint32_t next = hle_r32(m, frame.node);
        if (m.cpu.d[0] && has_next(m, next)) {
            call_node(m, frame, next, m.cpu.d[0]);
        } else {
            hle_input_take(m);
            restore_registers(m.cpu, frame);
            return_from_exception(m);
        }
        break;
    }
    case HLE_FRAME_LIBOPEN:
        hle_exec_lib_continue(m, frame);
        break;
    case HLE_FRAME_PUTCHAR:
        hle_exec_fmt_continue(m, frame);
        break;
    default:
        amiga_fatal(m, "bad HLE frame kind %d", frame.kind);
        break;
    }
}

// The poll of a pending Wait, WaitPort or WaitIO; 1 while it goes on.
static int wait_poll(Machine& m)
{
    HleState& h = m.hle;
    uint32_t task = hle_r32(m, EXEC_THIS_TASK);
    uint32_t received = hle_r32(m, task + TC_SIGRECVD);
    uint32_t got = received & h.wait_mask;
    if (!got)
        return 1;
    hle_w32(m, task + TC_SIGRECVD, received & ~got);
    uint32_t result = got;
    if (h.wait_port) {
        uint32_t first = hle_r32(m, h.wait_port + MP_MSGLIST + LH_HEAD);
        if (!hle_r32(m, first))
            return 1; // a signal without a message: keep waiting
        h.wait_port = 0;
        result = first;
    }
    hle_w32(m, task + TC_SIGWAIT, 0);
    m.cpu.d[0] = result;
    if (h.wait_request) {
        if (hle_r8(m, h.wait_request + LN_TYPE) != NT_REPLYMSG)
            return 1;
        hle_exec_io_done(m, h.wait_request);
        h.wait_request = 0;
    }
    return_from_subroutine(m);
    return 0;
}

static void set_z_and_return(Machine& m)
{
    m.cpu.z = 1;
    return_from_subroutine(m);
}

static uint8_t cia_register(Machine& m, CiaState& cia, int reg)
{
    sched_catch_up(m, m.cycles);
    return cia_read(m, cia, reg);
}

static int internal_entry(Machine& m, uint32_t offset)
{
    switch (HLE_BASE + 0xF000 + offset) {
    case HLE_BOOT_RETURN:
        boot_return(m);
        return 0;
    case HLE_WAIT_TOF:
        if (m.frame_count < m.hle.tof_frame)
            return 1;
        return_from_subroutine(m);
        return 0;
    case HLE_CONTINUE:
        continue_frame(m);
        return 0;
    case HLE_VERTB_SERVER:
        hle_gfx_vblank(m);
        hle_input_vblank(m);
        hle_int_vblank(m);
        set_z_and_return(m);
        return 0;
    case HLE_PORTS_SERVER:
        if (cia_register(m, m.cia_a, CIA_ICR) & CIA_ICR_SP)
            hle_input_key(m, cia_register(m, m.cia_a, CIA_SDR));
        set_z_and_return(m);
        return 0;
    case HLE_EXTER_SERVER:
        cia_register(m, m.cia_b, CIA_ICR);
        set_z_and_return(m);
        return 0;
    case HLE_DOS_BOOT:
        hle_dos_boot(m);
        return 0;
    case HLE_CLI_RETURN:
        hle_dos_cli_return(m);
        return 0;
    case HLE_DELAY_WAIT:
        if (m.frame_count < m.hle.delay_until)
            return 1;
        return_from_subroutine(m);
        return 0;
    case HLE_WAIT:
        return wait_poll(m);
    case HLE_INPUT_HANDLER:
        hle_int_input(m);
        return_from_subroutine(m);
        return 0;
    case HLE_AUDIO_INTERRUPT:
        hle_audio_interrupt(m, (int)(m.cpu.a[1] & 3));
        return_from_subroutine(m);
        return 0;
    case HLE_KEYBOARD:
        hle_input_key(m, cia_register(m, m.cia_a, CIA_SDR));
        return_from_subroutine(m);
        return 0;
    case HLE_NOP:
        return_from_subroutine(m);
        return 0;
    default: // includes HLE_SERVER_CHAIN, a marker that is never jumped to
        amiga_fatal(m, "jump to internal HLE entry 0x%03X", offset);
        return 0;
    }
}

// Below exec's jump table lies the CIA space, where a word that selects no
// CIA reads 0xFFFF: a call past the table takes a line-F exception at the
// very address it jumped to. Programs of the version that ExecBase reports
// never call those vectors; one that does learns which. True when the
// exception was such a call and the run has ended.
static bool beyond_exec_table(Machine& m, int vector)
{
    constexpr int VECTOR_LINE_F = 11;
    constexpr uint32_t LVO_REACH = 0x8000; // a JSR d16(A6) reaches 32 KB below the base
    const CpuState& cpu = m.cpu;
    uint16_t sr = hle_r16(m, cpu.a[7]);
    uint32_t pc = hle_r32(m, cpu.a[7] + 2) & 0xFFFFFF;
    uint32_t lvo = HLE_EXEC_BASE - pc;
    uint32_t negsize = hle_exec_vectors.negsize;
    if (vector != VECTOR_LINE_F || lvo <= negsize || lvo > LVO_REACH || lvo % 6)
        return false;
    // The return address is on the stack of the calling code: the
    // supervisor stack past the exception frame, or the user stack.
    uint32_t caller = hle_r32(m, sr & SR_S ? cpu.a[7] + 6 : cpu.other_sp);
    amiga_fatal(m, "%s LVO -%u (0x%03X) lies beyond its jump table of %u bytes, called from 0x%06X",
                hle_exec_vectors.name, lvo, lvo, negsize, caller & 0xFFFFFF);
    return true;
}

static void exception(Machine& m, int vector)
{
    if (vector >= 25 && vector <= 30) {
        deliver_interrupt(m, vector - 24);
        return;
    }
    if (beyond_exec_table(m, vector))
        return;
    amiga_fatal(m, "unhandled exception %d, stacked SR 0x%04X PC 0x%06X", vector,
                hle_r16(m, m.cpu.a[7]), hle_r32(m, m.cpu.a[7] + 2) & 0xFFFFFF);
}

// The name of the library behind a page: a stub's own ln_Name, else its
// table's name.
static const char* library_name(Machine& m, uint32_t page, char stub_name[64])
{
    if (page >= HLE_PAGE_STUB && page < HLE_PAGE_VECTORS &&
        (int)(page - HLE_PAGE_STUB) < m.hle.stub_count) {
        hle_name(m, hle_r32(m, m.hle.stub_bases[page - HLE_PAGE_STUB] + LN_NAME), stub_name);
        return stub_name;
    }
    const HleVectorTable* table = hle_vector_table(page);
    return table ? table->name : "unknown library";
}

// A vector that its table names but leaves out is named in the message too.
static void not_implemented(Machine& m, uint32_t page, uint32_t offset, uint32_t caller)
{
    char stub_name[64];
    const char* library = library_name(m, page, stub_name);
    const HleVectorTable* table = hle_vector_table(page);
    const HleVector* vector = table ? hle_vector(*table, offset) : nullptr;
    amiga_fatal(m, "%s LVO -%u (0x%03X) %s%sis not implemented, called from 0x%06X", library,
                offset, offset, vector ? vector->name : "", vector ? " " : "", caller & 0xFFFFFF);
}

int hle_dispatch(Machine& m)
{
    uint32_t pc = m.cpu.pc & 0xFFFFFF;
    uint32_t page = pc >> 12 & 0x1F;
    uint32_t offset = pc & 0xFFF;
    uint32_t caller = hle_r32(m, m.cpu.a[7]);
    if (page == HLE_PAGE_VECTORS) {
        if (offset >= 0x400)
            return internal_entry(m, offset);
        exception(m, (int)(offset >> 2));
        return 0;
    }
    if (page < HLE_PAGE_STUB && offset <= 0x5FF)
        m.hle.calls[page][offset / 6]++;
    int result = hle_vector_call(m, page, offset);
    if (result < 0)
        not_implemented(m, page, offset, caller);
    else if (result == 0)
        return_from_subroutine(m);
    return 0;
}
