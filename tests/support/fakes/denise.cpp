// Stand-in for Denise.
#include "tests/support/fakes/chip_fakes.h"

DeniseFakeBlocked denise_fake_blocked;

void denise_begin_frame(Machine&) {}
void denise_begin_line(Machine&, int) {}

void denise_render_to(Machine&, int hpos)
{
    chip_call("denise_render_to %d", hpos);
}

void denise_end_line(Machine&) {}

void denise_write(Machine&, int reg, uint16_t value)
{
    chip_call("denise_write 0x%03X 0x%04X", reg, value);
}

int denise_copper_blocked(Machine&, int hpos)
{
    return denise_fake_blocked ? denise_fake_blocked(hpos) : 0;
}

// As the real one reads a frame that was not interlaced.
uint32_t denise_capture(Machine& m, int x, int y)
{
    if (x < 0 || x > 334 || y < -17 || y > 270)
        return 0;
    return m.frame[2 * y + 34][2 * x];
}

// No sprites: the pointer never shows.
int denise_pointer(Machine&, int&, int&)
{
    return 0;
}
