// Stand-in for the CIAs: the two ports only.
#include "core/amiga.h"

uint8_t cia_read(Machine&, CiaState& cia, int reg)
{
    if (reg == 0)
        return (uint8_t)((cia.pra & cia.ddra) | ~cia.ddra);
    if (reg == 1)
        return (uint8_t)((cia.prb & cia.ddrb) | ~cia.ddrb);
    return 0;
}

void cia_write(Machine&, CiaState& cia, int reg, uint8_t value)
{
    if (reg == 0)
        cia.pra = value;
    else if (reg == 1)
        cia.prb = value;
}

void cia_run(Machine&, uint64_t) {}
void cia_tod_tick(Machine&, CiaState&) {}
void cia_frame(Machine&) {}

// FLAG sets ICR bit 4 of CIA-B and requests EXTER when that bit is enabled.
void cia_flag(Machine& m)
{
    m.cia_b.icr |= 0x10;
    if (m.cia_b.icr & m.cia_b.icr_mask & 0x1F)
        custom_set_intreq(m, 0x2000);
}
