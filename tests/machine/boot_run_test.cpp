// Bootblocks run by the 68000, and states saved and loaded while the machine
// runs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "asm/boot_fail.h"
#include "asm/boot_ok.h"
#include "core/machine/state.h"
#include "tests/support/machine_fixture.h"

struct BootRun : ::testing::Test {
    std::vector<uint8_t> disk1 = std::vector<uint8_t>(ADF_SIZE, 0);

    MachinePtr booted(const unsigned char* boot, unsigned size)
    {
        std::memcpy(disk1.data(), boot, size);
        std::memcpy(&disk1[1020], "TST1", 4);
        return machine_booted(disk1);
    }
};

TEST_F(BootRun, BootblockReturningZeroGoesOnAtA0)
{
    auto m = booted(asm_boot_ok, asm_boot_ok_size);
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
    EXPECT_GT(peek32(*m, 0x3000), 1000u);
    EXPECT_GE(m->cpu.pc, 0x1558u + 12);
    EXPECT_LT(m->cpu.pc, 0x1558u + 40);
    EXPECT_EQ(m->paula.dmacon & 0x0100, 0x0100); // bitplanes on after the return
}

TEST_F(BootRun, BootblockReturningOneEndsTheRun)
{
    auto m = booted(asm_boot_fail, asm_boot_fail_size);
    // The first frame's vertical blank is served before the bootblock returns.
    int result = 0;
    for (int i = 0; i < 3 && result == 0; i++)
        result = amiga_run_frame(*m);
    EXPECT_NE(result, 0);
    EXPECT_STREQ(m->fatal_message, "bootblock returned d0 = 0x00000001");
}

// Everything a run produces that a state must carry.
static bool same_run(const Machine& a, const Machine& b)
{
    return std::memcmp(a.chip, b.chip, sizeof a.chip) == 0 &&
           std::memcmp(a.slow, b.slow, sizeof a.slow) == 0 &&
           std::memcmp(&a.cpu, &b.cpu, sizeof a.cpu) == 0 && a.cycles == b.cycles &&
           a.insns == b.insns && a.frame_count == b.frame_count &&
           std::memcmp(a.frame, b.frame, sizeof a.frame) == 0 &&
           std::memcmp(&a.paula, &b.paula, sizeof a.paula) == 0;
}

TEST_F(BootRun, LoadingAStateRunsOnExactlyAsWithoutIt)
{
    auto m = booted(asm_boot_ok, asm_boot_ok_size);
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(amiga_run_frame(*m), 0);
    std::vector<uint8_t> state(state_size());
    ASSERT_EQ(state_save(*m, state.data(), (uint32_t)state.size()), state.size());

    for (int i = 0; i < 5; i++)
        ASSERT_EQ(amiga_run_frame(*m), 0);
    auto straight = make_machine();
    std::memcpy(straight.get(), m.get(), sizeof(Machine));

    ASSERT_EQ(state_load(*m, state.data(), (uint32_t)state.size()), nullptr);
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(amiga_run_frame(*m), 0);
    EXPECT_TRUE(same_run(*m, *straight));
    EXPECT_GT(straight->frame_count, 9u);
}
