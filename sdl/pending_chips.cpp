// Denise is not emulated yet. Until its module is in the emulation library,
// the programs link these: Denise draws nothing and never holds up the
// copper. (The real module's definitions clash with these at link time.)
#include "core/machine/amiga.h"

void denise_begin_frame(Machine&) {}
void denise_begin_line(Machine&, int) {}
void denise_render_to(Machine&, int) {}
void denise_end_line(Machine&) {}
void denise_write(Machine&, int, uint16_t) {}

int denise_copper_blocked(Machine&, int)
{
    return 0;
}
