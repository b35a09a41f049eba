// graphics.library's drawing and region vectors are not written yet: every
// vector that the display side does not answer is refused.
#include "core/os/hle.h"

int hle_draw_call(Machine&, uint32_t)
{
    return -1;
}
