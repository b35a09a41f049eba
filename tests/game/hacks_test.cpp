// The game's three hacks: their settings, hooks and the work of each hook.
#include <gtest/gtest.h>

#include "core/machine/interp.h"
#include "core/m68k/m68k.h"
#include "game/vorthane.h"
#include "game_dumps.h"
#include "sdl/settings.h"
#include "tests/support/machine_fixture.h"

TEST(VorthaneHacks, SettingsRefuseWhatDoesNotFit)
{
    auto m = make_machine();
    EXPECT_EQ(game_hack_set(*m, 3, 1), -1);
    EXPECT_EQ(game_hack_set(*m, 0, 2), -1);
    for (uint32_t value : m->hack_values)
        EXPECT_EQ(value, 0u);
}

TEST(VorthaneHacks, HooksFollowTheValues)
{
    auto m = make_machine();
    ASSERT_EQ(game_hack_set(*m, 0, 1), 0);
    EXPECT_EQ(m->hook_count, 1u);
    EXPECT_TRUE(interp_hooked(*m, 0x23FC6));
    ASSERT_EQ(game_hack_set(*m, 1, 1), 0);
    EXPECT_EQ(m->hook_count, 3u);
    EXPECT_TRUE(interp_hooked(*m, 0x4063E));
    EXPECT_TRUE(interp_hooked(*m, 0x23FA0));
    ASSERT_EQ(game_hack_set(*m, 2, 1), 0);
    EXPECT_EQ(m->hook_count, 3u);
    EXPECT_EQ(game_system_cursor(*m), 1);
    ASSERT_EQ(game_hack_set(*m, 0, 0), 0);
    ASSERT_EQ(game_hack_set(*m, 1, 0), 0);
    EXPECT_EQ(m->hook_count, 0u);
    ASSERT_EQ(game_hack_set(*m, 2, 0), 0);
    EXPECT_EQ(game_system_cursor(*m), 0);
    EXPECT_EQ(m->fatal, 0u);
}

// The host hides the game's pointer sprites only while the system-cursor
// hack is on and the mouse moves the pointer through the system cursor.
TEST(VorthaneHacks, HostHidesThePointerWithTheSystemCursorOnly)
{
    struct Case {
        uint32_t hack;
        int captured;
        uint32_t hidden;
    };
    const Case cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 0}};
    auto m = make_machine();
    for (const Case& c : cases) {
        ASSERT_EQ(game_hack_set(*m, 2, c.hack), 0);
        m->hide_pointer = 1 - c.hidden;
        sdl_settings_push(*m, c.captured);
        EXPECT_EQ(m->hide_pointer, c.hidden) << c.hack << " " << c.captured;
    }
}

TEST(VorthaneHacks, GuardNotKnownYetLeavesTheGamesCodeToRun)
{
    if (keep_pointer_guard.length != 0)
        GTEST_SKIP() << "dumps.txt knows this guard";
    auto m = make_machine();
    ASSERT_EQ(game_hack_set(*m, 0, 1), 0);
    EXPECT_EQ(game_hook_run(*m, 0x23FC6), 0);
    EXPECT_EQ(m->hack_status[0], HACK_MISMATCH);
    EXPECT_EQ(m->hack_status[1], HACK_IDLE);
}

TEST(VorthaneHacks, KeepPointerSkipsTheMoveAndClearsThePosition)
{
    auto m = make_machine();
    poke32(*m, 0x1EE10, 0x12345678);
    m->cpu.pc = 0x23FC6;
    EXPECT_EQ(keep_pointer_run(*m, 1), 1);
    EXPECT_EQ(m->cpu.pc, 0x23FCEu);
    EXPECT_EQ(peek32(*m, 0x1EE10), 0u);
    EXPECT_EQ(m->cycles, m68ki_cycles[0x33FC]);
}

TEST(VorthaneHacks, SpaceStartNeedsTheSpaceKey)
{
    auto m = make_machine();
    m->cpu.d[0] = 0x1241; // 'A'
    EXPECT_EQ(space_start_run(*m, 1), 0);
    m->cpu.d[0] = 0x20;
    if (space_slots.length == 0) { // the game's slot table is not known: never starts
        EXPECT_EQ(space_start_run(*m, 1), 0);
    }
    EXPECT_EQ(m->cycles, 0u);
}

TEST(VorthaneHacks, SpaceStopCallsTheGamesRoutine)
{
    auto m = make_machine();
    m->cpu.a[7] = 0x7000;
    m->cpu.pc = 0x23FA0;
    EXPECT_EQ(space_stop_run(*m, 1), 0); // Advance Time is not running
    poke16(*m, 0x1EED6, 1);
    m->chip[0x1EEC0] = 0x20;
    EXPECT_EQ(space_stop_run(*m, 1), 1);
    EXPECT_EQ(m->cpu.pc, 0x1F238u);
    EXPECT_EQ(m->cpu.a[7], 0x7000u - 4);
    EXPECT_EQ(peek32(*m, 0x7000 - 4), 0x23FBAu);
    EXPECT_EQ(m->cycles, m68ki_cycles[0x4EB9]);
}
