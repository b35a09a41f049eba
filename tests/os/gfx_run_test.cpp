// Displays opened by 68000 programs, run frame by frame: the vertical blank
// hands the loaded View to the copper, which runs its list, and Denise shows
// it; WaitTOF wakes once per frame; a boot without a View of its own leaves
// the copper stopped, said once.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "asm/boot_ok.h"
#include "asm/gfx_boot_view.h"
#include "asm/gfx_odd_width.h"
#include "asm/gfx_view.h"
#include "core/machine/boot.h"
#include "core/machine/interp.h"
#include "core/machine/sched.h"
#include "core/os/gfx.h"
#include "core/os/hle.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint32_t BASE = 0x30000;         // where the program is linked
constexpr uint32_t RESULTS = BASE + 0x800; // its results
constexpr uint32_t DONE = 0x600D;
constexpr uint64_t LINE_CYCLES = 454;
constexpr uint64_t FRAME_CYCLES = 313 * LINE_CYCLES;

struct GfxProgram : ::testing::Test {
    MachinePtr machine = make_machine();
    Machine& m = *machine;

    // Starts the program as a bootblock is started: user mode, the boot
    // stacks, the interrupts of boot enabled.
    void SetUp() override
    {
        interp_init(m);
        hle_build(m);
        poke_bytes(m, BASE, asm_gfx_view, asm_gfx_view_size);
        m.cpu.pc = BASE;
        m.cpu.a[7] = BOOT_USER_SP;
        m.cpu.other_sp = BOOT_SUPER_SP;
        m.paula.intena = 0x602C;
        m.paula.dmacon = 0x0380; // DMAEN, BPLEN, COPEN
    }
    uint32_t result(uint32_t offset) const { return peek32(m, RESULTS + offset); }
    void frame() { ASSERT_EQ(amiga_run_frame(m), 0) << m.fatal_message; }
};

TEST_F(GfxProgram, ALoadedViewRunsOnTheCopperFromTheNextFrame)
{
    int frames = 0;
    while (!result(4) && frames++ < 3)
        frame();
    uint32_t list = result(4);
    ASSERT_NE(list, 0u) << "LoadView was not reached";
    EXPECT_LT(list, 0x80000u);

    // One WaitTOF ends in each of the next frames. The wait is polled at
    // the end of each line, so it is over as the frame's line 1 begins.
    EXPECT_EQ(result(8), 0xFFFFFFFFu);
    frame();
    EXPECT_EQ(result(8), 1u);
    EXPECT_EQ(result(12), 0xFFFFFFFFu);
    frame();
    EXPECT_EQ(result(12), 1u);
    frame();
    ASSERT_EQ(result(0), DONE);
    EXPECT_EQ(m.copper.cop2lc, list) << "the vertical-blank server wrote LOFlist";

    // The merged list holds the colours of LoadRGB4, colour 1 as SetRGB4 left it.
    uint32_t plane0 = result(16), plane1 = result(20);
    std::vector<uint32_t> expected = {
        0x2A01FFFE, 0x01800000, 0x01820F00, 0x0184000F, 0x018600F0,
        0x008E0581, 0x01000200, 0x01040024, 0x009040C1, 0x00920038, 0x009400D0,
        0x01020000, 0x01080000, 0x010A0000, 0x00E00000 | plane0 >> 16,
        0x00E20000 | (plane0 & 0xFFFF), 0x00E40000 | plane1 >> 16, 0x00E60000 | (plane1 & 0xFFFF),
        0x2C01FFFE, 0x01002200, 0xFFDFFFFE, 0x2C01FFFE, 0x01000200, 0xFFFFFFFE,
    };
    for (uint32_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(peek32(m, list + 4 * i), expected[i]) << "instruction " << i;

    // By the frame's last lines the copper has run the whole list and waits
    // on its end.
    sched_catch_up(m, m.done - m.done % FRAME_CYCLES + 310 * LINE_CYCLES);
    EXPECT_EQ(m.copper.pc, list + 4 * (uint32_t)expected.size());
    EXPECT_EQ(m.copper.phase, COPPER_WAITING);
}

MachinePtr booted(std::vector<uint8_t>& disk, const unsigned char* bootblock, size_t size)
{
    std::memcpy(disk.data(), bootblock, size);
    return machine_booted(disk);
}

// A COLORxx value as Denise shows it.
uint32_t rgb(uint32_t value)
{
    return ((value & 0xF) | (value >> 4 & 0xF) << 8 | (value >> 8 & 0xF) << 16) * 0x11;
}

// The picture of gfx_boot_view.s at a lowres position of a beam line: the
// ViewPort's pixel (0, 0) at position 129 of line 44.
uint32_t boot_view_picture(int line, int pos)
{
    const uint32_t colours[20] = {0x111, 0xF00, 0x0F0, 0xFF0, 0, 0, 0, 0, 0, 0,
                                  0,     0,     0,     0,     0, 0, 0, 0xF0F, 0x0FF, 0xFFF};
    if (line < 44 || line >= 300 || pos < 129 || pos >= 449)
        return rgb(colours[0]);
    if (line >= 52 && line < 68 && pos >= 145 && pos < 161) {
        int k = pos - 145; // the sprite at x 16, y 8 of the ViewPort
        int value = 3 - k / 4;
        if (value > 0)
            return rgb(colours[16 + value]);
    }
    int x = pos - 129, y = line - 44;
    bool plane0 = (x & 15) < 8;
    if (x >= 200 && x < 240 && y >= 100 && y < 120)
        plane0 = ((x - 200) & 15) >= 8; // BltBitMap's inverted copy of the top-left corner
    bool plane1 = y & 16;
    return rgb(colours[plane0 | plane1 << 1]);
}

// The frame shown two frames after the bootblock has built its View, the
// whole captured frame against picture(line, position); says the first
// pixels that differ.
void expect_shown(const unsigned char* bootblock, size_t size,
                  const std::function<uint32_t(int, int)>& picture)
{
    std::vector<uint8_t> disk(ADF_SIZE, 0);
    auto m = booted(disk, bootblock, size);
    constexpr uint32_t done = BOOT_LOAD + 0x3F0;
    int frames = 0;
    while (peek32(*m, done) != DONE && frames++ < 10)
        ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
    ASSERT_EQ(peek32(*m, done), DONE);
    for (int i = 0; i < 2; i++)
        ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
    int wrong = 0;
    for (int y = -17; y < 271; y++)
        for (int x = 0; x < 335; x++) {
            uint32_t want = picture(42 + y, 120 + x);
            uint32_t got = denise_capture(*m, x, y);
            if (got != want && wrong++ < 5)
                ADD_FAILURE() << "line " << 42 + y << " position " << 120 + x << " (pixel "
                              << 120 + x - 129 << "): 0x" << std::hex << got << " instead of 0x"
                              << want;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(GfxBoot, ABootblockViewIsShownAsBuilt)
{
    expect_shown(asm_gfx_boot_view, asm_gfx_boot_view_size, boot_view_picture);
}

// The words fetched cover the whole width: a 312-wide ViewPort shows its
// plane up to its last pixel, 311 at position 440, where the window ends.
TEST(GfxBoot, AViewPortOfAnOddWidthShowsItsLastPixels)
{
    expect_shown(asm_gfx_odd_width, asm_gfx_odd_width_size, [](int line, int pos) {
        bool shown = line >= 44 && line < 300 && pos >= 129 && pos < 129 + 312;
        return rgb(shown ? 0xF00 : 0x00F);
    });
}

TEST(GfxBoot, ABootWithoutAViewStopsTheCopperAndSaysSoOnce)
{
    std::vector<uint8_t> disk(ADF_SIZE, 0);
    auto m = booted(disk, asm_boot_ok, asm_boot_ok_size);
    for (int i = 0; i < 4; i++)
        ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
    ASSERT_EQ(amiga_reset(*m), 0);
    for (int i = 0; i < 4; i++)
        ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
    // The system list jumps to COP2LC, still 0, where the zero longword is
    // a MOVE to 0x000.
    sched_catch_up(*m, m->done - m->done % FRAME_CYCLES + 100 * LINE_CYCLES);
    EXPECT_EQ(m->copper.cop2lc, 0u);
    EXPECT_EQ(m->copper.phase, COPPER_STOPPED);
    EXPECT_EQ(log_recorder_count("copper stopped on a MOVE to 0x000"), 1);
}

} // namespace
