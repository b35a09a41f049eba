// The test game's definition: its invariants and its marked disks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/machine/amiga.h"
#include "sdl/asset.h"
#include "sdl/dumps.h"
#include "tests/support/game_def_check.h"
#include "tests/testgame/testgame.h"

// The general rules are left to expect_game_def_valid; the rest pins this game's own values, so
// reordering testgame_disks or changing the drives shows up here.
TEST(TestGameDef, HoldsTheInvariantsAndItsLayout)
{
    expect_game_def_valid(game_def);
    EXPECT_STREQ(game_def.id, "testgame");
    EXPECT_STREQ(game_def.title, "Test Game");
    EXPECT_EQ(game_def.drive_count, 2u);
    const int32_t drives[4] = {0, 2, -1, -1};
    for (int d = 0; d < 4; d++)
        EXPECT_EQ(game_def.drives[d], drives[d]) << "DF" << d;
    EXPECT_EQ(game_def.hack_count, 0u);
    ASSERT_EQ(game_def.disk_count, 3u);
    const char* ids[] = {"disk1", "disk2", "save"};
    for (int r = 0; r < 3; r++)
        EXPECT_STREQ(game_def.disk_table[r].id, ids[r]);
    EXPECT_NE(game_def.disk_table[2].writable, 0u);
}

// With no menu files the asset table still has its closing row, which is therefore row 0, with a
// null name and size 0.
TEST(TestGameDef, HasNoDumpsAndNoMenuFiles)
{
    EXPECT_EQ(sdl_dump_count, 0u);
    EXPECT_EQ(sdl_menu_game[0].name, nullptr);
    EXPECT_EQ(sdl_menu_game[0].size, 0u);
}

// Builds a full-size image of zeros with four bytes of mark; offset + 4 must not exceed ADF_SIZE.
static std::vector<uint8_t> marked_image(const char* mark, uint32_t offset)
{
    std::vector<uint8_t> image(ADF_SIZE, 0);
    std::memcpy(image.data() + offset, mark, 4);
    return image;
}

TEST(TestGameIdentify, TakesMarkedFullImagesOnly)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        uint32_t length;
        int disk1, disk2; // expected results
    };
    // Shifted marks leave other bytes at 1020: "ST1" and a zero when one byte early, a zero and
    // "TST" when one byte late. The two short cases still own a full buffer and only pass a
    // smaller length, so it is the length check that refuses them.
    const Case cases[] = {
        {"Disk 1", marked_image("TST1", 1020), ADF_SIZE, 1, 0},
        {"Disk 2", marked_image("TST2", 1020), ADF_SIZE, 0, 1},
        {"blank", std::vector<uint8_t>(ADF_SIZE, 0), ADF_SIZE, 0, 0},
        {"mark one byte early", marked_image("TST1", 1019), ADF_SIZE, 0, 0},
        {"mark one byte late", marked_image("TST2", 1021), ADF_SIZE, 0, 0},
        {"other mark", marked_image("TST3", 1020), ADF_SIZE, 0, 0},
        {"lower case", marked_image("tst1", 1020), ADF_SIZE, 0, 0},
        {"Disk 1 one byte short", marked_image("TST1", 1020), ADF_SIZE - 1, 0, 0},
        {"Disk 2 of 1024 bytes", marked_image("TST2", 1020), 1024, 0, 0},
    };
    for (const Case& c : cases) {
        // Both sides are reduced to true or false, because the functions promise only a nonzero
        // result for a match.
        EXPECT_EQ(testgame_identify_disk1(c.image.data(), c.length) != 0, c.disk1 != 0) << c.what;
        EXPECT_EQ(testgame_identify_disk2(c.image.data(), c.length) != 0, c.disk2 != 0) << c.what;
    }
    EXPECT_EQ(testgame_identify_disk1(nullptr, ADF_SIZE), 0);
}
