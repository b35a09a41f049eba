// Running the 68000 core on the machine. The authoritative registers live in
// the machine's CpuState: the core is loaded before each run and stored back
// after it, so that the operating system and the hacks can change them
// between runs and a state file holds the whole CPU.
#include "core/machine/interp.h"

#include <algorithm>
#include <utility>

#include "core/machine/amiga.h"
#include "core/m68k/m68k.h"
#include "core/m68k/run.h"
#include "core/machine/custom.h"
#include "core/machine/mem.h"
#include "core/machine/sched.h"

// The machine that the core's memory callbacks serve, bound at every boot.
static Machine* interp_m;

unsigned m68k_read_memory_8(unsigned address)
{
    return mem_read8(*interp_m, address);
}

unsigned m68k_read_memory_16(unsigned address)
{
    return mem_read16(*interp_m, address);
}

unsigned m68k_read_memory_32(unsigned address)
{
    return mem_read32(*interp_m, address);
}

void m68k_write_memory_8(unsigned address, unsigned value)
{
    mem_write8(*interp_m, address, (uint8_t)value);
}

void m68k_write_memory_16(unsigned address, unsigned value)
{
    mem_write16(*interp_m, address, (uint16_t)value);
}

void m68k_write_memory_32(unsigned address, unsigned value)
{
    mem_write32(*interp_m, address, value);
}

void interp_bind(Machine& m)
{
    interp_m = &m;
}

void interp_init(Machine& m)
{
    interp_bind(m);
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    m68k_pulse_reset();
    m68k_set_reset_cycles(0);
}

uint64_t amiga_now(Machine& m)
{
    if (!m.in_insn)
        return m.cycles;
    return m.cycles + m68ki_cycles[m68k_current_opcode() & 0xFFFF];
}

uint16_t interp_sr(const CpuState& cpu)
{
    return (uint16_t)(cpu.sr | cpu.x << 4 | cpu.n << 3 | cpu.z << 2 | cpu.v << 1 | cpu.c);
}

void interp_set_sr(CpuState& cpu, uint16_t sr)
{
    cpu.sr = sr & 0xA700;
    cpu.x = sr >> 4 & 1;
    cpu.n = sr >> 3 & 1;
    cpu.z = sr >> 2 & 1;
    cpu.v = sr >> 1 & 1;
    cpu.c = sr & 1;
}

void interp_change_sr(CpuState& cpu, uint16_t sr)
{
    bool was_super = cpu.sr & SR_S;
    interp_set_sr(cpu, sr);
    if (was_super != (bool)(sr & SR_S))
        std::swap(cpu.a[7], cpu.other_sp);
}

// The core's register file holds A7 as the active stack pointer and the
// other one beside it, as CpuState does.
static void load_core(const CpuState& cpu)
{
    uint32_t sr = interp_sr(cpu);
    m68k_cpu.sr = sr & SR_SYSTEM;
    m68k_cpu.ccr = sr & 0x1F;
    for (int i = 0; i < 8; i++)
        m68k_cpu.r[i] = cpu.d[i];
    for (int i = 0; i < 8; i++)
        m68k_cpu.r[8 + i] = cpu.a[i];
    m68k_cpu.other_sp = cpu.other_sp;
    m68k_cpu.pc = cpu.pc;
    m68k_cpu.stopped = cpu.stopped & M68K_STOPPED;
}

static void store_core(CpuState& cpu)
{
    interp_set_sr(cpu, (uint16_t)get_sr());
    for (int i = 0; i < 8; i++)
        cpu.d[i] = m68k_cpu.r[i];
    for (int i = 0; i < 8; i++)
        cpu.a[i] = m68k_cpu.r[8 + i];
    cpu.other_sp = m68k_cpu.other_sp;
    cpu.pc = m68k_cpu.pc;
    cpu.stopped = m68k_cpu.stopped & 1;
}

bool interp_hooked(const Machine& m, uint32_t pc)
{
    uint32_t bit;
    if (pc < CHIP_SIZE)
        bit = pc / 2;
    else if (pc - SLOW_BASE < SLOW_SIZE)
        bit = pc / 2 - 0x5C0000;
    else
        return false;
    return m.hook_bits[bit / 32] >> (bit % 32) & 1;
}

namespace {

// Between two instructions of a run inside the core, the checks that
// interp_run makes before each one, as plain comparisons: any that would
// stop the run or make the chips catch up ends the core's run, and
// interp_run looks again. The interrupt level cannot change in between
// (only a catch-up or a register write changes it, and a write clears the
// due cycle), so the core's own check of the mask against it stands for
// the latency rule.
struct InterpLimits {
    Machine& m;
    uint64_t target; // the run's target cycle
    int count;       // instructions that the run may execute
    int executed;    // instructions executed so far

    bool go_on(int spent)
    {
        m.cycles += (uint64_t)spent;
        executed++;
        // The fatal latch clears the due cycle.
        if (executed >= count || m.cycles >= std::min(target, m.sched_due))
            return false;
        uint32_t pc = m68k_cpu.pc & 0xFFFFFF;
        if (pc - HLE_BASE < HLE_SIZE)
            return false;
        return !(m.hook_count && interp_hooked(m, pc));
    }
};

} // namespace

int interp_run(Machine& m, int count, uint64_t target)
{
    load_core(m.cpu);
    // Whatever changed the chips since the last run, the first instruction
    // finds them caught up and their next due cycle planned.
    sched_changed(m);
    // The requested level changes only in a catch-up or a register write,
    // and a write has the next check catch up: it is read again there.
    int level = 0;
    InterpLimits limits{m, target, count, 0};
    while (limits.executed < count) {
        if (m.cycles >= target || m.fatal)
            break;
        uint32_t pc = m68k_cpu.pc & 0xFFFFFF;
        if (pc - HLE_BASE < HLE_SIZE)
            break;
        // The first instruction of a run has just been offered to the hooks.
        if (limits.executed > 0 && m.hook_count && interp_hooked(m, pc))
            break;
        if (m.cycles >= m.sched_due) {
            sched_sync_due(m, m.cycles);
            level = custom_ipl(m);
        }
        if (level && interp_interrupt_due(level, m.cpu.ipl_seen, (int)(m68k_cpu.sr >> 8 & 7), false))
            break;
        m.cpu.ipl_seen = (uint8_t)level;
        m.in_insn = 1;
        m68k_run(limits, (uint32_t)level);
        m.in_insn = 0;
        if (m68k_cpu.stopped)
            break;
    }
    m.insns += (uint64_t)limits.executed;
    store_core(m.cpu);
    return m.cpu.stopped;
}
