// The core's entry points: set-up, reset, register access and the
// instruction loop.
#include "core/m68k/decode.h"
#include "core/m68k/run.h"

M68kState m68k_cpu;

void set_sr(uint32_t value)
{
    uint32_t old = m68k_cpu.sr;
    m68k_cpu.sr = value & SR_SYSTEM;
    m68k_cpu.ccr = value & 0x1F;
    if ((old ^ m68k_cpu.sr) & SR_S) {
        uint32_t sp = m68k_cpu.r[15];
        m68k_cpu.r[15] = m68k_cpu.other_sp;
        m68k_cpu.other_sp = sp;
    }
}

void m68k_init()
{
    static bool built = false;
    if (!built) {
        m68k_decode_build();
        built = true;
    }
}

// Only the 68000 is implemented.
void m68k_set_cpu_type(unsigned) {}

// The reset sequence: supervisor state, trace off, all interrupts masked,
// SSP from address 0 and PC from address 4.
void m68k_pulse_reset()
{
    m68k_cpu.stopped = 0;
    m68k_cpu.sr = SR_S | SR_MASK;
    m68k_cpu.r[15] = mem_read<4>(VEC_RESET_SSP * 4);
    m68k_cpu.pc = mem_read<4>(VEC_RESET_PC * 4);
    m68k_cpu.reset_cycles = m68ki_exception_cycle_table[VEC_RESET_SSP];
}

void m68k_set_reset_cycles(int cycles) { m68k_cpu.reset_cycles = cycles; }

unsigned m68k_get_reg(int reg)
{
    bool super = m68k_cpu.sr & SR_S;
    if (reg >= M68K_REG_D0 && reg <= M68K_REG_A7)
        return m68k_cpu.r[reg];
    switch (reg) {
    case M68K_REG_PC: return m68k_cpu.pc;
    case M68K_REG_SR: return get_sr();
    case M68K_REG_SP: return m68k_cpu.r[15];
    case M68K_REG_USP: return super ? m68k_cpu.other_sp : m68k_cpu.r[15];
    case M68K_REG_ISP: return super ? m68k_cpu.r[15] : m68k_cpu.other_sp;
    case M68K_REG_CACR: return m68k_cpu.cacr;
    default: return 0;
    }
}

void m68k_set_reg(int reg, unsigned value)
{
    bool super = m68k_cpu.sr & SR_S;
    if (reg >= M68K_REG_D0 && reg <= M68K_REG_A7) {
        m68k_cpu.r[reg] = value;
        return;
    }
    switch (reg) {
    case M68K_REG_PC: m68k_cpu.pc = value; break;
    case M68K_REG_SR: set_sr(value); break;
    case M68K_REG_SP: m68k_cpu.r[15] = value; break;
    case M68K_REG_USP: (super ? m68k_cpu.other_sp : m68k_cpu.r[15]) = value; break;
    case M68K_REG_ISP: (super ? m68k_cpu.r[15] : m68k_cpu.other_sp) = value; break;
    case M68K_REG_CACR: m68k_cpu.cacr = value; break;
    default: break;
    }
}

int m68k_execute_traced()
{
    m68k_cpu.trace = 1;
    int cycles = m68k_execute_one();
    if (m68k_cpu.trace)
        cycles += m68k_exception(VEC_TRACE, m68k_cpu.pc);
    return cycles;
}

namespace {

// A budget of cycles, spent once it is reached.
struct CycleBudget {
    int left; // cycles still to spend
    bool go_on(int spent)
    {
        left -= spent;
        return left > 0;
    }
};

} // namespace

// Runs instructions until `budget` cycles are spent (one instruction for
// a budget of 1) or the CPU stops.
int m68k_execute(int budget)
{
    int cycles = m68k_cpu.reset_cycles;
    m68k_cpu.reset_cycles = 0;
    if (m68k_cpu.stopped)
        return cycles;
    CycleBudget limits{budget - cycles};
    m68k_run(limits, 0);
    return budget - limits.left;
}

unsigned m68k_get_stopped() { return m68k_cpu.stopped; }
void m68k_set_stopped(unsigned state) { m68k_cpu.stopped = state & M68K_STOPPED; }
unsigned m68k_current_opcode() { return m68k_cpu.opcode; }
