/*
 * Checks a game definition with GoogleTest assertions and reports each broken rule by index or
 * name. Fatal ASSERT checks guard the pointers and counts that later loops rely on; the EXPECT
 * checks let the run go on, so one call can report several faults.
 */
#include "tests/support/game_def_check.h"

#include <gtest/gtest.h>

#include "core/machine/amiga.h"

// The frame buffer in frame units: lowres columns from beam position 120,
// lines from beam line 25.
constexpr int32_t FRAME_UNITS_W = 335;
constexpr int32_t FRAME_UNITS_H = 288;

static void expect_layout_valid(const GameDef& def, const int32_t* drives, const char* which)
{
    for (uint32_t d = 0; d < 4; d++) {
        if (d >= def.drive_count) {
            EXPECT_LT(drives[d], 0) << which << "[" << d << "] is beyond drive_count";
        } else {
            // A negative role passes here too: with disk_count 2, a drive in use may hold -1, 0 or
            // 1.
            EXPECT_LT(drives[d], int32_t(def.disk_count)) << which << "[" << d << "]";
        }
    }
}

void expect_game_def_valid(const GameDef& def)
{
    ASSERT_NE(def.id, nullptr);
    ASSERT_NE(def.title, nullptr);
    EXPECT_GE(def.drive_count, 1u);
    EXPECT_LE(def.drive_count, 4u);
    expect_layout_valid(def, def.drives, "drives");
    if (def.drives_optional)
        expect_layout_valid(def, def.drives_optional, "drives_optional");

    ASSERT_NE(def.disk_table, nullptr);
    ASSERT_GE(def.disk_count, 1u);
    ASSERT_LE(def.disk_count, uint32_t(MAX_ROLES));
    uint32_t writable = 0;
    for (uint32_t r = 0; r < def.disk_count; r++) {
        const GameDisk& disk = def.disk_table[r];
        ASSERT_NE(disk.id, nullptr) << "role " << r;
        EXPECT_NE(disk.label, nullptr) << "role " << r;
        // Compares each id with the earlier ones only, so a pair is tested once and by text, not
        // by pointer.
        for (uint32_t s = 0; s < r; s++)
            EXPECT_STRNE(disk.id, def.disk_table[s].id) << "roles " << s << " and " << r;
        if (disk.writable) {
            writable++;
            EXPECT_EQ(disk.identify, nullptr) << "writable role " << disk.id << " has an identifier";
        }
    }
    EXPECT_EQ(writable, 1u);

    EXPECT_LE(def.hack_count, uint32_t(MAX_HACKS));
    // A definition that names no cursor hack has nothing to find and passes from the start.
    bool cursor_found = def.system_cursor_hack == nullptr;
    // The EXPECT above does not stop the function, so the second bound keeps an oversized
    // hack_count from running the loop further.
    for (uint32_t h = 0; h < def.hack_count && h < uint32_t(MAX_HACKS); h++) {
        ASSERT_NE(def.hacks[h], nullptr) << "hack " << h;
        EXPECT_NE(def.hacks[h]->setting.id, nullptr) << "hack " << h;
        if (def.hacks[h] == def.system_cursor_hack)
            cursor_found = true;
    }
    EXPECT_TRUE(cursor_found) << "system_cursor_hack is not among the hacks";

    // Width 0 skips the view checks. Otherwise x 120 with width 335 is the widest view that fits:
    // 0 + 335 = 335.
    if (def.view.w != 0) {
        int32_t x = def.view.x - 120, y = def.view.y - 25;
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 0);
        EXPECT_GT(def.view.h, 0);
        EXPECT_LE(x + def.view.w, FRAME_UNITS_W);
        EXPECT_LE(y + def.view.h, FRAME_UNITS_H);
    }
}
