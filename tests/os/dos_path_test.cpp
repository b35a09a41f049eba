// dos path resolution, volumes in drives, the DosList and remounting.
#include "tests/os/dos_fixture.h"

using Paths = DosWorld;

TEST_F(Paths, ResolveTable)
{
    uint32_t df1_root = lock("DF1:");
    uint32_t df1_data = lock("DF1:Data");
    ASSERT_TRUE(df1_root && df1_data);
    struct Case {
        const char* path;
        uint32_t current; // pr_CurrentDir
        int32_t error;    // 0, or the IoErr of the failure
        uint32_t drive, block;
    } cases[] = {
        {"", 0, 0, 0, ADF_ROOT},
        {"c/Dir", 0, 0, 0, dir_file},
        {"C/DIR", 0, 0, 0, dir_file},
        {"c//s", 0, 0, 0, s_dir},
        {"c/", 0, 0, 0, c_dir},
        {"a/b//", 0, 0, 0, a_dir},
        {"a/b/deep", 0, 0, 0, deep},
        {"a//c", 0, 0, 0, c_dir},
        {"/x", 0, 205, 0, 0},
        {"/", 0, 205, 0, 0},
        {"c///", 0, 205, 0, 0},
        {"df0:", 0, 0, 0, ADF_ROOT},
        {"DF1:x", 0, 0, 1, x_file},
        {"dF1:data/", 0, 0, 1, data_dir},
        {"SYS:", 0, 0, 0, ADF_ROOT},
        {"sys:s/startup-sequence", 0, 0, 0, startup},
        {"S:Startup-Sequence", 0, 0, 0, startup},
        {"c:dir", 0, 0, 0, dir_file},
        {"C:/c", 0, 0, 0, c_dir},
        {"WORKDISK:", 0, 0, 1, ADF_ROOT},
        {"workdisk:Data", 0, 0, 1, data_dir},
        {"Workbench:a/b/deep", 0, 0, 0, deep},
        {":", df1_data, 0, 1, ADF_ROOT},
        {":c", 0, 0, 0, c_dir},
        {"x", df1_root, 0, 1, x_file},
        {"/", df1_data, 0, 1, ADF_ROOT},
        {"/Data", df1_data, 0, 1, data_dir},
        {"//", df1_data, 205, 0, 0},
        {"x", 0, 205, 0, 0},
        {"c/missing", 0, 205, 0, 0},
        {"ReadMe/x", 0, 205, 0, 0},
        {"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", 0, 0, 0, long_name},
        {"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", 0, 205, 0, 0},
        {"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn/c", 0, 205, 0, 0},
        {"dddddddddddddddddddddddddddddddd:", 0, 205, 0, 0},
        {"c:dir:x", 0, 205, 0, 0},
    };
    for (const Case& c : cases) {
        poke32(*m, DOS_TEST_PROCESS + PR_CURRENT_DIR, c.current);
        poke32(*m, DOS_TEST_PROCESS + PR_RESULT2, 0);
        uint32_t drive = 99, block = 99;
        int result = dos_resolve(*m, c.path, drive, block);
        SCOPED_TRACE(c.path);
        if (c.error) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(ioerr(), (uint32_t)c.error);
            EXPECT_EQ(drive, 99u);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(drive, c.drive);
            EXPECT_EQ(block, c.block);
        }
        ASSERT_EQ(fatal(), "");
    }
}

TEST_F(Paths, VolumeInNoDrive)
{
    struct Case {
        const char* path;
        const char* named; // what the message names
    } cases[] = {
        {"df1:", "df1"},
        {"WorkDisk:x", "WorkDisk"},
        {"WORKDISK:", "WorkDisk"},
        {"Nowhere:x", "Nowhere"},
        {"D:x", "WorkDisk"}, // an assign on WorkDisk: its volume
        {"DF2:", "DF2"},
    };
    for (bool quiet : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path);
            start();
            add_assign("D", 1, ADF_ROOT);
            amiga_insert(*m, 1, -1);
            if (quiet)
                no_requesters();
            uint32_t drive, block;
            EXPECT_EQ(dos_resolve(*m, c.path, drive, block), -1);
            if (quiet) {
                EXPECT_EQ(ioerr(), 218u);
                EXPECT_EQ(fatal(), "");
            } else {
                EXPECT_EQ(fatal(), "dos: volume \"" + std::string(c.named) + "\" is in no drive");
            }
        }
    }
}

// The game swaps its second disk into DF0: the assigns made on the boot
// disk must not look up the boot disk's blocks on the other one. They follow
// their volume into whatever drive holds it.
TEST_F(Paths, AssignsFollowTheirVolumeNotTheDrive)
{
    m->booted = 1;
    std::vector<uint8_t> disk2 = dos_test_disk("Disk2");
    amiga_attach(*m, 2, disk2.data(), 0);
    amiga_insert(*m, 0, 2);
    ASSERT_STREQ(m->hle.volume_names[0], "Disk2");
    no_requesters();
    uint32_t drive = 99, block = 99;
    EXPECT_EQ(dos_resolve(*m, "S:Startup-Sequence", drive, block), -1);
    EXPECT_EQ(ioerr(), 218u);
    EXPECT_EQ(drive, 99u);
    EXPECT_EQ(lock("C:Dir"), 0u);
    EXPECT_EQ(ioerr(), 218u);
    EXPECT_EQ(fatal(), "");

    amiga_insert(*m, 1, 0); // the boot disk comes back, in the other drive
    EXPECT_EQ(dos_resolve(*m, "S:Startup-Sequence", drive, block), 0);
    EXPECT_EQ(drive, 1u);
    EXPECT_EQ(block, startup);
    EXPECT_EQ(dos_resolve(*m, "SYS:", drive, block), 0);
    EXPECT_EQ(drive, 1u);
    EXPECT_EQ(block, ADF_ROOT);
    uint32_t dir = lock("C:Dir");
    EXPECT_EQ(peek32(*m, dir * 4 + 4), dir_file);
    EXPECT_EQ(dos_lock_drive(*m, dir), 1);
    EXPECT_EQ(fatal(), "");

    amiga_insert(*m, 1, -1); // and leaves again, for a program that wants requesters
    poke32(*m, DOS_TEST_PROCESS + PR_WINDOW_PTR, 0);
    EXPECT_EQ(dos_resolve(*m, "S:Startup-Sequence", drive, block), -1);
    EXPECT_EQ(fatal(), "dos: volume \"Workbench\" is in no drive");
}

TEST_F(Paths, SameVolumeNameInTwoDrivesGoesToDf0)
{
    std::vector<uint8_t> twin = dos_test_disk("Workbench");
    amiga_attach(*m, 1, twin.data(), 0);
    amiga_insert(*m, 1, 1);
    uint32_t drive = 9, block = 0;
    EXPECT_EQ(dos_resolve(*m, "workbench:c", drive, block), 0);
    EXPECT_EQ(drive, 0u);
    EXPECT_EQ(block, c_dir);
    EXPECT_EQ(m->hle.volume_count, 2); // WorkDisk's slot stays; the twin shares Workbench's
    uint32_t twin_root = lock("DF1:");
    EXPECT_EQ(dos_lock_drive(*m, twin_root), 0); // a volume is tied to drives by name only
}

TEST_F(Paths, MountMakesVolumeNodesOnTheDosList)
{
    EXPECT_STREQ(m->hle.volume_names[0], "Workbench");
    EXPECT_STREQ(m->hle.volume_names[1], "WorkDisk");
    EXPECT_EQ(m->hle.volume_names[2][0], 0);
    ASSERT_EQ(m->hle.volume_count, 2);
    // Each new node goes to the front: WorkDisk, then Workbench, then the end.
    const char* expected[] = {"WorkDisk", "Workbench"};
    uint32_t node = peek32(*m, DOS_DEVINFO) * 4;
    for (int i = 0; i < 2; i++) {
        ASSERT_NE(node, 0u);
        EXPECT_EQ(node, m->hle.volumes[1 - i].node);
        EXPECT_EQ(peek32(*m, node + 4), DLT_VOLUME);
        EXPECT_EQ(peek32(*m, node + 12), 0u);
        EXPECT_EQ(peek32(*m, node + 40), (node + 44) / 4);
        std::string bcpl;
        for (uint32_t k = 0; k < hle_r8(*m, node + 44); k++)
            bcpl += (char)hle_r8(*m, node + 45 + k);
        EXPECT_EQ(bcpl, expected[i]);
        node = peek32(*m, node) * 4;
    }
    EXPECT_EQ(node, 0u);
}

TEST_F(Paths, DiskChangesRemountAndOldVolumesComeBack)
{
    m->booted = 1; // insertions after boot raise the disk-change latch
    uint32_t old_root = lock("WorkDisk:");
    std::vector<uint8_t> other = dos_test_disk("Other");
    amiga_attach(*m, 1, other.data(), 0);
    amiga_insert(*m, 1, 1);
    EXPECT_STREQ(m->hle.volume_names[1], "Other");
    EXPECT_EQ(m->floppy.changed[1], 0); // mounting read the disk
    EXPECT_EQ(m->hle.volume_count, 3);

    amiga_insert(*m, 1, -1);
    EXPECT_EQ(m->hle.volume_names[1][0], 0);
    EXPECT_EQ(m->floppy.changed[1], 1);

    amiga_attach(*m, 1, data.data(), 0);
    amiga_insert(*m, 1, 1);
    EXPECT_EQ(m->hle.volume_count, 3); // WorkDisk's old slot and node again
    EXPECT_EQ(dos_lock_drive(*m, old_root), 1);
    m->floppy.changed[1] = 1;
    uint32_t drive, block;
    EXPECT_EQ(dos_resolve(*m, "WorkDisk:x", drive, block), 0);
    EXPECT_EQ(m->floppy.changed[1], 0); // resolving read the disk
    EXPECT_EQ(fatal(), "");
}

TEST_F(Paths, NinthVolumeEndsTheRun)
{
    std::vector<std::vector<uint8_t>> disks;
    for (int i = 0; i < 7; i++)
        disks.push_back(dos_test_disk("Vol" + std::to_string(i)));
    for (int i = 0; i < 6; i++) {
        amiga_attach(*m, 1, disks[(size_t)i].data(), 0);
        amiga_insert(*m, 1, 1);
        ASSERT_EQ(fatal(), "");
    }
    EXPECT_EQ(m->hle.volume_count, 8);
    amiga_attach(*m, 1, disks[6].data(), 0);
    amiga_insert(*m, 1, 1);
    EXPECT_EQ(fatal(), "dos: more than 8 volumes");
    EXPECT_EQ(m->hle.volume_count, 8);
}

TEST_F(Paths, DisksWithoutAReadableVolume)
{
    std::vector<uint8_t> blank(ADF_BYTES, 0);
    amiga_attach(*m, 1, blank.data(), 0);
    amiga_insert(*m, 1, 1);
    EXPECT_EQ(m->hle.volume_names[1][0], 0);
    EXPECT_EQ(fatal(), "");

    std::vector<uint8_t> intl = dos_test_disk("Intl");
    intl[3] = 2;
    amiga_attach(*m, 1, intl.data(), 0);
    amiga_insert(*m, 1, 1);
    EXPECT_EQ(fatal(), "dos: DF1 holds a DOS\\2 volume; only DOS\\0 (OFS) and DOS\\1 (FFS) are "
                       "implemented");
}

// Tables come back from state files: bad counts and drive numbers in them
// must not index past the tables or the drives.
TEST_F(Paths, DamagedTablesStayInBounds)
{
    m->hle.assign_count = 1000;
    m->hle.assigns[3] = {};
    std::memcpy(m->hle.assigns[3].name, "BAD", 3);
    m->hle.assigns[3].volume = -7;
    m->hle.assigns[4] = {};
    std::memcpy(m->hle.assigns[4].name, "FAR", 3);
    m->hle.assigns[4].volume = 100;
    m->hle.volume_count = 1000;
    std::memset(m->hle.volumes[5].name, 'V', sizeof m->hle.volumes[5].name); // no NUL
    m->drive_role[1] = 100;
    no_requesters();
    uint32_t drive, block;
    EXPECT_EQ(dos_resolve(*m, "BAD:x", drive, block), -1);
    EXPECT_EQ(dos_resolve(*m, "FAR:", drive, block), -1);
    EXPECT_EQ(dos_resolve(*m, "Nowhere:", drive, block), -1);
    EXPECT_EQ(dos_resolve(*m, "df1:", drive, block), -1);
    EXPECT_EQ(ioerr(), 218u);
    m->hle.volume_count = -4;
    EXPECT_EQ(dos_resolve(*m, "WorkDisk:", drive, block), -1);
    EXPECT_EQ(dos_resolve(*m, "df0:c", drive, block), 0);
    hle_dos_mount(*m);
    EXPECT_EQ(m->hle.volume_names[1][0], 0);
}
