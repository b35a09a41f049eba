// Denise and the blitter are not emulated yet. Until their modules are in
// the emulation library, the programs link these: Denise draws nothing and
// never holds up the copper, and a blit is dropped, said once in the log,
// since the game then goes on without the memory that blit would have
// written. (The real modules' definitions clash with these at link time.)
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

// The frame buffer as it stands, read as a frame that was not interlaced.
uint32_t denise_capture(Machine& m, int x, int y)
{
    if (x < 0 || x > 334 || y < -17 || y > 270)
        return 0;
    return m.frame[2 * y + 34][2 * x];
}

// Without sprites no pointer shows.
int denise_pointer(Machine&, int&, int&)
{
    return 0;
}

void blit_start(Machine& m, uint16_t bltsize)
{
    amiga_log_once(m, 0xA0000001, "blitter not emulated yet: blit of BLTSIZE 0x%04X dropped",
                   bltsize);
}
