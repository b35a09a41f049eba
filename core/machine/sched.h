// The line scheduler: brings the chips up to the CPU's cycle, lazily, and
// gives the beam position of a cycle count.
#pragma once
#include <cstdint>

#include "core/machine/amiga.h"

// Runs every chip from done up to the target cycle.
void sched_catch_up(Machine& m, uint64_t target);
// The catch-up and the planning of the next due cycle behind sched_sync.
void sched_sync_due(Machine& m, uint64_t target);
// Brings the chips up to the target only when one of them has work due by
// then that the CPU could see (an interrupt, a register's value, a DMA read
// of chip RAM); what they do before it is the same whenever it is done.
// Only the checks between instructions plan; a catch-up inside one leaves
// the due cycle at or before the next check.
inline void sched_sync(Machine& m, uint64_t target)
{
    if (target >= m.sched_due)
        sched_sync_due(m, target);
}
// The chips' state was changed from outside a catch-up (a register write,
// the operating system, a hook): the due cycle is worked out again at the
// next check.
inline void sched_changed(Machine& m)
{
    m.sched_due = 0;
}
// Passes Paula the cycles up to the one given, inside a scheduler step: the
// copper's writes to Paula's registers take effect at its slot.
void sched_audio_to(Machine& m, uint64_t cycle);
int sched_line(Machine& m, uint64_t cycles);
int sched_hpos(Machine& m, uint64_t cycles);
