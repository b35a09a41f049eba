// trackdisk.device requests on attached images, and drive insertion.
#include <gtest/gtest.h>

#include <vector>

#include "core/machine/boot.h"
#include "core/os/hle.h"
#include "tests/support/machine_fixture.h"

constexpr uint32_t REQ = 0x3000;  // an IOExtTD in chip RAM
constexpr uint32_t BUF = 0x10000; // the data buffer

struct Trackdisk : ::testing::Test {
    MachinePtr m = make_machine();
    std::vector<uint8_t> disk1 = std::vector<uint8_t>(ADF_SIZE);
    std::vector<uint8_t> save = std::vector<uint8_t>(ADF_SIZE, 0xEE);

    void SetUp() override
    {
        for (uint32_t i = 0; i < ADF_SIZE; i++)
            disk1[i] = (uint8_t)(i * 7 + (i >> 9));
        amiga_attach(*m, 0, disk1.data(), 0);
        amiga_attach(*m, 2, save.data(), 1);
        amiga_insert(*m, 0, 0);
        amiga_insert(*m, 1, 2);
        ASSERT_EQ(m->fatal, 0u);
    }

    int8_t io(int drive, uint16_t command, uint32_t offset, uint32_t length, uint32_t count = 0)
    {
        poke32(*m, REQ + 24, hle_td_units[drive]);
        poke16(*m, REQ + 28, command);
        poke32(*m, REQ + 32, 0xFFFFFFFF);
        poke32(*m, REQ + 36, length);
        poke32(*m, REQ + 40, BUF);
        poke32(*m, REQ + 44, offset);
        poke32(*m, REQ + 48, count);
        hle_td_io(*m, REQ);
        return (int8_t)m->chip[REQ + 31];
    }
    uint32_t actual() { return peek32(*m, REQ + 32); }
};

TEST_F(Trackdisk, ReadsAtTheEdgesOfTheDisk)
{
    struct Case {
        uint32_t offset, length;
        int8_t error;
    } cases[] = {
        {0xDBE00, 512, 0}, {0xDC000, 1, 20}, {0xDC000, 0, 0}, {0xDB000, 0x1000, 0},
        {0, 0xDC001, 20},  {0xFFFFFE00, 0x400, 20}, {0x200, 0xFFFFFFFF, 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(io(0, 2, c.offset, c.length), c.error) << std::hex << c.offset << " " << c.length;
        EXPECT_EQ(actual(), c.error ? 0 : c.length);
        EXPECT_EQ(m->fatal, 0u);
    }
    io(0, 2, 0xDBE00, 512);
    EXPECT_EQ(m->chip[BUF], disk1[0xDBE00]);
    EXPECT_EQ(m->chip[BUF + 511], disk1[0xDBFFF]);
    EXPECT_EQ(m->floppy.cylinder[0], 79);
    io(0, 2, 0xDC000, 0); // a read at the very end leaves the head on the last cylinder
    EXPECT_EQ(m->floppy.cylinder[0], 79);
}

TEST_F(Trackdisk, SameReadTwiceIsLoggedOnceAndCountedTwice)
{
    io(0, 2, 0x400, 0x200);
    io(0, 2, 0x400, 0x200);
    io(0, 2, 0x600, 0x200);
    EXPECT_EQ(m->load_count, 2u);
    EXPECT_EQ(m->load_reads, 3u);
    EXPECT_EQ(m->loads[1].offset, 0x600u);
    EXPECT_EQ(log_recorder_count("load 1: DF0=disk1 ADF 0x000400 +0x00200 -> RAM 0x010000"), 1);
}

TEST_F(Trackdisk, WritesGoOnlyToTheSaveDisk)
{
    for (int i = 0; i < 512; i++)
        m->chip[BUF + i] = (uint8_t)i;
    EXPECT_EQ(io(1, 3, 0x1000, 512), 0);
    EXPECT_EQ(save[0x1000 + 5], 5);
    EXPECT_EQ(m->images[2].dirty, 1);

    std::vector<uint8_t> before = disk1;
    EXPECT_EQ(io(0, 3, 0x1000, 512), 28);
    EXPECT_EQ(disk1, before);
    EXPECT_EQ(io(1, 3, 0xDBF00, 512), 20);
    EXPECT_EQ(io(1, 15, 0, 0), 0);
    EXPECT_EQ(actual(), 0u);
    EXPECT_EQ(io(0, 15, 0, 0), 0);
    EXPECT_EQ(actual(), 1u);
}

TEST_F(Trackdisk, MotorAndDriveQueries)
{
    io(0, 9, 0, 1);
    EXPECT_EQ(actual(), 0u);
    io(0, 9, 0, 0);
    EXPECT_EQ(actual(), 1u);
    io(0, 18, 0, 0);
    EXPECT_EQ(actual(), 1u);
    io(0, 19, 0, 0);
    EXPECT_EQ(actual(), 160u);
    io(1, 20, 0, 0);
    io(1, 20, 0, 0);
    EXPECT_EQ(log_recorder_count("TD_ADDCHANGEINT stored but never fired"), 1);
    io(0, 99, 0, 0);
    EXPECT_STREQ(m->fatal_message, "trackdisk command 99 (0x0063) is not implemented");
}

TEST_F(Trackdisk, DiskChangesCountOnlyAfterBoot)
{
    amiga_insert(*m, 1, -1);
    EXPECT_EQ(m->floppy.changed[1], 1);
    EXPECT_EQ(m->hle.change_count[1], 0u);
    EXPECT_EQ(io(1, 2, 0, 512), 29);
    EXPECT_EQ(io(1, 14, 0, 0), 0);
    EXPECT_EQ(actual(), 1u);

    m->booted = 1;
    amiga_insert(*m, 1, 2);
    EXPECT_EQ(m->hle.change_count[1], 1u);
    EXPECT_EQ(peek32(*m, hle_td_units[1] + 60), 1u);
    EXPECT_EQ(io(1, 0x8002, 0, 512, 0), 29); // ETD_READ with the old count
    EXPECT_EQ(io(1, 0x8002, 0, 512, 1), 0);
    EXPECT_EQ(io(1, 13, 0, 0), 0);
    EXPECT_EQ(actual(), 1u);
}

TEST_F(Trackdisk, RequestOnAnUnknownUnitEndsTheRun)
{
    poke32(*m, REQ + 24, 0x123456);
    poke16(*m, REQ + 28, 2);
    hle_td_io(*m, REQ);
    EXPECT_STREQ(m->fatal_message,
                 "trackdisk: IORequest 0x003000 names unit 0x123456, which is not a drive");
}

TEST(Insert, RefusalsEndTheRun)
{
    struct Case {
        int drive, role;
        const char* message;
    } cases[] = {
        {4, 0, "DF4: the machine has 2 drives"},
        {-1, 0, "DF-1: the machine has 2 drives"},
        {2, 0, "DF2: the machine has 2 drives"},
        {0, 1, "DF0: role 1 has no image"},
        {0, 3, "DF0: role 3 has no image"},
        {0, -2, "DF0: role -2 has no image"},
    };
    static uint8_t image[ADF_SIZE];
    for (const Case& c : cases) {
        auto m = make_machine();
        amiga_attach(*m, 0, image, 0);
        amiga_insert(*m, c.drive, c.role);
        EXPECT_STREQ(m->fatal_message, c.message) << c.drive << " " << c.role;
        EXPECT_EQ(m->drive_role[0], -1);
    }
    auto m = make_machine();
    amiga_insert(*m, 3, -1); // emptying any drive is fine
    EXPECT_EQ(m->fatal, 0u);
}
