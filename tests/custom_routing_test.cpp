// Where the custom register bus sends the writes of the blitter, Denise,
// Paula and the disk controller, as seen by those chips' stand-ins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/chip_calls.h"
#include "core/game.h"
#include "tests/support/machine_fixture.h"

const GameDef game_def = {"routingtest", "Routing Test", nullptr, 0, {-1, -1, -1, -1}, nullptr, 1, 0,
                          {0, 0, 0, 0}, 0, nullptr, 0, nullptr, 0, 0, nullptr, 0, nullptr, 0, 0};

namespace {

using Calls = std::vector<std::string>;

struct RouteCase {
    uint32_t offset;
    uint16_t value;
    Calls calls;
};

TEST(CustomRouting, WritesReachTheirChips)
{
    const std::vector<RouteCase> cases = {
        {0x020, 0x0001, {"disk_write_reg 0x020 0x0001"}}, // DSKPTH
        {0x022, 0x2000, {"disk_write_reg 0x022 0x2000"}}, // DSKPTL
        {0x024, 0x9900, {"disk_write_reg 0x024 0x9900"}}, // DSKLEN
        {0x07E, 0x4489, {"disk_write_reg 0x07E 0x4489"}}, // DSKSYNC
        {0x058, 0x0414, {"blit_start 0x0414"}},           // BLTSIZE
        {0x0A0, 0x0001, {"paula_audio_write 0 0 0x0001"}}, // AUD0LCH
        {0x0B4, 0x01AC, {"paula_audio_write 1 4 0x01AC"}}, // AUD1LEN
        {0x0C6, 0x0200, {"paula_audio_write 2 6 0x0200"}}, // AUD2PER
        {0x0D8, 0x0040, {"paula_audio_write 3 8 0x0040"}}, // AUD3VOL
        {0x0DA, 0x1234, {"paula_audio_write 3 10 0x1234"}}, // AUD3DAT
        {0x0AE, 0x5555, {"paula_audio_write 0 14 0x5555"}}, // unused slot of channel 0
    };
    for (const RouteCase& c : cases) {
        auto m = make_machine();
        chip_calls().clear();
        custom_write(*m, c.offset, c.value, 0);
        EXPECT_EQ(chip_calls(), c.calls) << std::hex << "register 0x" << c.offset;
        EXPECT_TRUE(log_recorder_lines().empty());
    }
}

TEST(CustomRouting, DmaconTellsPaulaTheOldValue)
{
    auto m = make_machine();
    m->paula.dmacon = 0x0200;
    chip_calls().clear();
    custom_write(*m, 0x096, 0x800F, 0);
    EXPECT_EQ(chip_calls(), Calls{"paula_dmacon_changed 0x0200"});
    EXPECT_EQ(m->paula.dmacon, 0x020F);
}

TEST(CustomRouting, DisplayWritesDrawTheLineUpToTheWriter)
{
    const uint32_t display[] = {0x08E, 0x094, 0x0E0, 0x100, 0x120, 0x17E, 0x180, 0x1BE};
    for (uint32_t offset : display) {
        auto m = make_machine();
        m->cycles = 454 * 50 + 2 * 0x61; // colour clock 0x61 of line 50
        m->copper.hpos = 0x30;
        chip_calls().clear();
        custom_write(*m, offset, 0x0F00, 0);
        char write[64];
        std::snprintf(write, sizeof write, "denise_write 0x%03X 0x0F00", offset);
        EXPECT_EQ(chip_calls(), (Calls{"denise_render_to 97", write}));

        chip_calls().clear();
        custom_write(*m, offset, 0x0F00, 1); // from the copper: its own position
        EXPECT_EQ(chip_calls(), (Calls{"denise_render_to 48", write}));
    }
}

TEST(CustomRouting, NeighboursOfTheDisplayRangeDoNotReachDenise)
{
    const uint32_t others[] = {0x08C, 0x096, 0x098, 0x09A, 0x0DE, 0x1C0};
    for (uint32_t offset : others) {
        auto m = make_machine();
        chip_calls().clear();
        custom_write(*m, offset, 0, 0);
        for (const std::string& call : chip_calls())
            EXPECT_EQ(call.find("denise"), std::string::npos) << std::hex << offset;
    }
}

} // namespace
