// A 68000 program that draws through graphics.library's jump table, run
// frame by frame on the system image.
#include <gtest/gtest.h>

#include "asm/draw_calls.h"
#include "core/machine/interp.h"
#include "core/os/hle.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint32_t BASE = 0x30000;         // where the program is linked
constexpr uint32_t RESULTS = BASE + 0x800; // its results
constexpr uint32_t PLANE = BASE + 0x700;   // its bitmap's one plane
constexpr uint32_t DONE = 0x600D;

TEST(DrawProgram, DrawsThroughTheJumpTable)
{
    MachinePtr machine = make_machine();
    Machine& m = *machine;
    interp_init(m);
    hle_build(m);
    poke_bytes(m, BASE, asm_draw_calls, asm_draw_calls_size);
    m.cpu.pc = BASE;
    m.cpu.a[7] = 0xC014B2;
    m.cpu.other_sp = 0xC80000;
    uint32_t available = hle_avail(m, 0);
    for (int frame = 0; frame < 10 && !m.fatal && peek32(m, RESULTS) != DONE; frame++)
        EXPECT_EQ(amiga_run_frame(m), 0);
    ASSERT_EQ(peek32(m, RESULTS), DONE) << m.fatal_message;

    for (uint32_t row = 0; row < 8; row++) {
        uint32_t expected = row >= 1 && row <= 3 ? 0x3FC00000 : row == 7 ? 0xFFFFFFFF : 0;
        EXPECT_EQ(peek32(m, PLANE + 4 * row), expected) << "row " << row;
    }
    EXPECT_EQ(peek32(m, RESULTS + 4), 1u) << "ReadPixel of a filled pixel";
    EXPECT_EQ(peek32(m, RESULTS + 8), 0u) << "ReadPixel of a clear pixel";
    EXPECT_EQ(peek32(m, RESULTS + 12), 0xFFFFFFFFu) << "WritePixel past the bitmap";
    EXPECT_NE(peek32(m, RESULTS + 16), 0u) << "NewRegion";
    EXPECT_EQ(peek32(m, RESULTS + 20), 1u) << "OrRectRegion";
    EXPECT_EQ(hle_avail(m, 0), available) << "the region and its rectangle freed";
}

} // namespace
