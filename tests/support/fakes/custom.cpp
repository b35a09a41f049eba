// Stand-in for the custom register bus and the copper: only the interrupt
// registers and the beam position, with the hardware's rules.
#include "core/amiga.h"

int custom_read(Machine& m, uint32_t offset)
{
    switch (offset) {
    case 0x006: { // VHPOSR
        uint64_t now = amiga_now(m);
        return (sched_line(m, now) & 0xFF) << 8 | (sched_hpos(m, now) & 0xFF);
    }
    case 0x01C: // INTENAR
        return m.paula.intena;
    case 0x01E: // INTREQR
        return m.paula.intreq;
    default:
        return 0;
    }
}

static void set_clear(uint16_t& reg, uint16_t value)
{
    if (value & 0x8000)
        reg |= value & 0x7FFF;
    else
        reg &= ~value;
}

void custom_write(Machine& m, uint32_t offset, uint16_t value, int)
{
    if (offset == 0x09A) // INTENA
        set_clear(m.paula.intena, value);
    else if (offset == 0x09C) // INTREQ
        set_clear(m.paula.intreq, value);
}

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
