// Blitter speed: the largest area blits (1,024 rows of 64 words) in four
// shapes, and the longest line (1,024 pixels), each run whole by
// blit_start on a machine of its own. Prints the median of several runs of
// at least half a second each, in nanoseconds a D word or a line pixel.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/machine/amiga.h"
#include "core/machine/custom.h"

namespace {

Machine machine;

constexpr uint32_t A_BASE = 0x00000; // 128 KB for each channel: 1,024 rows of 64 words
constexpr uint32_t B_BASE = 0x20000;
constexpr uint32_t C_BASE = 0x40000;
constexpr uint32_t D_BASE = 0x60000;
constexpr uint32_t AREA_WORDS = 64 * 1024;
constexpr uint32_t LINE_PIXELS = 1024;

struct Shape {
    const char* name;
    void (*set_up)(BlitState& b); // the registers before each blit
    uint32_t units;               // D words or pixels a blit
};

void set_pointers(BlitState& b)
{
    b.apt = A_BASE;
    b.bpt = B_BASE;
    b.cpt = C_BASE;
    b.dpt = D_BASE;
    b.afwm = 0xFFFF;
    b.alwm = 0xFFFF;
    b.amod = b.bmod = b.cmod = b.dmod = 0;
}

const Shape shapes[] = {
    {"area copy A to D, shifted", [](BlitState& b) {
         set_pointers(b);
         b.bltcon0 = 0x79F0; // ASH 7, USEA, USED, D = A
         b.bltcon1 = 0;
     }, AREA_WORDS},
    {"area cookie cut A B C to D, shifted", [](BlitState& b) {
         set_pointers(b);
         b.bltcon0 = 0x7FCA; // ASH 7, all four channels, D = A B + /A C
         b.bltcon1 = 0x7000; // BSH 7
     }, AREA_WORDS},
    {"area A B C to D, shifted, an uncommon minterm", [](BlitState& b) {
         set_pointers(b);
         b.bltcon0 = 0x7F1E; // ASH 7, all four channels, D = A XOR (B + C)
         b.bltcon1 = 0x7000; // BSH 7
     }, AREA_WORDS},
    {"area exclusive fill, descending", [](BlitState& b) {
         set_pointers(b);
         b.apt = A_BASE + 2 * AREA_WORDS - 2;
         b.dpt = D_BASE + 2 * AREA_WORDS - 2;
         b.bltcon0 = 0x09F0; // USEA, USED, D = A
         b.bltcon1 = BC1_DESC | BC1_EFE;
     }, AREA_WORDS},
    {"line of 1,024 pixels", [](BlitState& b) {
         // From the top left corner of a 1,024-pixel-wide bitmap, 1,023
         // across and 300 down: the minor step comes every third or fourth pixel.
         set_pointers(b);
         b.bltcon0 = 0x0BCA; // USEA, USEC, USED, D = A B + /A C
         b.bltcon1 = BC1_SIGN | BC1_SUD | BC1_LINE; // 4 dy - 2 dx is negative
         b.apt = (uint32_t)(4 * 300 - 2 * 1023);
         b.amod = (int16_t)(4 * (300 - 1023));
         b.bmod = 4 * 300;
         b.cmod = 128;
         b.cpt = b.dpt = D_BASE;
         b.adat = 0x8000;
         b.bdat = 0xFFFF;
     }, LINE_PIXELS},
};

} // namespace

int main()
{
    Machine& m = machine;
    amiga_init(m);
    m.paula.dmacon = DMAF_DMAEN | DMAF_BLTEN;
    uint32_t seed = 1;
    for (uint32_t i = 0; i < CHIP_SIZE; i++) {
        seed = seed * 1103515245u + 12345u;
        m.chip[i] = (uint8_t)(seed >> 16);
    }
    using clock = std::chrono::steady_clock;
    for (const Shape& shape : shapes) {
        std::vector<double> costs;
        for (int run = 0; run < 5; run++) {
            uint64_t units = 0;
            auto begin = clock::now();
            double seconds = 0;
            while (seconds < 0.5) {
                for (int i = 0; i < 16; i++) {
                    shape.set_up(m.blit);
                    blit_start(m, 0x0000); // 1,024 rows of 64 words, or 1,024 pixels
                    units += shape.units;
                }
                seconds = std::chrono::duration<double>(clock::now() - begin).count();
            }
            costs.push_back(seconds * 1e9 / (double)units);
        }
        std::sort(costs.begin(), costs.end());
        std::printf("%s: %.2f ns a %s (median of %zu runs)\n", shape.name,
                    costs[costs.size() / 2], shape.units == LINE_PIXELS ? "pixel" : "word",
                    costs.size());
    }
    std::printf("(chip RAM CRC-32 %08X)\n", amiga_crc32(m.chip, CHIP_SIZE));
    return 0;
}
