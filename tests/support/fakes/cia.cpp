// Stand-in for the CIAs.
#include "core/amiga.h"

uint8_t cia_read(Machine&, CiaState& cia, int reg)
{
    return reg == 0 ? cia.pra : 0xFF;
}

void cia_write(Machine&, CiaState& cia, int reg, uint8_t value)
{
    if (reg == 0)
        cia.pra = value;
}

void cia_run(Machine&, uint64_t) {}
void cia_tod_tick(Machine&, CiaState&) {}
void cia_frame(Machine&) {}
