// The frame loop and the line scheduler with the CPU stopped or inside the
// reserved range, where no 68000 instruction runs.
#include <gtest/gtest.h>

#include "core/hooks/game.h"
#include "core/machine/interp.h"
#include "core/machine/sched.h"
#include "core/os/hle.h"
#include "tests/support/lockstep.h"
#include "tests/support/machine_fixture.h"

constexpr uint64_t FRAME = 454 * 313;

// One hack with a per-frame count and a hook at 0x4000 that does 20 cycles
// of work and parks the CPU.
static int frames_seen;
static int hooks_run;
static CodeAnchor hook_guard = {0x4000, 2, 0};

static int park_cpu(Machine& m, uint32_t)
{
    hooks_run++;
    m.cycles += 20;
    m.cpu.stopped = 1;
    return 1;
}

static void count_frame(Machine&, uint32_t)
{
    frames_seen++;
}

static const GameHook run_hooks[] = {{0x4000, &hook_guard, park_cpu}};
static const GameHack run_hack = {{"park", "Park", "", 0, 0, nullptr}, run_hooks, 1, count_frame};
static const GameHack* const run_hacks[] = {&run_hack};
const GameDef game_def = {"runtest", "Run Test", nullptr, 0, {-1, -1, -1, -1}, nullptr, 1, 0,
                          {0, 0, 0, 0}, 0, run_hacks, 1, nullptr, 0, 0, nullptr, 0, nullptr, 0, 0};

struct FrameLoop : ::testing::Test {
    MachinePtr m = make_machine();
    void SetUp() override
    {
        interp_init(*m);
        frames_seen = 0;
        hooks_run = 0;
        hook_guard.crc = amiga_crc32(&m->chip[0x4000], 2);
        ASSERT_EQ(game_hack_set(*m, 0, 1), 0);
    }
};

TEST(Sched, BeamPositionOfACycleCount)
{
    auto m = make_machine();
    struct Case {
        uint64_t cycles;
        int line, hpos;
    } cases[] = {
        {0, 0, 0},          {453, 0, 226},        {454, 1, 0},
        {FRAME - 1, 312, 226}, {454 * 312, 312, 0}, {FRAME, 0, 0},
        {FRAME * 1000 + 455, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sched_line(*m, c.cycles), c.line) << c.cycles;
        EXPECT_EQ(sched_hpos(*m, c.cycles), c.hpos) << c.cycles;
    }
}

TEST(Sched, CatchUpRaisesVertbAndCountsFramesAtLineZero)
{
    auto m = make_machine();
    sched_catch_up(*m, 1);
    EXPECT_EQ(m->frame_count, 1u);
    EXPECT_EQ(m->paula.intreq & 0x0020, 0x0020);
    m->paula.intreq = 0;
    sched_catch_up(*m, FRAME);
    EXPECT_EQ(m->frame_count, 1u);
    EXPECT_EQ(m->done, FRAME);
    sched_catch_up(*m, FRAME + 1);
    EXPECT_EQ(m->frame_count, 2u);
    EXPECT_EQ(m->paula.intreq & 0x0020, 0x0020);
}

TEST(Sched, OddCyclesCarryBetweenAudioSteps)
{
    auto m = make_machine();
    sched_catch_up(*m, 3);
    EXPECT_EQ(m->paula.odd_cycle, 1u);
    sched_catch_up(*m, 4);
    EXPECT_EQ(m->paula.odd_cycle, 0u);
}

TEST_F(FrameLoop, StoppedCpuIdlesLineByLineForAWholeFrame)
{
    m->cpu.stopped = 1;
    m->cpu.sr = 0x2700;
    ASSERT_EQ(amiga_run_frame(*m), 0);
    uint64_t first = m->cycles;
    EXPECT_EQ(first % 454, 0u);
    for (int i = 0; i < 3; i++) {
        uint64_t before = m->cycles;
        ASSERT_EQ(amiga_run_frame(*m), 0);
        EXPECT_EQ(m->cycles - before, FRAME);
        EXPECT_EQ(m->done, m->cycles);
    }
    EXPECT_EQ(m->frame_count, 4u);
    EXPECT_EQ(frames_seen, 4);
}

TEST_F(FrameLoop, FrameCounterWrapsAndTheMachineRunsOn)
{
    m->cpu.stopped = 1;
    m->frame_count = 0xFFFFFFFF;
    ASSERT_EQ(amiga_run_frame(*m), 0);
    EXPECT_EQ(m->frame_count, 0u);
    EXPECT_GT(m->cycles, 0u);
}

TEST_F(FrameLoop, FrameStartedMidwayEndsJustAfterTheNextLineZero)
{
    m->cpu.stopped = 1;
    m->cycles = m->done = FRAME * 5 + 1000;
    m->frame_count = 6;
    ASSERT_EQ(amiga_run_frame(*m), 0);
    EXPECT_EQ(m->frame_count, 7u);
    // The step in which line 0 began idles to the end of that line.
    EXPECT_EQ(m->cycles, FRAME * 6 + 908);
}

TEST_F(FrameLoop, StoppedCpuTakesAPendingInterruptAtOnce)
{
    m->cpu.stopped = 1;
    m->cpu.sr = 0x2000;        // supervisor, mask 0
    m->cpu.z = 1;
    m->cpu.a[7] = 0x8000;
    m->cpu.pc = 0x1234;
    m->paula.intena = 0xC008;  // PORTS, level 2
    m->paula.intreq = 0x0008;
    poke32(*m, 0x68, 0x3000);
    poke32(*m, 0x3000, 0x4E722700); // the handler: STOP #$2700
    ASSERT_EQ(amiga_run_frame(*m), 0);
    EXPECT_EQ(peek16(*m, 0x8000 - 6), 0x2004);     // old SR with Z
    EXPECT_EQ(peek32(*m, 0x8000 - 4), 0x1234u);    // the stopped PC
    EXPECT_EQ(m->cpu.sr, 0x2700);                  // the handler's STOP
    EXPECT_EQ(m->cpu.pc, 0x3004u);
}

TEST_F(FrameLoop, InterruptIsTakenAtOnceWhileThePcIsInTheReservedRange)
{
    m->cpu.sr = 0x0000;        // user mode, mask 0
    m->cpu.a[7] = 0x7000;      // user stack
    m->cpu.other_sp = 0x9000;  // supervisor stack
    m->cpu.pc = HLE_WAIT_TOF;  // WaitTOF waiting for a frame that never comes
    m->hle.tof_frame = 100;
    m->paula.intena = 0xC020;
    poke32(*m, 0x6C, 0x2000);
    poke32(*m, 0x2000, 0x4E722700); // STOP #$2700: park the CPU
    ASSERT_EQ(amiga_run_frame(*m), 0);
    // VERTB became pending at line 0 and was entered without waiting one
    // instruction: the user stack pointer moved to other_sp, and the frame
    // holds the wait entry, which was still waiting.
    EXPECT_EQ(m->cpu.other_sp, 0x7000u);
    EXPECT_EQ(m->cpu.a[7], 0x9000u - 6);
    EXPECT_EQ(peek32(*m, 0x9000 - 4), (uint32_t)HLE_WAIT_TOF);
    EXPECT_EQ(peek16(*m, 0x9000 - 6), 0x0000);
    EXPECT_EQ(m->cpu.pc & 0xFFFFFF, 0x2004u); // parked by the handler's STOP
    EXPECT_EQ(m->cpu.stopped, 1);
}

TEST_F(FrameLoop, TimelessDispatchesThatNeverLeaveTheRangeEndTheRun)
{
    // A server node linked to itself: the native vertical-blank server and
    // the continuation that calls it again alternate without taking time.
    constexpr uint32_t node = 0x3000;
    poke32(*m, node, node);
    poke32(*m, node + 18, HLE_VERTB_SERVER);
    m->hle.frames[0] = HleFrame{HLE_FRAME_SERVER, 3, 5, node, {}};
    m->hle.frame_depth = 1;
    m->cpu.pc = HLE_WAIT_TOF;
    m->cpu.sr = 0x2700;
    m->cpu.z = 1; // the last server passed the interrupt on
    m->cpu.a[7] = 0x8000;
    poke32(*m, 0x8000, HLE_CONTINUE);
    m->hle.tof_frame = 1;
    EXPECT_EQ(amiga_run_frame(*m), 0); // the first frame begins with the first line
    EXPECT_NE(amiga_run_frame(*m), 0);
    EXPECT_STREQ(m->fatal_message, "system calls at PC 0xF0F40C repeat without end");
    EXPECT_EQ(frames_seen, 1);
}

TEST_F(FrameLoop, FatalStopsTheFrameWithoutPerFrameHacks)
{
    m->cpu.pc = 0xF00000; // exec.library's vector -0: not implemented
    EXPECT_NE(amiga_run_frame(*m), 0);
    EXPECT_STREQ(m->fatal_message,
                 "exec.library LVO -0 (0x000) is not implemented, called from 0x000000");
    EXPECT_EQ(frames_seen, 0);
    uint64_t cycles = m->cycles;
    EXPECT_NE(amiga_run_frame(*m), 0);
    EXPECT_EQ(m->cycles, cycles);
}

TEST_F(FrameLoop, HookRunsInsteadOfTheCpuAtAHookedAddress)
{
    m->cpu.pc = 0x4000;
    ASSERT_EQ(amiga_run_frame(*m), 0);
    EXPECT_EQ(hooks_run, 1);
    EXPECT_EQ(m->insns, 1u);
    EXPECT_EQ(m->cpu.stopped, 1);
    EXPECT_EQ(m->hack_status[0], HACK_ACTIVE);
    EXPECT_TRUE(interp_hooked(*m, 0x4000));
    EXPECT_FALSE(interp_hooked(*m, 0x4002));
}

TEST_F(FrameLoop, HookedRunsEndEveryFrameAsOnTheReferencePath)
{
    // A loop that jumps to the hook, which parks the CPU until VERTB's
    // handler returns to it; the frame loop's two paths must agree.
    const uint16_t main[] = {0x7000,                 // moveq #0,d0
                             0x5280,                 // addq.l #1,d0
                             0x0C80, 0x0000, 0x1388, // cmpi.l #5000,d0
                             0x66F6,                 // bne.s the addq
                             0x4EF8, 0x4000};        // jmp $4000.w
    for (uint32_t i = 0; i < sizeof main / 2; i++)
        poke16(*m, 0x1000 + 2 * i, main[i]);
    // The handler: move.w #$0020,$dff09c (VERTB acknowledged); addq.l #1,d6; rte
    const uint16_t handler[] = {0x33FC, 0x0020, 0x00DF, 0xF09C, 0x5286, 0x4E73};
    for (uint32_t i = 0; i < sizeof handler / 2; i++)
        poke16(*m, 0x2000 + 2 * i, handler[i]);
    poke32(*m, 0x6C, 0x2000);
    m->paula.intena = 0xC020;
    m->cpu.pc = 0x1000;
    m->cpu.a[7] = 0x7000;
    m->cpu.other_sp = 0x9000;
    for (int frame = 0; frame < 4; frame++) {
        std::string difference;
        ASSERT_EQ(lockstep_frame(*m, difference), 0) << m->fatal_message;
        ASSERT_EQ(difference, "") << "frame " << frame;
    }
    EXPECT_GE(hooks_run, 4); // once on each path in each of the frames after the loop
    EXPECT_EQ(m->cpu.d[6], 4u);
}
