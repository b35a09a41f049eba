// Exception processing for the exceptions that instructions raise.
#include "core/m68k/cpu_state.h"

// Cycles of exception processing by vector, from the 68000 timing tables:
// reset 40, bus and address error 50, illegal instruction, privilege
// violation, trace, line A/F, TRAPV and TRAP 34, zero divide 38, CHK 40,
// interrupts (autovectors 25-31, spurious 24, uninitialised 15 and the user
// vectors 64-255) 44. Reserved vectors cost 4.
const uint8_t m68ki_exception_cycle_table[256] = {
    40, 4,  50, 50, 34, 38, 40, 34, 34, 34, 34, 34, 4,  4,  4,  44, // 0-15
    4,  4,  4,  4,  4,  4,  4,  4,  44, 44, 44, 44, 44, 44, 44, 44, // 16-31
    34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, // 32-47: TRAP
    4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  // 48-63
    44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, // 64-255: user
    44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44,
    44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44,
    44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44,
    44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44,
    44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44,
    44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44,
    44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44,
    44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44,
    44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44,
    44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44,
    44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 44,
};

// Supervisor state with trace off, the six-byte frame (PC at SP+2, SR at
// SP) on the supervisor stack, PC from the vector; a stopped CPU resumes.
int m68k_exception(unsigned vector, uint32_t stacked_pc)
{
    uint32_t old_sr = get_sr();
    set_sr((old_sr | SR_S) & ~SR_T);
    push32(stacked_pc);
    push16(old_sr);
    m68k_cpu.pc = mem_read<4>(vector * 4);
    m68k_cpu.stopped = 0;
    return m68ki_exception_cycle_table[vector];
}

// The instruction's base time is replaced by the exception's.
int m68k_exception_not_executed(unsigned vector)
{
    m68k_cpu.trace = 0;
    return m68k_exception(vector, m68k_cpu.pc - 2) - m68ki_cycles[m68k_cpu.opcode];
}
