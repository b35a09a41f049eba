// The operating system with 68000 programs running through the frame loop:
// library calls from user code, and interrupt servers and handlers written
// in 68000 code that nest and resume with their own registers.
#include <gtest/gtest.h>

#include <string>

#include "asm/hle_calls.h"
#include "asm/hle_nested.h"
#include "core/os/hle.h"
#include "core/machine/interp.h"
#include "tests/support/machine_fixture.h"

namespace {

struct Programs : ::testing::Test {
    MachinePtr m = make_machine();

    // The system image, and a user-mode program at 0x1000.
    void load(const unsigned char* code, size_t size)
    {
        interp_init(*m);
        hle_build(*m);
        poke_bytes(*m, 0x1000, code, size);
        m->cpu.pc = 0x1000;
        m->cpu.sr = 0x0000;
        m->cpu.a[7] = 0x7000;
        m->cpu.other_sp = 0x9000;
    }

    std::string log(uint32_t address, uint32_t end) const
    {
        std::string s;
        for (; address < end; address++)
            s += (char)m->chip[address];
        return s;
    }
};

TEST_F(Programs, UserCodeCallsExecThroughItsJumpTable)
{
    load(asm_hle_calls, asm_hle_calls_size);
    for (int frame = 0; frame < 2; frame++)
        ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
    EXPECT_EQ(peek32(*m, 0x2F00), 0x59E8u);
    EXPECT_EQ(peek32(*m, 0x2F04), 0x7A618u - 104);
    EXPECT_EQ(peek32(*m, 0x2F08), 0x7A618u);
    EXPECT_EQ(peek32(*m, 0x2F0C), 0x12345678u);
    EXPECT_EQ(m->hle.calls[0][198 / 6], 1u);
    EXPECT_EQ(m->hle.calls[0][216 / 6], 2u);
    EXPECT_EQ(m->hle.calls[0][210 / 6], 1u);
    EXPECT_EQ(m->cpu.a[7], 0x7000u);
    EXPECT_EQ(m->cpu.sr, 0x0000);
}

TEST_F(Programs, AHandlerNestedInAServerResumesBothWithTheirRegisters)
{
    load(asm_hle_nested, asm_hle_nested_size);
    constexpr uint32_t server = 0x2E00;
    poke16(*m, server + 8, 0x0214); // NT_INTERRUPT, priority 20: ahead of graphics
    poke32(*m, server + 14, 0x4444);
    poke32(*m, server + 18, 0x1200);
    hle_enqueue(*m, 0xC02B20, server); // the VERTB server list
    poke32(*m, EXEC_INTVECTS + 12 * 7, 0x7777); // AUD0: a SetIntVector handler
    poke32(*m, EXEC_INTVECTS + 12 * 7 + 4, 0x1300);
    for (int frame = 0; frame < 3; frame++)
        ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
    EXPECT_EQ(log(0x3000, 0x3004), std::string("SHE") + '\0');
    EXPECT_EQ(peek16(*m, 0x2F00), 0x600D);
    EXPECT_EQ(m->hle.frame_depth, 0);
    EXPECT_EQ(m->paula.intreq & 0x0080, 0); // AUD0 acknowledged by its handler
    EXPECT_EQ(m->cpu.sr, 0x0000);           // back in user mode
    EXPECT_EQ(m->cpu.other_sp, 0x9000u);    // the supervisor stack is balanced
}

} // namespace
