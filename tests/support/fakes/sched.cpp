// Stand-in for the line scheduler's beam arithmetic: a PAL line is 454 CPU
// cycles, a frame 313 lines. Without the 68000 core no instruction is in
// progress, so "now" is the master clock.
#include "core/amiga.h"

uint64_t amiga_now(Machine& m)
{
    return m.cycles;
}

int sched_line(Machine&, uint64_t cycles)
{
    return (int)(cycles / 454 % 313);
}

int sched_hpos(Machine&, uint64_t cycles)
{
    return (int)(cycles % 454 / 2);
}
