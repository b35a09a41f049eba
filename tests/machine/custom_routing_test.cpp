// Where the custom register bus sends the writes of the disk controller,
// Paula, the blitter and Denise. Denise is a stand-in that logs its calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/chip_calls.h"
#include "tests/support/machine_fixture.h"

namespace {

using Calls = std::vector<std::string>;

struct RouteCase {
    uint32_t offset;
    uint16_t value;
    std::function<uint32_t(const Machine&)> field;
    uint32_t expected;
};

TEST(CustomRouting, DiskAndAudioRegistersReachTheirChips)
{
    const std::vector<RouteCase> cases = {
        {0x020, 0x0001, [](const Machine& m) { return m.floppy.dskpt; }, 0x010000}, // DSKPTH
        {0x022, 0x2000, [](const Machine& m) { return m.floppy.dskpt; }, 0x002000}, // DSKPTL
        {0x024, 0x1234, [](const Machine& m) { return m.floppy.dsklen; }, 0x1234},  // DSKLEN
        {0x07E, 0x4489, [](const Machine& m) { return m.floppy.dsksync; }, 0x4489}, // DSKSYNC
        {0x0A0, 0x0001, [](const Machine& m) { return m.paula.channels[0].loc; }, 0x010000},
        {0x0A2, 0x3001, [](const Machine& m) { return m.paula.channels[0].loc; }, 0x003000},
        {0x0B4, 0x01AC, [](const Machine& m) { return m.paula.channels[1].len; }, 0x01AC},
        {0x0C6, 0x0200, [](const Machine& m) { return m.paula.channels[2].per; }, 0x0200},
        {0x0D8, 0x00C0, [](const Machine& m) { return m.paula.channels[3].vol; }, 0x0040},
        {0x0DA, 0x1234, [](const Machine& m) { return m.paula.channels[3].dat; }, 0x1234},
    };
    for (const RouteCase& c : cases) {
        auto m = make_machine();
        custom_write(*m, c.offset, c.value, 0);
        EXPECT_EQ(c.field(*m), c.expected) << std::hex << "register 0x" << c.offset;
    }
}

TEST(CustomRouting, AudioChannelsAreSixteenBytesApart)
{
    auto m = make_machine();
    for (int channel = 0; channel < 4; channel++)
        custom_write(*m, 0x0A6 + 16 * (uint32_t)channel, (uint16_t)(100 + channel), 0); // AUDxPER
    for (int channel = 0; channel < 4; channel++)
        EXPECT_EQ(m->paula.channels[channel].per, 100 + channel);
}

TEST(CustomRouting, DmaconStartsAndStopsAudioChannels)
{
    auto m = make_machine();
    m->paula.channels[1].len = 4;
    custom_write(*m, 0x096, 0x8202, 0); // DMAEN and AUD1EN
    EXPECT_EQ(m->paula.channels[1].active, 1u);
    EXPECT_EQ(m->paula.channels[0].active, 0u);
    EXPECT_EQ(m->paula.intreq & 0x0100, 0x0100); // AUD1: the next pair may be queued
    custom_write(*m, 0x096, 0x0200, 0); // DMAEN off stops it
    EXPECT_EQ(m->paula.channels[1].active, 0u);
    EXPECT_EQ(m->paula.dmacon, 0x0002);
}

TEST(CustomRouting, BltsizeRunsTheBlit)
{
    for (int from_copper = 0; from_copper < 2; from_copper++) {
        auto m = make_machine();
        m->paula.dmacon = 0x0240; // DMAEN, BLTEN
        custom_write(*m, 0x040, 0x01FF, 0); // BLTCON0: USED, D = all ones
        custom_write(*m, 0x056, 0x2000, 0); // BLTDPTL
        custom_write(*m, 0x058, 0x0042, from_copper); // BLTSIZE: one row of two words
        EXPECT_EQ(peek32(*m, 0x2000), 0xFFFFFFFFu) << from_copper;
        EXPECT_EQ(peek16(*m, 0x2004), 0u) << from_copper;
        EXPECT_EQ(m->paula.intreq, 0x0040) << from_copper; // BLIT
    }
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
        EXPECT_EQ(chip_calls(), Calls{}) << std::hex << offset;
    }
}

} // namespace
