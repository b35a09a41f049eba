// Running the 68000 core on the machine. The authoritative registers live in
// the machine's CpuState: the core is loaded before each run and stored back
// after it, so that the operating system and the hacks can change them
// between runs and a state file holds the whole CPU.
#include "core/machine/interp.h"

#include "core/machine/amiga.h"
#include "core/m68k/m68k.h"
#include "core/m68k/state.h"
#include "core/machine/mem.h"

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

static void load_core(const CpuState& cpu)
{
    unsigned sr = interp_sr(cpu);
    m68k_set_reg(M68K_REG_SR, sr);
    bool super = sr & SR_S;
    m68k_set_reg(M68K_REG_USP, super ? cpu.other_sp : cpu.a[7]);
    m68k_set_reg(M68K_REG_ISP, super ? cpu.a[7] : cpu.other_sp);
    for (int i = 0; i < 8; i++)
        m68k_set_reg(M68K_REG_D0 + i, cpu.d[i]);
    for (int i = 0; i < 7; i++)
        m68k_set_reg(M68K_REG_A0 + i, cpu.a[i]);
    m68k_set_reg(M68K_REG_PC, cpu.pc);
    m68k_set_stopped((m68k_get_stopped() & ~1u) | (cpu.stopped & 1));
}

static void store_core(CpuState& cpu)
{
    unsigned sr = m68k_get_reg(M68K_REG_SR);
    interp_set_sr(cpu, (uint16_t)sr);
    for (int i = 0; i < 8; i++)
        cpu.d[i] = m68k_get_reg(M68K_REG_D0 + i);
    for (int i = 0; i < 7; i++)
        cpu.a[i] = m68k_get_reg(M68K_REG_A0 + i);
    unsigned usp = m68k_get_reg(M68K_REG_USP);
    unsigned isp = m68k_get_reg(M68K_REG_ISP);
    bool super = sr & SR_S;
    cpu.a[7] = super ? isp : usp;
    cpu.other_sp = super ? usp : isp;
    cpu.pc = m68k_get_reg(M68K_REG_PC);
    cpu.stopped = m68k_get_stopped() & 1;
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

int interp_run(Machine& m, int count, uint64_t target)
{
    load_core(m.cpu);
    // Whatever changed the chips since the last run, the first instruction
    // finds them caught up and their next due cycle planned.
    sched_changed(m);
    // The requested level changes only in a catch-up or a register write,
    // and a write has the next check catch up: it is read again there.
    int level = 0;
    int executed = 0;
    while (executed < count) {
        if (m.cycles >= target || m.fatal)
            break;
        uint32_t pc = m68k_get_reg(M68K_REG_PC) & 0xFFFFFF;
        if (pc - HLE_BASE < HLE_SIZE)
            break;
        // The first instruction of a run has just been offered to the hooks.
        if (executed > 0 && m.hook_count && interp_hooked(m, pc))
            break;
        if (m.cycles >= m.sched_due) {
            sched_sync_due(m, m.cycles);
            level = custom_ipl(m);
        }
        if (level) {
            int mask = (int)(m68k_get_reg(M68K_REG_SR) >> 8 & 7);
            if (level > mask && m.cpu.ipl_seen > mask)
                break;
        }
        m.cpu.ipl_seen = (uint8_t)level;
        m.in_insn = 1;
        int spent = m68k_execute(1);
        m.in_insn = 0;
        executed++;
        m.cycles += (uint64_t)spent;
        if (m68k_get_stopped())
            break;
    }
    m.insns += (uint64_t)executed;
    store_core(m.cpu);
    return m.cpu.stopped;
}
