// The frame loop and the interpreter glue running real 68000 code.
#include <gtest/gtest.h>

#include "asm/run_nop_loop.h"
#include "asm/run_straight.h"
#include "core/machine/interp.h"
#include "tests/support/machine_fixture.h"

static MachinePtr machine_with(const unsigned char* code, unsigned size)
{
    auto m = make_machine();
    interp_init(*m);
    poke_bytes(*m, 0x1000, code, size);
    m->cpu.pc = 0x1000;
    m->cpu.sr = 0x0000;        // user mode, mask 0
    m->cpu.a[7] = 0x7000;      // user stack
    m->cpu.other_sp = 0x8000;  // supervisor stack
    return m;
}

TEST(InterpRun, NopLoopCyclesAndInstructionCount)
{
    for (uint8_t reference : {1, 0}) {
        auto m = machine_with(asm_run_nop_loop, asm_run_nop_loop_size);
        m->sched_reference = reference;
        interp_run(*m, 10, ~0ull);
        EXPECT_EQ(m->insns, 10u);
        EXPECT_EQ(m->cycles, 5u * (4 + 10)); // NOP 4, BRA.S taken 10
        EXPECT_EQ(m->cpu.pc, 0x1000u);
        if (reference)
            EXPECT_EQ(m->done, m->cycles - 10) << "caught up before the last instruction";
        else
            EXPECT_EQ(m->done, 4u) << "caught up only for the line start, due before the second";
    }
}

TEST(InterpRun, StopsAtTheTargetCycle)
{
    auto m = machine_with(asm_run_nop_loop, asm_run_nop_loop_size);
    interp_run(*m, 1000, 30);
    EXPECT_EQ(m->cycles, 32u); // the instruction that crosses the target completes
    EXPECT_EQ(m->insns, 5u);
}

TEST(InterpRun, HookStopSparesTheFirstInstructionOfARun)
{
    auto m = machine_with(asm_run_straight, asm_run_straight_size);
    m->hook_count = 2;
    for (uint32_t pc : {0x1000u, 0x1002u})
        m->hook_bits[pc / 2 / 32] |= 1u << (pc / 2 % 32);
    interp_run(*m, 10, ~0ull);
    EXPECT_EQ(m->insns, 1u);
    EXPECT_EQ(m->cpu.pc, 0x1002u);
    EXPECT_EQ(m->cpu.d[0], 1u);
}

TEST(FrameLoopCpu, AFrameIsExactly142102Cycles)
{
    auto m = machine_with(asm_run_nop_loop, asm_run_nop_loop_size);
    ASSERT_EQ(amiga_run_frame(*m), 0);
    uint64_t frame_start = m->done - m->done % (454 * 313);
    ASSERT_EQ(amiga_run_frame(*m), 0);
    EXPECT_EQ(m->done - m->done % (454 * 313) - frame_start, 454u * 313);
    EXPECT_EQ(m->frame_count, 2u);
}

TEST(FrameLoopCpu, VertbIsEnteredOneInstructionAfterItBecomesPending)
{
    auto m = machine_with(asm_run_straight, asm_run_straight_size);
    m->paula.intena = 0xC020;
    poke32(*m, 0x6C, 0x2000);
    // The first instruction runs at cycle 0, before line 0 has begun; VERTB
    // becomes pending in the catch-up before the second, which still runs.
    ASSERT_EQ(amiga_run_frame(*m), 0);
    ASSERT_EQ(amiga_run_frame(*m), 0);
    EXPECT_EQ(m->cpu.d[0], 2u);
    EXPECT_EQ(peek32(*m, 0x8000 - 4), 0x1004u);
    EXPECT_EQ(peek16(*m, 0x8000 - 6), 0x0000);
    EXPECT_EQ(m->cpu.sr, 0x2700);
    EXPECT_EQ(m->cpu.stopped, 1);
    EXPECT_EQ(m->cpu.pc, 0x2004u);
    EXPECT_EQ(m->cpu.other_sp, 0x7000u);
}
