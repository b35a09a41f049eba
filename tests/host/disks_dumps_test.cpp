// Disk roles with known dumps: better dumps, sets that do not go together,
// opens that replace whatever a role holds, and imports of known images.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/hooks/game.h"
#include "sdl/disks.h"
#include "sdl/settings.h"
#include "tests/host/host_support.h"
#include "tests/host/hostgame.h"
#include "tests/support/disk_files.h"
#include "tests/support/machine_fixture.h"

// Checks which image a disk role ends up with when dumps are told apart by checksum and may belong
// to sets. The tests write images into a temporary folder, pass them to the offer, open or import
// call, and then read the global roles, the recorded reports and, where it matters, the machine's
// slots and drives. The roles are global, so the fixture resets the host on both sides of a test
// and loads the settings before it sets up the disks. Reports pile up until cleared, so a test
// clears them before a later call whose texts it compares.
constexpr int DISK1 = 0, DISK2 = 1, SAVE = 2;

// An empty role gives false instead of a comparison with null. The image must have at least
// ADF_SIZE bytes, because that many are read from it.
static bool role_holds(int role, const Bytes& image)
{
    return sdl_roles[role].data
           && std::memcmp(sdl_roles[role].data, image.data(), ADF_SIZE) == 0;
}

class DisksDumps : public testing::Test {
protected:
    TempDir dir;
    // Built from dir, so it must stay declared after it. The slash at the end matters because file
    // names are appended directly.
    std::string pref = dir.path + "/";
    MachinePtr m = make_machine();

    void SetUp() override
    {
        host_reset();
        ASSERT_EQ(sdl_settings_load((pref + "settings.ini").c_str()), 0);
        ASSERT_EQ(sdl_disks_init(pref.c_str()), 0);
    }
    void TearDown() override { host_reset(); }

    // An image file with the given CRC-32 (0: the identifiers' mark alone).
    std::string image_file(const std::string& name, const char* mark, uint32_t crc,
                           Bytes* image = nullptr)
    {
        // Zero selects the plain builder, so an image whose checksum really is 0 cannot be asked
        // for here.
        Bytes bytes = crc ? adf_image_crc(mark, 7, crc) : adf_image(mark, 7);
        write_file(dir.at(name), bytes);
        if (image)
            *image = bytes;
        return dir.at(name);
    }
    int offer(const std::string& path, int mode = OFFER_GIVEN)
    {
        return sdl_disks_offer(path.c_str(), mode, report_record);
    }
    void boot() { host_boot(*m); }
};

TEST_F(DisksDumps, ABetterDumpReplacesAWeakerOneAndNeverTheOtherWay)
{
    struct Case {
        const char* first_mark;
        uint32_t first_crc;
        const char* second_mark;
        uint32_t second_crc;
        bool replaced;
        const char* second_report;
    };
    // The rows run up and down the ranks unknown, known, verified. In the first, an unknown dump
    // is followed by a known one and gives way; the third offers the same two kinds in the
    // opposite order, and the known one stays.
    const Case cases[] = {
        {"TST1", 0, nullptr, HOST_DISK1_KNOWN, true, "second.adf: Disk 1, known dump"},
        {nullptr, HOST_DISK1_KNOWN, nullptr, HOST_DISK1_VERIFIED, true,
         "second.adf: Disk 1, verified dump"},
        {nullptr, HOST_DISK1_KNOWN, "TST1", 0, false,
         "second.adf: ignored, Disk 1 already has a known dump"},
        {nullptr, HOST_DISK1_VERIFIED, nullptr, HOST_DISK1_KNOWN, false,
         "second.adf: ignored, Disk 1 already has a verified dump"},
    };
    for (const Case& c : cases) {
        // Without the reset the disk of the previous row would still fill the role, and the first
        // offer of this row could be turned down.
        host_reset();
        ASSERT_EQ(sdl_disks_init(pref.c_str()), 0);
        Bytes first, second;
        ASSERT_EQ(offer(image_file("first.adf", c.first_mark, c.first_crc, &first)), 1);
        recorded_reports().clear();
        EXPECT_EQ(offer(image_file("second.adf", c.second_mark, c.second_crc, &second)),
                  c.replaced ? 1 : 0);
        EXPECT_EQ(recorded_texts(false), std::vector<std::string>{c.second_report});
        EXPECT_TRUE(role_holds(DISK1, c.replaced ? second : first)) << c.second_report;
    }
    // The state left by the last row: the verified dump offered first is still there, with the
    // name from its known dump row and not its file name.
    EXPECT_STREQ(sdl_roles[DISK1].name, "Host Disk 1 (release)");
    EXPECT_EQ(sdl_roles[DISK1].kind, DUMP_KIND_VERIFIED);
}

TEST_F(DisksDumps, OffersRefuseADiskOfAnotherSet)
{
    // Disk 1 now fixes the set to German, which the French Disk 2 below is measured against.
    ASSERT_EQ(offer(image_file("d1de.adf", nullptr, HOST_DISK1_GERMAN)), 1);
    EXPECT_EQ(sdl_roles[DISK1].set, std::string("German"));
    std::string french = image_file("d2fr.adf", nullptr, HOST_DISK2_FRENCH);
    recorded_reports().clear();
    EXPECT_EQ(offer(french), 0);
    EXPECT_EQ(recorded_texts(true),
              std::vector<std::string>{
                  "d2fr.adf: refused, it does not go with Disk 1, Host Disk 1 (German)"});
    recorded_reports().clear();
    // The same mismatch from a remembered path is only a note, not an error, so it moves from the
    // true list to the false one.
    EXPECT_EQ(offer(french, OFFER_REMEMBERED), 0);
    EXPECT_EQ(recorded_texts(false),
              std::vector<std::string>{
                  "d2fr.adf: not used, it does not go with Disk 1, Host Disk 1 (German)"});
    EXPECT_TRUE(recorded_texts(true).empty());
    EXPECT_EQ(sdl_roles[DISK2].data, nullptr);

    // A disk of no set goes with any.
    EXPECT_EQ(offer(image_file("d2.adf", nullptr, HOST_DISK2_VERIFIED)), 1);
    // The set is no obstacle here, since this disk matches the German Disk 1. It is turned down
    // because the role already holds a verified dump.
    EXPECT_EQ(offer(image_file("d2de.adf", nullptr, HOST_DISK2_GERMAN)), 0) << "not better";
}

TEST_F(DisksDumps, OpenTakesOutTheDisksOfAnotherSet)
{
    std::string german1 = image_file("d1de.adf", nullptr, HOST_DISK1_GERMAN);
    ASSERT_EQ(offer(german1), 1);
    ASSERT_EQ(offer(image_file("d2de.adf", nullptr, HOST_DISK2_GERMAN)), 1);
    // Stores both paths in the settings, so that the check at the end has an entry to find
    // emptied.
    sdl_disks_remember();
    boot();
    ASSERT_EQ(m->drive_role[0], DISK1);
    ASSERT_EQ(m->drive_role[2], DISK2) << "the optional layout";

    Bytes french;
    int replaced = 0;
    EXPECT_EQ(sdl_disks_open(*m, image_file("d2fr.adf", nullptr, HOST_DISK2_FRENCH, &french)
                                     .c_str(),
                             &replaced, report_record),
              1);
    // The machine was running with these disks attached, so the caller is told that an image it
    // uses has changed.
    EXPECT_EQ(replaced, 1);
    // The order counts: the disk that has to go is reported before the new one.
    EXPECT_EQ(recorded_texts(false),
              (std::vector<std::string>{
                  "Host Disk 1 (German): Disk 1 taken out, it does not go with d2fr.adf",
                  "d2fr.adf: Disk 2, verified dump"}));
    EXPECT_EQ(sdl_roles[DISK1].data, nullptr);
    EXPECT_EQ(sdl_roles[DISK1].attached, 0);
    EXPECT_STREQ(sdl_roles[DISK1].path, "");
    // The slot and the drive have to let go together with the role, or the machine would keep
    // pointing at an image the role has given up.
    EXPECT_EQ(m->images[DISK1].data, nullptr);
    EXPECT_EQ(m->drive_role[0], -1);
    EXPECT_TRUE(role_holds(DISK2, french));
    EXPECT_EQ(m->images[DISK2].data, sdl_roles[DISK2].data);
    EXPECT_EQ(m->drive_role[2], DISK2);
    // Disk 1 is forgotten, in the file too.
    EXPECT_STREQ(sdl_settings_get("disk.disk1"), "");
    Bytes settings = read_file(pref + "settings.ini");
    // The key stays in the file with nothing after the equals sign; the line is not dropped.
    EXPECT_NE(std::string(settings.begin(), settings.end()).find("disk.disk1=\n"),
              std::string::npos);
    EXPECT_EQ(m->fatal, 0u) << m->fatal_message;
}

TEST_F(DisksDumps, OpenBeforeBootTakesOutWithoutAReboot)
{
    ASSERT_EQ(offer(image_file("d1de.adf", nullptr, HOST_DISK1_GERMAN)), 1);
    int replaced = 0;
    EXPECT_EQ(sdl_disks_open(*m, image_file("d2fr.adf", nullptr, HOST_DISK2_FRENCH).c_str(),
                             &replaced, report_record),
              1);
    // Disk 1 was taken out, but it had not been attached to the machine, so there is nothing to
    // reboot for.
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(sdl_roles[DISK1].data, nullptr);
}

// An open is the user's explicit choice and skips the ranking that offers obey: an unknown dump
// displaces a verified one.
TEST_F(DisksDumps, OpenReplacesEvenABetterDump)
{
    ASSERT_EQ(offer(image_file("d1.adf", nullptr, HOST_DISK1_VERIFIED)), 1);
    boot();
    Bytes unknown;
    int replaced = 0;
    EXPECT_EQ(sdl_disks_open(*m, image_file("d1x.adf", "TST1", 0, &unknown).c_str(), &replaced,
                             report_record),
              1);
    EXPECT_EQ(replaced, 1);
    EXPECT_TRUE(role_holds(DISK1, unknown));
    EXPECT_EQ(sdl_roles[DISK1].kind, DUMP_KIND_IDENTIFIED);
    EXPECT_STREQ(sdl_roles[DISK1].name, "d1x.adf");
    EXPECT_EQ(recorded_texts(false), std::vector<std::string>{"d1x.adf: Disk 1, unknown dump"});
}

TEST_F(DisksDumps, ImportRefusesImagesThatAKnownDumpRowRejects)
{
    Bytes blank(ADF_SIZE, 0);
    struct Case {
        const char* mark;
        uint32_t crc;
        const char* message; // empty: imported
    };
    // The row that succeeds must stay last. The refused rows expect a blank save disk and no
    // save.adf, and a successful import changes both.
    const Case cases[] = {
        {nullptr, HOST_SAVE_REJECTED, "cab.adf: a Microsoft Cabinet file, not an Amiga disk"},
        {"TST1", HOST_DISK1_REJECTED, "cab.adf: a cracked copy; use an original"},
        {nullptr, HOST_DISK1_VERIFIED, "cab.adf: refused, it is Disk 1"},
        {nullptr, HOST_SAVE_KNOWN, ""},
    };
    for (const Case& c : cases) {
        recorded_reports().clear();
        Bytes image;
        std::string path = image_file("cab.adf", c.mark, c.crc, &image);
        int result = sdl_disks_import(SAVE, path.c_str(), report_record);
        if (c.message[0]) {
            EXPECT_EQ(result, -1) << c.message;
            EXPECT_EQ(recorded_texts(true), std::vector<std::string>{c.message});
            EXPECT_TRUE(role_holds(SAVE, blank)) << c.message;
            EXPECT_FALSE(file_exists(pref + "save.adf")) << c.message;
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(role_holds(SAVE, image));
            EXPECT_EQ(read_file(pref + "save.adf"), image);
        }
    }
}

TEST_F(DisksDumps, TheOptionalLayoutOnceAllItsRolesAreFilled)
{
    ASSERT_EQ(offer(image_file("d1.adf", nullptr, HOST_DISK1_VERIFIED)), 1);
    EXPECT_EQ(sdl_disks_ready(), 1);
    // Disk 2 is optional: the game is ready without it, but the drives keep the plain layout until
    // it is there.
    EXPECT_EQ(sdl_disks_boot_drives(), game_def.drives);
    ASSERT_EQ(offer(image_file("d2.adf", nullptr, HOST_DISK2_VERIFIED)), 1);
    EXPECT_EQ(sdl_disks_boot_drives(), game_def.drives_optional);
    sdl_disks_attach(*m, log_record);
    EXPECT_TRUE(recorded_lines().empty()) << "known dumps run without a warning";
}
