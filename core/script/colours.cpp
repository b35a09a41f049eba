// The script's colour count over the captured picture. Apart from the
// runner so that a program that only steps scripts links without the
// display's capture.
#include <cstdint>

#include "core/machine/amiga.h"
#include "core/script/script.h"

// One bit per 24-bit colour; every bit is clear between calls.
static uint8_t script_seen[1 << 21];

int script_colours(Machine& m)
{
    int count = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 320; x++) {
            uint32_t colour = denise_capture(m, x, y) & 0xFFFFFF;
            uint8_t bit = (uint8_t)(1u << (colour & 7));
            if (!(script_seen[colour >> 3] & bit)) {
                script_seen[colour >> 3] |= bit;
                count++;
            }
        }
    // Every bit set above belongs to a pixel's byte: clearing those bytes
    // is far cheaper than clearing 2 MB.
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 320; x++)
            script_seen[(denise_capture(m, x, y) & 0xFFFFFF) >> 3] = 0;
    return count;
}
