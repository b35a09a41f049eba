// graphics.library (page 1 of the reserved range). The display vectors are
// not answered yet: every vector goes to the drawing half, which refuses
// what it does not draw. The vertical-blank step does nothing.
#include "core/machine/amiga.h"
#include "core/os/hle.h"

int hle_gfx_call(Machine& m, uint32_t offset)
{
    return hle_draw_call(m, offset);
}

void hle_gfx_vblank(Machine&) {}

// View: ViewPort +0, LOFCprList +4, SHFCprList +8, DyOffset +12, DxOffset +14,
// Modes +16. The offsets put the top-left of a default display where a PAL
// Amiga shows it.
void hle_gfx_init_view(Machine& m, uint32_t view)
{
    for (uint32_t i = 0; i < 18; i++)
        hle_w8(m, view + i, 0);
    hle_w16(m, view + 12, 44);
    hle_w16(m, view + 14, 129);
}
