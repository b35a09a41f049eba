// Glue between the machine and the 68000 interpreter.
#pragma once
#include <cstdint>

#include "core/machine/amiga.h"

// The full status register of a register file: the trace, supervisor and
// mask bits of sr with the five flags.
uint16_t interp_sr(const CpuState& cpu);
// Sets sr's trace, supervisor and mask bits and the flags from a full
// status register.
void interp_set_sr(CpuState& cpu, uint16_t sr);
// Changes the status register as the 68000 does on an exception or an RTE:
// when the supervisor bit changes, the active and the inactive stack
// pointers change places.
void interp_change_sr(CpuState& cpu, uint16_t sr);
// The interrupt latency: an interrupt that becomes pending while the CPU
// runs is entered one instruction later, once the check before the next
// instruction has seen it too (seen, the level found at the previous
// check); while the CPU is stopped or its PC lies in the reserved range it
// is entered at once.
inline bool interp_interrupt_due(int level, int seen, int mask, bool at_once)
{
    return level > mask && (at_once || seen > mask);
}

// Binds the core's memory callbacks to the machine and resets the core.
void interp_init(Machine& m);
// Binds the core's memory callbacks to another machine, leaving the core as
// it is (its registers are loaded from the machine before every run).
void interp_bind(Machine& m);
// Interprets up to count instructions, stopping at the target cycle, at the
// reserved range, at a hooked address or at an interrupt already seen
// pending; returns the STOP state.
int interp_run(Machine& m, int count, uint64_t target);
// True when a hook sits at the 24-bit address (chip RAM below 512 KB or slow RAM).
bool interp_hooked(const Machine& m, uint32_t pc);
