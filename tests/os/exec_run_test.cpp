// 68000 programs that call exec through its jump table, run frame by frame
// on the system image. Each program writes its results from base + 0x800
// and 0x600D at base + 0x800 when it has finished.
#include <gtest/gtest.h>

#include <vector>

#include "asm/exec_below_table.h"
#include "asm/exec_cause.h"
#include "asm/exec_low_vectors.h"
#include "asm/exec_modes.h"
#include "asm/exec_semaphore.h"
#include "asm/exec_sendio.h"
#include "asm/exec_wait.h"
#include "core/os/hle.h"
#include "core/machine/interp.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint32_t BASE = 0x30000;          // where the programs are linked
constexpr uint32_t RESULTS = BASE + 0x800;  // their results
constexpr uint32_t DONE = 0x600D;
constexpr uint32_t USER_STACK = 0xC014B2;   // the stacks a bootblock starts with
constexpr uint32_t SUPER_STACK = 0xC80000;

struct ExecProgram : ::testing::Test {
    MachinePtr machine = make_machine();
    Machine& m = *machine;

    void SetUp() override
    {
        interp_init(m);
        hle_build(m);
    }

    // Starts a program as a bootblock is started: user mode, the boot
    // stacks, A6 = ExecBase, the interrupts of boot enabled.
    void start(const unsigned char* code, size_t size)
    {
        poke_bytes(m, BASE, code, size);
        m.cpu.pc = BASE;
        m.cpu.a[6] = HLE_EXEC_BASE;
        m.cpu.a[7] = USER_STACK;
        m.cpu.other_sp = SUPER_STACK;
        m.paula.intena = 0x602C;
    }
    // Runs frames until the program is done.
    void run(int limit = 10)
    {
        for (int frames = 0; frames < limit; frames++) {
            EXPECT_EQ(amiga_run_frame(m), 0) << m.fatal_message;
            if (m.fatal || result(0) == DONE)
                return;
        }
        ADD_FAILURE() << "the program did not finish; PC 0x" << std::hex << m.cpu.pc;
    }
    uint32_t result(uint32_t offset) const { return peek32(m, RESULTS + offset); }
};

TEST_F(ExecProgram, WaitReturnsAtOnceOrIdlesUntilAServerSignals)
{
    start(asm_exec_wait, asm_exec_wait_size);
    for (int frame = 0; frame < 2; frame++) // the first ends as line 0 begins
        EXPECT_EQ(amiga_run_frame(m), 0);
    EXPECT_EQ(peek32(m, HLE_BOOT_TASK + 22), 0x80000000u) << "waiting: tc_SigWait";
    EXPECT_LT(result(20), 3u);
    EXPECT_EQ(result(0), 0u);
    run();
    EXPECT_EQ(result(0), DONE);
    EXPECT_EQ(result(4), 31u) << "the first AllocSignal(-1)";
    EXPECT_EQ(result(8), 0x80000000u);
    EXPECT_EQ(result(12), 0x80000000u);
    EXPECT_EQ(result(16), 3u) << "server calls when the Wait ended";
    EXPECT_EQ(peek32(m, HLE_BOOT_TASK + 26) & 0x80000000, 0u);
    EXPECT_EQ(peek32(m, HLE_BOOT_TASK + 22), 0u);
    EXPECT_EQ(m.cpu.a[7], USER_STACK);
}

TEST_F(ExecProgram, CauseTwiceBeforeItRunsRunsItOnce)
{
    start(asm_exec_cause, asm_exec_cause_size);
    run();
    EXPECT_EQ(result(0), DONE);
    EXPECT_EQ(result(4), 0u);
    EXPECT_EQ(result(8), 1u);
    EXPECT_EQ(result(12), 2u); // NT_INTERRUPT again once it ran
    EXPECT_EQ(m.hle.soft_count, 0);
    EXPECT_EQ(m.paula.intreq & 0x0004, 0);
    EXPECT_EQ(m.hle.frame_depth, 0);
}

TEST_F(ExecProgram, SemaphoresNestAndKeepTheirName)
{
    start(asm_exec_semaphore, asm_exec_semaphore_size);
    run();
    EXPECT_EQ(result(0), DONE);
    EXPECT_NE(result(4), 0u) << "FindSemaphore found it";
    EXPECT_EQ(result(8), 2u);
    EXPECT_EQ(result(12), HLE_BOOT_TASK);
    EXPECT_EQ(result(16), 0u);
    EXPECT_EQ(result(20), 1u);
    EXPECT_EQ(peek32(m, HLE_EXEC_BASE + 532), result(4)) << "first on SemaphoreList";
}

TEST_F(ExecProgram, StackPointersThroughSuperStateUserStateAndSupervisor)
{
    start(asm_exec_modes, asm_exec_modes_size);
    run();
    EXPECT_EQ(result(0), DONE);
    EXPECT_EQ(result(4), USER_STACK);
    EXPECT_EQ(result(8), SUPER_STACK) << "SuperState gives the supervisor stack";
    EXPECT_EQ(result(12), USER_STACK) << "and stays on the caller's";
    EXPECT_EQ(result(16), USER_STACK);
    EXPECT_EQ(result(20) >> 16 & 0x2000, 0x2000u);
    EXPECT_EQ(result(24), USER_STACK);
    EXPECT_EQ(result(28) >> 16 & 0x2000, 0u);
    EXPECT_EQ(result(32), SUPER_STACK - 6) << "Supervisor runs on the supervisor stack";
    EXPECT_EQ(result(36), USER_STACK);
    EXPECT_EQ(result(40) >> 16, 0x001Fu);
    EXPECT_EQ(result(44), peek32(m, BASE + 0x900));
    EXPECT_EQ(result(48), USER_STACK);
    EXPECT_EQ(m.cpu.sr & 0x2000, 0);
    EXPECT_EQ(m.cpu.other_sp, SUPER_STACK);
}

TEST_F(ExecProgram, SendIOThenWaitIOAndDoIOOnTrackdisk)
{
    std::vector<uint8_t> disk(ADF_SIZE);
    for (uint32_t i = 0; i < ADF_SIZE; i++)
        disk[i] = (uint8_t)(i * 13 + (i >> 10));
    amiga_attach(m, 0, disk.data(), 0);
    ASSERT_EQ(amiga_insert(m, 0, 0), 0);
    start(asm_exec_sendio, asm_exec_sendio_size);
    run();
    EXPECT_EQ(result(0), DONE);
    EXPECT_EQ(result(4), 0u);
    const uint32_t request = result(24);
    EXPECT_EQ(result(8), request) << "CheckIO: back";
    EXPECT_EQ(result(12), 0u);
    EXPECT_EQ(result(16), 0u) << "WaitIO took the reply off the port";
    EXPECT_EQ(result(20), 0u);
    EXPECT_EQ(result(28), 7u);
    EXPECT_EQ(result(32), 0u) << "DoIO leaves nothing on the port";
    for (uint32_t address : {0x40000u, 0x42000u})
        for (uint32_t i : {0u, 1u, 1023u})
            EXPECT_EQ(peek16(m, address + (i & ~1u)) >> ((i & 1) ? 0 : 8) & 0xFF, disk[0x1600 + i]);
}

// exec's slots past the 630 bytes in slow RAM are answered in the CIA space
// below it; a call past the last of them reads 0xFFFF there.
TEST_F(ExecProgram, AVectorBeyondExecsJumpTableEndsTheRunNamingIt)
{
    start(asm_exec_below_table, asm_exec_below_table_size);
    for (int frame = 0; frame < 2 && !m.fatal; frame++)
        amiga_run_frame(m);
    EXPECT_STREQ(m.fatal_message,
                 "exec.library LVO -726 (0x2D6) lies beyond its jump table of 720 bytes, "
                 "called from 0x030010");
}

TEST_F(ExecProgram, VectorsBelowSlowRamAndSetChipRevRunThroughTheJumpTables)
{
    start(asm_exec_low_vectors, asm_exec_low_vectors_size);
    run();
    ASSERT_EQ(result(0), DONE);
    EXPECT_EQ(result(4), 0u) << "CacheControl returns the old CACR";
    EXPECT_EQ(result(8), 0x0101u);

    const uint32_t port = result(12);
    ASSERT_NE(port, 0u);
    const uint32_t task = peek32(m, EXEC_THIS_TASK);
    EXPECT_EQ(hle_r8(m, port + 8), 4) << "NT_MSGPORT";
    EXPECT_EQ(hle_r8(m, port + 15), 31) << "a signal of its own";
    EXPECT_EQ(peek32(m, port + 16), task);
    EXPECT_NE(peek32(m, task + 18) & 1u << 31, 0u) << "the signal is allocated";
    EXPECT_EQ(peek32(m, port + 20), port + 24) << "an empty message list";
    EXPECT_EQ(peek32(m, port + 28), port + 20);
    EXPECT_EQ(hle_r8(m, port + 32), 5) << "of NT_MESSAGE";

    const uint32_t request = result(16);
    ASSERT_NE(request, 0u);
    EXPECT_EQ(peek32(m, request + 14), port) << "mn_ReplyPort";
    EXPECT_EQ(peek16(m, request + 18), 48u) << "mn_Length";
    for (uint32_t i = 0; i < 48; i++) {
        if (i < 14 || i >= 20) {
            EXPECT_EQ(hle_r8(m, request + i), 0) << "byte " << i;
        }
    }

    EXPECT_EQ(result(20), 1u) << "ObtainSemaphoreShared";
    EXPECT_EQ(result(24), 1u) << "AttemptSemaphoreShared";
    EXPECT_EQ(result(28), 2u) << "nested";

    EXPECT_NE(result(36), 0u) << "AllocVec";
    EXPECT_EQ(result(40), result(32) - 104) << "100 bytes and the size before them";
    EXPECT_EQ(result(44), result(32)) << "FreeVec gives it all back";

    EXPECT_EQ(result(48), 31u) << "SetChipRev";
    EXPECT_EQ(hle_r8(m, HLE_GFX_BASE + 236), 31) << "ChipRevBits0";
    EXPECT_EQ(hle_r8(m, HLE_GFX_BASE + 237), 3) << "MemType";

    // Each call arrived at its own vector.
    for (uint32_t lvo : {636u, 642u, 654u, 666u, 678u, 684u, 690u, 720u})
        EXPECT_EQ(m.hle.calls[HLE_PAGE_EXEC][lvo / 6], 1u) << "exec -" << lvo;
    EXPECT_EQ(m.hle.calls[HLE_PAGE_EXEC][648 / 6], 2u) << "CacheControl";
    EXPECT_EQ(m.hle.calls[HLE_PAGE_GRAPHICS][888 / 6], 1u) << "SetChipRev";
}

} // namespace
