// Instructions back to back inside the core: the loop that m68k_execute
// runs, open to whoever links the core so that the checks it needs between
// two instructions are compiled into the loop as plain comparisons instead
// of a call before every instruction.
#pragma once
#include "core/m68k/cpu_state.h"

// Handler of every opcode, filled by m68k_init.
extern M68kHandler m68k_dispatch[0x10000];

// One instruction: fetch, decode through the table, execute; its cycles.
inline int m68k_execute_one()
{
    uint32_t op = fetch16();
    m68k_cpu.opcode = op;
    return m68ki_cycles[op] + m68k_dispatch[op](op);
}

// One instruction begun with T set, followed by the trace exception unless
// it was not executed at all.
int m68k_execute_traced();

// Runs instructions until the CPU stops, until limits.go_on(cycles) after
// an instruction of that many cycles answers false, or until the interrupt
// mask is below `level` (0: never). The first instruction always runs
// unless the CPU is stopped. The cycles that a reset leaves are not spent
// here (m68k_execute spends them).
template <class Limits> inline void m68k_run(Limits& limits, uint32_t level)
{
    // The mask below the level means SR's mask field below level << 8.
    uint32_t mask_limit = level << 8;
    for (;;) {
        int spent;
        if ((m68k_cpu.sr & SR_T) | m68k_cpu.stopped) [[unlikely]] {
            if (m68k_cpu.stopped)
                return;
            spent = m68k_execute_traced();
        } else {
            spent = m68k_execute_one();
        }
        if (!limits.go_on(spent) || (m68k_cpu.sr & SR_MASK) < mask_limit)
            return;
    }
}
