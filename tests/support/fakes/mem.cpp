// Stand-in for the memory map's DMA view of chip RAM.
#include "core/amiga.h"

uint16_t mem_chip16(Machine& m, uint32_t address)
{
    address &= 0x7FFFE;
    return (uint16_t)(m.chip[address] << 8 | m.chip[address + 1]);
}
