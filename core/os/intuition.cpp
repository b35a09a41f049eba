// intuition.library (page 4 of the reserved range). No vector is answered
// yet; the input handler passes the events on unchanged.
#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/build.h"

constexpr uint32_t VIEW_LORD = HLE_INTUITION_BASE + 34;
constexpr uint32_t INPUT_HANDLER = 0xC03A60; // on no list until the first screen opens

int hle_int_call(Machine&, uint32_t)
{
    return -1;
}

void hle_int_vblank(Machine&) {}

// The input handler gets the event list in A0 and returns it in D0.
void hle_int_input(Machine& m)
{
    m.cpu.d[0] = m.cpu.a[0];
}

void hle_int_build(Machine& m)
{
    hle_w16(m, HLE_INTUITION_BASE + 18, 80); // lib_PosSize
    hle_gfx_init_view(m, VIEW_LORD);
    hle_build_interrupt(m, INPUT_HANDLER, 2, 50, 0, HLE_INPUT_HANDLER);
}
