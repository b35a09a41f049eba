// Stand-in for the blitter.
#include "tests/support/chip_calls.h"
#include "core/machine/amiga.h"

void blit_start(Machine&, uint16_t bltsize)
{
    chip_call("blit_start 0x%04X", bltsize);
}
