// The blitter is not emulated yet. Until its module is in the emulation
// library, the programs link this stand-in: a blit is dropped, said once in
// the log, since the game then goes on without the memory that blit would
// have written. (The real module's definition clashes with it at link time.)
#include "core/machine/amiga.h"

void blit_start(Machine& m, uint16_t bltsize)
{
    amiga_log_once(m, 0xA0000001, "blitter not emulated yet: blit of BLTSIZE 0x%04X dropped",
                   bltsize);
}
