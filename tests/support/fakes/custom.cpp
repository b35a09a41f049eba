// Stand-in for the custom register bus and the copper.
#include "core/amiga.h"

int custom_read(Machine&, uint32_t)
{
    return 0;
}

void custom_write(Machine&, uint32_t, uint16_t, int) {}

void custom_set_intreq(Machine& m, uint16_t bits)
{
    m.paula.intreq |= bits & 0x7FFF;
}

// The 68000 level of the highest enabled, pending interrupt.
int custom_ipl(Machine& m)
{
    if (!(m.paula.intena & 0x4000))
        return 0;
    unsigned pending = m.paula.intena & m.paula.intreq & 0x3FFF;
    static const int levels[14] = {1, 1, 1, 2, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6};
    for (int bit = 13; bit >= 0; bit--)
        if (pending & (1u << bit))
            return levels[bit];
    return 0;
}

void copper_restart(Machine&, int) {}
void copper_run(Machine&, int, int) {}
