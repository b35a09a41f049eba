// Boot without ROM and reset.
#include <gtest/gtest.h>

#include <vector>

#include "core/machine/boot.h"
#include "core/os/hle.h"
#include "tests/support/machine_fixture.h"

struct Boot : ::testing::Test {
    MachinePtr m = make_machine();
    std::vector<uint8_t> disk1 = std::vector<uint8_t>(ADF_SIZE, 0);
    std::vector<uint8_t> save = std::vector<uint8_t>(ADF_SIZE, 0);

    void SetUp() override
    {
        for (int i = 0; i < 1024; i++)
            disk1[i] = (uint8_t)(i ^ 0x5A);
        amiga_attach(*m, 0, disk1.data(), 0);
        amiga_attach(*m, 2, save.data(), 1);
        amiga_insert(*m, 0, 0);
        amiga_insert(*m, 1, 2);
    }
};

TEST_F(Boot, LoadsTheBootblockAndSetsTheStartValues)
{
    ASSERT_EQ(amiga_boot(*m), 0);
    EXPECT_EQ(m->chip[BOOT_LOAD], disk1[0]);
    EXPECT_EQ(m->chip[BOOT_LOAD + 1023], disk1[1023]);
    EXPECT_EQ(m->cpu.pc, BOOT_ENTRY);
    EXPECT_EQ(m->cpu.a[6], HLE_EXEC_BASE);
    EXPECT_EQ(m->cpu.a[1], HLE_BOOT_REQUEST);
    EXPECT_EQ(m->cpu.a[7], BOOT_USER_SP);
    EXPECT_EQ(m->cpu.other_sp, BOOT_SUPER_SP);
    EXPECT_EQ(m->cpu.z, 1);
    EXPECT_EQ(peek32(*m, BOOT_USER_SP), (uint32_t)HLE_BOOT_RETURN);
    EXPECT_EQ(peek16(*m, HLE_BOOT_REQUEST + 28), 2);
    EXPECT_EQ(peek32(*m, HLE_BOOT_REQUEST + 32), 1024u);
    EXPECT_EQ(peek32(*m, HLE_BOOT_REQUEST + 40), BOOT_LOAD);
    EXPECT_EQ(m->paula.intena, 0x602C);
    EXPECT_EQ(m->paula.dmacon, 0x02D0);
    EXPECT_EQ(m->cia_a.tod, 100u);
    EXPECT_EQ(m->cia_b.tod, 107u);
    EXPECT_EQ(m->load_count, 1u);
    EXPECT_EQ(m->loads[0].address, BOOT_LOAD);
    EXPECT_EQ(m->disk_activity, 1u);
    EXPECT_EQ(m->booted, 1);
}

TEST_F(Boot, EmptyDf0HasNothingToBoot)
{
    amiga_insert(*m, 0, -1);
    EXPECT_EQ(amiga_boot(*m), -1);
    EXPECT_STREQ(m->fatal_message, "DF0 is empty: nothing to boot");
}

TEST_F(Boot, BootblockReturnGoesOnAtA0OrEndsTheRun)
{
    ASSERT_EQ(amiga_boot(*m), 0);
    m->cpu.pc = HLE_BOOT_RETURN;
    m->cpu.a[0] = 0x4000;
    m->cpu.a[6] = 0;
    m->cpu.d[0] = 0;
    hle_dispatch(*m);
    EXPECT_EQ(m->fatal, 0u) << m->fatal_message;
    EXPECT_EQ(m->cpu.pc, 0x4000u);
    EXPECT_EQ(m->cpu.a[6], HLE_EXEC_BASE);
    EXPECT_EQ(m->paula.dmacon & 0x0100, 0x0100);
    EXPECT_EQ(m->cia_a.tod, 122u);
    EXPECT_EQ(m->cia_b.tod, 62u);

    auto n = make_machine();
    amiga_attach(*n, 0, disk1.data(), 0);
    amiga_insert(*n, 0, 0);
    ASSERT_EQ(amiga_boot(*n), 0);
    n->cpu.pc = HLE_BOOT_RETURN;
    n->cpu.d[0] = 1;
    hle_dispatch(*n);
    EXPECT_STREQ(n->fatal_message, "bootblock returned d0 = 0x00000001");
}

TEST_F(Boot, ResetKeepsDrivesCountersAndHacksAndBootsAgain)
{
    ASSERT_EQ(amiga_boot(*m), 0);
    m->cycles = 5000000;
    m->frame_count = 35;
    m->hle.calls[0][1] = 4;
    m->hack_values[1] = 1;
    amiga_insert(*m, 1, -1); // a change after boot
    amiga_insert(*m, 1, 2);
    ASSERT_EQ(amiga_reset(*m), 0);
    EXPECT_EQ(m->drive_role[0], 0);
    EXPECT_EQ(m->drive_role[1], 2);
    EXPECT_EQ(m->hle.change_count[1], 0u);
    EXPECT_EQ(m->frame_count, 0u);
    EXPECT_EQ(m->cycles, 0u);
    EXPECT_EQ(m->hle.calls[0][1], 4u);
    EXPECT_EQ(m->hack_values[1], 1u);
    EXPECT_EQ(m->cpu.pc, BOOT_ENTRY);
    EXPECT_EQ(m->booted, 1);
    EXPECT_EQ(m->disk_activity, 2u);
}
