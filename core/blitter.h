// The blitter.
#pragma once
#include <cstdint>

struct Machine;

// The blit section of the machine.
struct BlitState {
    uint16_t bltcon0; // BLTCON0
    uint16_t bltcon1; // BLTCON1
};
