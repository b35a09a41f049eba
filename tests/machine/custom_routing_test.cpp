// Where the custom register bus sends the writes of the disk controller,
// Paula, the blitter and Denise.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/machine/custom.h"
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

TEST(CustomRouting, DisplayWritesReachDenise)
{
    const std::vector<RouteCase> cases = {
        {0x08E, 0x2C81, [](const Machine& m) { return m.denise.diwstrt; }, 0x2C81}, // DIWSTRT
        {0x094, 0x00D0, [](const Machine& m) { return m.denise.ddfstop; }, 0x00D0}, // DDFSTOP
        {0x0E0, 0x0001, [](const Machine& m) { return m.denise.bplpt[0]; }, 0x010000}, // BPL1PTH
        {0x100, 0x5200, [](const Machine& m) { return m.denise.bplcon0; }, 0x5200}, // BPLCON0
        {0x120, 0x0001, [](const Machine& m) { return m.denise.sprite[0].ptr; }, 0x010000},
        {0x17E, 0x8001, [](const Machine& m) { return (uint32_t)m.denise.sprite[7].datb; },
         0x8001}, // SPR7DATB
        {0x180, 0x0F00, [](const Machine& m) { return m.denise.colour[0]; }, 0xFF0000}, // COLOR00
        {0x1BE, 0x00F0, [](const Machine& m) { return m.denise.colour[31]; }, 0x00FF00},
    };
    for (const RouteCase& c : cases) {
        auto m = make_machine();
        custom_write(*m, c.offset, c.value, 0);
        EXPECT_EQ(c.field(*m), c.expected) << std::hex << "register 0x" << c.offset;
    }
}

TEST(CustomRouting, DisplayWritesDrawTheLineUpToTheWriter)
{
    // A COLOR00 write at colour clock h takes effect from lowres position
    // 2 h + 1 on; the line is drawn with the old colour up to there.
    struct Case {
        int from_copper;
        int hpos; // the writer's colour clock
    };
    for (const Case& c : {Case{0, 0x61}, Case{1, 0x70}}) {
        auto m = make_machine();
        m->cycles = 454 * 50 + 2 * 0x61; // colour clock 0x61 of line 50
        m->copper.hpos = 0x70;
        denise_begin_line(*m, 50);
        custom_write(*m, 0x180, 0x0F00, 0);
        m->denise.render_pos = 0;
        custom_write(*m, 0x180, 0x00F0, c.from_copper);
        EXPECT_EQ(m->denise.render_pos, 2 * c.hpos + 1) << c.from_copper;
        EXPECT_EQ(m->denise.line_buffer[2 * c.hpos][1], 0xFF0000u) << c.from_copper;
        EXPECT_EQ(m->denise.line_buffer[2 * c.hpos + 1][0], 0u) << "not drawn yet";
        EXPECT_EQ(m->denise.colour[0], 0x00FF00u);
    }
}

TEST(CustomRouting, NeighboursOfTheDisplayRangeDoNotReachDenise)
{
    const uint32_t others[] = {0x08C, 0x096, 0x098, 0x09A, 0x0DE, 0x1C0};
    for (uint32_t offset : others) {
        auto m = make_machine();
        m->cycles = 454 * 50 + 2 * 0x61;
        denise_begin_line(*m, 50);
        DeniseState before = m->denise;
        custom_write(*m, offset, 0xFFFF, 0);
        EXPECT_EQ(std::memcmp(&before, &m->denise, sizeof before), 0) << std::hex << offset;
    }
}

} // namespace
