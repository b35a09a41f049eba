// The game's three hacks: their settings, hooks and the work of each hook.
#include <gtest/gtest.h>

#include "asm/space_start_routine.h"
#include "core/machine/amiga.h"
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

// The hook calls the game's routine, here a stand-in that checks the state
// set before the call, only for Space on the main screen while the slot
// table is the one the hook was written for; the routine returns to the
// place after the game's own call.
TEST(VorthaneHacks, SpaceStartCallsTheGamesRoutineOnTheMainScreen)
{
    constexpr uint32_t RESULT = 0x7FF00;  // where the stand-in leaves its verdict
    constexpr uint32_t SCREEN = 0x13100;  // the screen's state word, through 0x1301A
    constexpr uint32_t SLOTS = 0x214D8;   // the slot table, 10 bytes
    struct Case {
        const char* what;
        uint32_t d0;       // the key's character in the low byte
        bool slots_known;  // the anchor matches the slot table's bytes
        uint16_t screen;   // bit 0: the main screen
        bool called;
    };
    const Case cases[] = {
        {"space on the main screen", 0x20, true, 1, true},
        {"space above other bits", 0xFFFF1220u, true, 0x8001, true},
        {"another key", 0x1241, true, 1, false},
        {"another slot table", 0x20, false, 1, false},
        {"another screen", 0x20, true, 0xFFFE, false},
    };
    for (const Case& c : cases) {
        auto m = make_machine();
        interp_init(*m);
        poke_bytes(*m, 0x222E8, asm_space_start_routine, asm_space_start_routine_size);
        poke32(*m, 0x40670, 0x4E722700); // STOP #0x2700 where the routine returns
        poke32(*m, 0x1301A, SCREEN);
        poke16(*m, SCREEN, c.screen);
        const unsigned char slots[10] = {0x00, 0x01, 0x4E, 0x75, 0x12,
                                         0x34, 0x56, 0x78, 0x9A, 0xBC};
        poke_bytes(*m, SLOTS, slots, sizeof slots);
        uint32_t crc = amiga_crc32(slots, sizeof slots);
        const CodeAnchor anchor = {SLOTS, 10, c.slots_known ? crc : crc ^ 1};
        // Advance Time's state as the hook must not find it.
        poke16(*m, 0x3F77C, 0xFFFF);
        poke16(*m, 0x222A0, 0xFFFF);
        poke16(*m, 0x2229E, 0xFFFF);
        poke32(*m, 0x22292, 0xFFFFFFFF);
        m->cpu.d[0] = c.d0;
        m->cpu.pc = 0x4063E;
        m->cpu.sr = 0x2700;
        m->cpu.a[7] = 0x7000;

        ASSERT_EQ(space_start_with(*m, anchor), c.called ? 1 : 0) << c.what;
        if (!c.called) {
            EXPECT_EQ(m->cpu.pc, 0x4063Eu) << c.what;
            EXPECT_EQ(m->cpu.a[7], 0x7000u) << c.what;
            EXPECT_EQ(m->cycles, 0u) << c.what;
            EXPECT_EQ(peek16(*m, 0x3F77C), 0xFFFFu) << c.what;
            continue;
        }
        EXPECT_EQ(m->cpu.pc, 0x222E8u) << c.what;
        EXPECT_EQ(m->cycles, m68ki_cycles[0x4EB9]) << c.what;
        interp_run(*m, 100, ~0ull);
        EXPECT_EQ(peek32(*m, RESULT), 0x53504331u) << c.what; // "SPC1"
        EXPECT_TRUE(m->cpu.stopped) << c.what;
        EXPECT_EQ(m->cpu.pc, 0x40674u) << c.what; // after the STOP at the return address
        EXPECT_EQ(m->cpu.a[7], 0x7000u) << c.what;
        EXPECT_EQ(m->fatal, 0u) << c.what;
    }
}
