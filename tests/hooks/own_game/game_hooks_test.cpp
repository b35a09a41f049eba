// The hook engine with a test hack table: guards, status rules, the hook
// bitmap and the instruction count.
#include <gtest/gtest.h>

#include "core/hooks/game.h"
#include "core/machine/interp.h"
#include "tests/support/machine_fixture.h"

static CodeAnchor guard_a = {0x2000, 8, 0};
static CodeAnchor guard_slow = {0xC00100, 4, 0};
static int declines; // calls of the hook that lets the CPU run the instruction

static int skip_move(Machine& m, uint32_t)
{
    m.cycles += 20;
    m.cpu.pc = 0x2008;
    return 1;
}

static int decline(Machine&, uint32_t)
{
    declines++;
    return 0;
}

static int never(Machine&, uint32_t)
{
    ADD_FAILURE() << "hook without a passing guard was run";
    return 1;
}

static const GameHook hooks_a[] = {{0x2000, &guard_a, skip_move}};
static const GameHook hooks_b[] = {{0xC00100, &guard_slow, decline}, {0x3000, nullptr, never}};
static const GameHook hooks_bad[] = {{0x3001, nullptr, never}, {0x3004, nullptr, never}};
static const char* const speeds[] = {"slow", "normal", "fast", nullptr};
static const GameHack hack_a = {{"a", "A", "", 0, 1, nullptr}, hooks_a, 1, nullptr};
static const GameHack hack_b = {{"b", "B", "", 1, 0, speeds}, hooks_b, 2, nullptr};
static const GameHack hack_cursor = {{"cursor", "Cursor", "", 0, 1, nullptr}, nullptr, 0, nullptr};
static const GameHack hack_bad = {{"bad", "Bad", "", 0, 0, nullptr}, hooks_bad, 2, nullptr};
static const GameHack* const hacks[] = {&hack_a, &hack_b, &hack_cursor, &hack_bad};
const GameDef game_def = {"hooktest", "Hook Test", nullptr, 0, {-1, -1, -1, -1}, nullptr, 1, 0,
                          {0, 0, 0, 0}, 0, hacks, 4, &hack_cursor, 0, 0, nullptr, 0, nullptr, 0, 0};

struct Hooks : ::testing::Test {
    MachinePtr m = make_machine();
    void SetUp() override
    {
        declines = 0;
        for (uint32_t i = 0; i < 8; i++)
            m->chip[0x2000 + i] = (uint8_t)(0x30 + i);
        m->slow[0x100] = 0x4E;
        m->slow[0x101] = 0x75;
        guard_a.crc = amiga_crc32(&m->chip[0x2000], 8);
        guard_slow.crc = amiga_crc32(&m->slow[0x100], 4);
    }
};

TEST_F(Hooks, InvalidIndexOrValueIsRefusedAndChangesNothing)
{
    ASSERT_EQ(game_hack_set(*m, 1, 2), 0);
    struct Case {
        uint32_t index, value;
    } cases[] = {{4, 0}, {16, 1}, {0, 2}, {1, 3}, {2, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(game_hack_set(*m, c.index, c.value), -1) << c.index << " " << c.value;
        EXPECT_EQ(m->hack_values[0], 0u);
        EXPECT_EQ(m->hack_values[1], 2u);
        EXPECT_EQ(m->hook_count, 2u);
    }
}

TEST_F(Hooks, BitmapFollowsTheHacksThatAreOn)
{
    ASSERT_EQ(game_hack_set(*m, 0, 1), 0);
    EXPECT_EQ(m->hook_count, 1u);
    EXPECT_TRUE(interp_hooked(*m, 0x2000));
    ASSERT_EQ(game_hack_set(*m, 1, 1), 0);
    EXPECT_EQ(m->hook_count, 3u);
    EXPECT_TRUE(interp_hooked(*m, 0xC00100));
    EXPECT_TRUE(interp_hooked(*m, 0x3000));
    ASSERT_EQ(game_hack_set(*m, 0, 0), 0);
    ASSERT_EQ(game_hack_set(*m, 1, 0), 0);
    EXPECT_EQ(m->hook_count, 0u);
    for (uint32_t word : m->hook_bits)
        ASSERT_EQ(word, 0u);
    EXPECT_EQ(m->fatal, 0u);
}

TEST_F(Hooks, HookAddressOutsideEvenRamEndsTheRun)
{
    ASSERT_EQ(game_hack_set(*m, 3, 1), 0);
    EXPECT_STREQ(m->fatal_message, "hack bad: hook pc 0x003001 is not an even RAM address");
    EXPECT_EQ(m->hook_count, 1u); // the good hook is still registered
}

TEST_F(Hooks, GuardDecidesAndStatusStaysActiveOnceMatched)
{
    ASSERT_EQ(game_hack_set(*m, 0, 1), 0);
    m->chip[0x2003] ^= 0xFF;
    EXPECT_EQ(game_hook_run(*m, 0x2000), 0);
    EXPECT_EQ(m->hack_status[0], HACK_MISMATCH);
    EXPECT_EQ(m->cycles, 0u);

    m->chip[0x2003] ^= 0xFF; // the right code is loaded now
    EXPECT_EQ(game_hook_run(*m, 0x2000), 1);
    EXPECT_EQ(m->hack_status[0], HACK_ACTIVE);
    EXPECT_EQ(m->insns, 1u);
    EXPECT_EQ(m->cycles, 20u);
    EXPECT_EQ(m->cpu.pc, 0x2008u);

    m->chip[0x2003] ^= 0xFF;
    EXPECT_EQ(game_hook_run(*m, 0x2000), 0);
    EXPECT_EQ(m->hack_status[0], HACK_ACTIVE);
}

TEST_F(Hooks, MatchingHookMayLetTheCpuRunTheInstruction)
{
    ASSERT_EQ(game_hack_set(*m, 1, 2), 0);
    EXPECT_EQ(game_hook_run(*m, 0xC00100), 0);
    EXPECT_EQ(declines, 1);
    EXPECT_EQ(m->hack_status[1], HACK_ACTIVE);
    EXPECT_EQ(m->insns, 0u);
    EXPECT_EQ(game_hook_run(*m, 0x3000), 0); // no guard: never runs, status kept
    EXPECT_EQ(m->hack_status[1], HACK_ACTIVE);
    EXPECT_EQ(m->hack_status[0], HACK_IDLE);
}

TEST_F(Hooks, HooksOfHacksThatAreOffAreNotOffered)
{
    EXPECT_EQ(game_hook_run(*m, 0x2000), 0);
    EXPECT_EQ(m->hack_status[0], HACK_IDLE);
}

TEST_F(Hooks, SystemCursorFollowsItsHack)
{
    EXPECT_EQ(game_system_cursor(*m), 0);
    ASSERT_EQ(game_hack_set(*m, 2, 1), 0);
    EXPECT_EQ(game_system_cursor(*m), 1);
    ASSERT_EQ(game_hack_set(*m, 2, 0), 0);
    EXPECT_EQ(game_system_cursor(*m), 0);
}

TEST_F(Hooks, AnchorStaysInsideItsRamBank)
{
    auto crc_of = [&](uint32_t address, uint32_t length) {
        const uint8_t* p = address < CHIP_SIZE ? &m->chip[address] : &m->slow[address - SLOW_BASE];
        return amiga_crc32(p, length);
    };
    struct Case {
        uint32_t address, length;
        bool ok;
    } cases[] = {
        {0x7FFFE, 2, true},       {0x7FFFE, 3, false},     {0xC7FFFF, 1, true},
        {0xC7FFFF, 2, false},     {0x100, 0, false},       {0x80000, 2, false},
        {0x100, 0xFFFFFFFF, false}, {0xC00000, 0xFFFFFFF0, false}, {0xFFFFFFF0, 0x20, false},
    };
    for (const Case& c : cases) {
        CodeAnchor anchor = {c.address, c.length, 0};
        if (c.ok)
            anchor.crc = crc_of(c.address, c.length);
        EXPECT_EQ(game_anchor_ok(*m, &anchor), c.ok ? 1 : 0) << std::hex << c.address << " " << c.length;
    }
    EXPECT_EQ(game_anchor_ok(*m, nullptr), 0);
}
