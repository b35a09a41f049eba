// Denise: bitplanes, palette, sprites and the frame buffer.
#pragma once
#include <cstdint>

struct Machine;

// The denise section of the machine.
struct DeniseState {
    uint16_t bplcon0; // BPLCON0 as written
    uint8_t field;    // interlace field toggle; VPOSR's long-frame bit reads as its inverse
};

void denise_begin_frame(Machine& m);
void denise_begin_line(Machine& m, int line);
void denise_render_to(Machine& m, int hpos);
void denise_end_line(Machine& m);
void denise_write(Machine& m, int reg, uint16_t value);
int denise_copper_blocked(Machine& m, int hpos);
// One 0x00RRGGBB pixel of the last completed frame: the left half of lowres
// column x (position 120 + x) of line 42 + y, for 0 <= x <= 334 and
// -17 <= y <= 270; 0 outside them.
uint32_t denise_capture(Machine& m, int x, int y);
// The centre of the game's pointer sprite in frame units; 0 when none shows.
int denise_pointer(Machine& m, int& x, int& y);
