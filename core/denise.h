// Denise: bitplanes, palette, sprites and the frame buffer.
#pragma once
#include <cstdint>

struct Machine;

// The denise section of the machine.
struct DeniseState {
    uint16_t bplcon0; // BPLCON0 as written
};

void denise_begin_frame(Machine& m);
void denise_begin_line(Machine& m, int line);
void denise_render_to(Machine& m, int hpos);
void denise_end_line(Machine& m);
