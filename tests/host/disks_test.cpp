// Disk roles of the test game on the host: the save disk at start, offers,
// remembered paths, the machine's slots and drives, import and write-back.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/hooks/game.h"
#include "sdl/disks.h"
#include "sdl/settings.h"
#include "tests/host/host_support.h"
#include "tests/support/disk_files.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/process.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Drives the disk roles through their whole life: setting up the save disk, filling roles from
// files, archives and remembered paths, attaching them to a machine, swapping drives, and writing
// the save disk back. Images go from a file into a global role, and from there into the machine's
// slot, which points at the role's own buffer. Changes made by the machine are marked dirty in the
// slot, and a flush or an import carries data to save.adf. The failure tests move folders away,
// limit the file size or drop privileges, then check that memory and file kept their content.
constexpr int DISK1 = 0, DISK2 = 1, SAVE = 2;

// An empty role gives false. The image must have at least ADF_SIZE bytes, because the comparison
// reads that many.
static bool role_holds(int role, const Bytes& image)
{
    return sdl_roles[role].data
           && std::memcmp(sdl_roles[role].data, image.data(), ADF_SIZE) == 0;
}

// Lowers the largest file this process may write, so that a write fails
// part of the way through, as on a full disk (also for root).
struct FileSizeLimit {
    rlimit old;
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        // By default this signal ends the process when a write crosses the limit. Ignored, it lets
        // the write fail with an error that the code under test can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old;
        // Only the soft limit goes down. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, SIG_DFL);
    }
};

// SetUp loads the settings but leaves out the disk setup, so that a test can first place a
// save.adf or choose another folder. Tests that need the save disk call init themselves.
class Disks : public testing::Test {
protected:
    TempDir dir;
    // Built from dir, so it must stay declared after it; names are appended without adding a
    // slash.
    std::string pref = dir.path + "/";
    MachinePtr m = make_machine();

    void SetUp() override
    {
        host_reset();
        ASSERT_EQ(sdl_settings_load((pref + "settings.ini").c_str()), 0);
    }
    void TearDown() override { host_reset(); }

    // Writes a file into the test folder and gives its path.
    std::string put(const std::string& name, const Bytes& data)
    {
        write_file(dir.at(name), data);
        return dir.at(name);
    }
    // For setups that should succeed: anything printed to stderr fails the test. Tests that expect
    // a refusal call sdl_disks_init directly and compare the text.
    int init()
    {
        CaptureStderr();
        int result = sdl_disks_init(pref.c_str());
        std::string out = GetCapturedStderr();
        EXPECT_EQ(out, "");
        return result;
    }
    void boot() { host_boot(*m); }
};

TEST_F(Disks, InitGivesTheSaveDiskItsFileOrABlankDisk)
{
    ASSERT_EQ(init(), 0);
    ASSERT_NE(sdl_roles[SAVE].data, nullptr);
    // No save.adf exists yet, so the role starts with ADF_SIZE zero bytes, while its path already
    // names the file a later flush will create.
    EXPECT_TRUE(role_holds(SAVE, Bytes(ADF_SIZE, 0)));
    EXPECT_EQ(std::string(sdl_roles[SAVE].path), pref + "save.adf");
    EXPECT_EQ(sdl_roles[SAVE].kind, DUMP_KIND_NONE);
    EXPECT_EQ(sdl_roles[DISK1].data, nullptr);

    Bytes saved = adf_image(nullptr, 11);
    put("save.adf", saved);
    // A second setup reads the file again and replaces the blank disk that the role held.
    ASSERT_EQ(init(), 0);
    EXPECT_TRUE(role_holds(SAVE, saved));
}

TEST_F(Disks, InitRefusesASaveFileThatIsNoDisk)
{
    std::string path = pref + "save.adf";
    const std::string adf_message = path + ": not an 880 KB double-density ADF\n";
    struct Case {
        const char* what;
        Bytes file;
        std::string message;
    };
    // The size must match exactly; one byte either way is refused, and an empty file is not
    // treated like a missing one.
    const Case cases[] = {
        {"one byte short", Bytes(ADF_SIZE - 1, 0), adf_message},
        {"one byte more", Bytes(ADF_SIZE + 1, 0), adf_message},
        {"empty", Bytes{}, adf_message},
    };
    for (const Case& c : cases) {
        put("save.adf", c.file);
        CaptureStderr();
        EXPECT_EQ(sdl_disks_init(pref.c_str()), -1) << c.what;
        EXPECT_EQ(GetCapturedStderr(), c.message) << c.what;
    }
    std::filesystem::remove(path);
    // A folder in the file's place cannot be read as a file, even by root, so this gives a read
    // error whoever runs the test.
    std::filesystem::create_directory(path);
    CaptureStderr();
    EXPECT_EQ(sdl_disks_init(pref.c_str()), -1);
    EXPECT_EQ(GetCapturedStderr(), "cannot read " + path + "\n");

    // A preference folder whose file name would not fit is refused, not cut.
    std::string long_pref = pref + std::string(1100, 'p') + "/";
    CaptureStderr();
    EXPECT_EQ(sdl_disks_init(long_pref.c_str()), -1);
    EXPECT_EQ(GetCapturedStderr(), long_pref + "save.adf: path too long\n");
}

TEST_F(Disks, OfferTakesTheFirstCopyAndIgnoresTheSecond)
{
    ASSERT_EQ(init(), 0);
    Bytes first = adf_image("TST1", 1);
    std::string path = put("d1.adf", first);
    std::string other = put("d1b.adf", adf_image("TST1", 2));
    EXPECT_EQ(sdl_disks_offer(path.c_str(), OFFER_GIVEN, report_record), 1);
    // Offering the very same file again is no special case: it counts as another dump of equal
    // rank, and the one already held stays.
    EXPECT_EQ(sdl_disks_offer(path.c_str(), OFFER_GIVEN, report_record), 0);
    EXPECT_EQ(sdl_disks_offer(other.c_str(), OFFER_GIVEN, report_record), 0);
    EXPECT_TRUE(recorded_texts(true).empty());
    EXPECT_EQ(recorded_texts(false),
              (std::vector<std::string>{"d1.adf: Disk 1, unknown dump",
                                        "d1.adf: ignored, Disk 1 already has a unknown dump",
                                        "d1b.adf: ignored, Disk 1 already has a unknown dump"}));
    EXPECT_TRUE(role_holds(DISK1, first));
    EXPECT_EQ(std::string(sdl_roles[DISK1].path), path);
    EXPECT_STREQ(sdl_roles[DISK1].name, "d1.adf");
    EXPECT_EQ(sdl_roles[DISK1].kind, DUMP_KIND_IDENTIFIED);
    // A disk known only by its mark belongs to no set.
    EXPECT_EQ(sdl_roles[DISK1].set, nullptr);
}

TEST_F(Disks, OfferReportsFilesThatGiveNoDisk)
{
    ASSERT_EQ(init(), 0);
    std::string huge = dir.at("huge.adf");
    put("huge.adf", {});
    // Grows the empty file to 67,108,865 bytes, one more than 64 MiB, without the test having to
    // build that much data.
    std::filesystem::resize_file(huge, (64u << 20) + 1);
    std::string long_path = dir.path + "/" + std::string(1100, 'x') + ".adf";
    struct Case {
        std::string path;
        std::string message;
    };
    // Files that cannot be read, are too large or have too long a path are named by path, the
    // others by file name, and a member of an archive as archive:member. The put calls run while
    // the table is built, so the files exist before the loop starts.
    const Case cases[] = {
        {dir.at("missing.adf"), "cannot read " + dir.at("missing.adf")},
        {dir.path, "cannot read " + dir.path},
        {put("blank.adf", adf_image(nullptr, 1)), "blank.adf: not a disk of Test Game"},
        {put("d1.img", adf_image("TST1", 1)), "d1.img: not an ADF, ADZ, GZ or ZIP"},
        {put("short.adf", Bytes(1000, 0)), "short.adf: not an 880 KB double-density ADF"},
        {put("text.zip", zip_bytes({{"a.txt", Bytes(5, 'a'), false}})),
         "text.zip: holds no .adf, .adz or .gz"},
        {put("bad.zip", zip_bytes({{"d1.adf", Bytes(5, 0), false}})),
         "bad.zip:d1.adf: not an 880 KB double-density ADF"},
        {huge, huge + ": larger than 64 MiB, not a disk file"},
        {long_path, long_path.substr(0, 200) + ": path too long"},
    };
    for (const Case& c : cases) {
        recorded_reports().clear();
        EXPECT_EQ(sdl_disks_offer(c.path.c_str(), OFFER_GIVEN, report_record), 0);
        EXPECT_EQ(recorded_texts(true), std::vector<std::string>{c.message});
        EXPECT_TRUE(recorded_texts(false).empty()) << c.message;
    }
    EXPECT_EQ(sdl_roles[DISK1].data, nullptr);
}

TEST_F(Disks, OfferJoinsARelativePathAndRefusesOneTooLongToHold)
{
    ASSERT_EQ(init(), 0);
    put("d1.adf", adf_image("TST1", 1));
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // The working folder belongs to the whole process. It is changed only for the one call, and
    // the result is kept in a variable so that the old folder is back before anything is checked.
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    int accepted = sdl_disks_offer("d1.adf", OFFER_GIVEN, report_record);
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(accepted, 1);
    // getcwd gives the folder without symbolic links; compare the same way.
    EXPECT_EQ(std::filesystem::path(sdl_roles[DISK1].path),
              std::filesystem::canonical(dir.at("d1.adf")));

    // "./" components make paths of any length that name the same file; a
    // role's path holds 1,022 characters.
    host_reset();
    std::string base = dir.path + "/";
    std::string fits = base;
    // Adds two characters at a time while they and the six of "d1.adf" still fit. The loop ends at
    // 1,015 or 1,016 characters, depending on the length of the folder's name, so the next line
    // needs one extra slash or none to reach exactly 1,022.
    while (fits.size() + 2 + 6 <= 1022)
        fits += "./";
    fits += std::string(1022 - fits.size() - 6, '/') + "d1.adf";
    ASSERT_EQ(fits.size(), 1022u);
    EXPECT_EQ(sdl_disks_offer(fits.c_str(), OFFER_GIVEN, report_record), 1);
    EXPECT_EQ(std::string(sdl_roles[DISK1].path), fits);
    // One more slash makes 1,023 characters, the first length that does not fit. The report then
    // shows only the first 200.
    std::string too_long = "/" + fits;
    EXPECT_EQ(sdl_disks_offer(too_long.c_str(), OFFER_OPENED, report_record), 0);
    EXPECT_EQ(recorded_texts(true), std::vector<std::string>{too_long.substr(0, 200) + ": path too long"});
}

TEST_F(Disks, OfferTakesEveryDiskOfAnArchive)
{
    ASSERT_EQ(init(), 0);
    Bytes d1 = adf_image("TST1", 1), d2 = adf_image("TST2", 2);
    // The second member is compressed on its own inside the archive, so both layers have to be
    // unpacked to reach Disk 2.
    std::string path =
        put("pack.zip", zip_bytes({{"d1.adf", d1, false}, {"d2.adz", gzip_bytes(d2), false}}));
    EXPECT_EQ(sdl_disks_offer(path.c_str(), OFFER_GIVEN, report_record), 2);
    EXPECT_EQ(recorded_texts(false),
              (std::vector<std::string>{"pack.zip:d1.adf: Disk 1, unknown dump",
                                        "pack.zip:d2.adz: Disk 2, unknown dump"}));
    EXPECT_TRUE(role_holds(DISK1, d1));
    EXPECT_TRUE(role_holds(DISK2, d2));
    // The path is that of the archive, which can be opened again later; the member shows only in
    // the name.
    EXPECT_EQ(std::string(sdl_roles[DISK2].path), path);
    EXPECT_STREQ(sdl_roles[DISK2].name, "pack.zip:d2.adz");
}

TEST_F(Disks, RememberedPathsFillOnlyEmptyRoles)
{
    ASSERT_EQ(init(), 0);
    Bytes given = adf_image("TST1", 1);
    std::string given_path = put("given.adf", given);
    std::string remembered1 = put("old1.adf", adf_image("TST1", 2));
    Bytes d2 = adf_image("TST2", 3);
    std::string remembered2 = put("old2.adf", d2);
    sdl_settings_set("disk.disk1", remembered1.c_str());
    sdl_settings_set("disk.disk2", remembered2.c_str());
    // An entry for the save disk is set on purpose. It must have no effect, since the save disk
    // comes from the preference folder.
    sdl_settings_set("disk.save", remembered1.c_str());
    ASSERT_EQ(sdl_disks_offer(given_path.c_str(), OFFER_GIVEN, report_record), 1);
    recorded_reports().clear();

    sdl_disks_offer_remembered(report_record);
    // Disk 1 is already filled, so its remembered file leaves no trace, not even an "ignored"
    // note.
    EXPECT_EQ(recorded_texts(false), std::vector<std::string>{"old2.adf: Disk 2, unknown dump"});
    EXPECT_TRUE(recorded_texts(true).empty());
    EXPECT_TRUE(role_holds(DISK1, given));
    EXPECT_TRUE(role_holds(DISK2, d2));
    EXPECT_TRUE(role_holds(SAVE, Bytes(ADF_SIZE, 0)));
}

TEST_F(Disks, RememberedPathsThatFailAreReportedAndAnArchiveIsReadOnce)
{
    ASSERT_EQ(init(), 0);
    std::string gone = dir.at("gone.adf");
    sdl_settings_set("disk.disk1", gone.c_str());
    sdl_disks_offer_remembered(report_record);
    EXPECT_EQ(recorded_texts(true), std::vector<std::string>{"cannot read " + gone});

    // The archive's broken member would be reported once for every reading.
    host_reset();
    ASSERT_EQ(init(), 0);
    std::string pack = put("pack.zip", zip_bytes({{"d1.adf", adf_image("TST1", 1), false},
                                                   {"d2.adf", adf_image("TST2", 2), false},
                                                   {"broken.adf", Bytes(10, 0), false}}));
    // Both roles name the same archive. Reading it for Disk 1 fills Disk 2 as well, so the second
    // entry has nothing left to do.
    sdl_settings_set("disk.disk1", pack.c_str());
    sdl_settings_set("disk.disk2", pack.c_str());
    sdl_disks_offer_remembered(report_record);
    EXPECT_EQ(recorded_texts(true),
              std::vector<std::string>{"pack.zip:broken.adf: not an 880 KB double-density ADF"});
    EXPECT_NE(sdl_roles[DISK1].data, nullptr);
    EXPECT_NE(sdl_roles[DISK2].data, nullptr);
}

TEST_F(Disks, RememberStoresTheReadOnlyPathsAndSavesOnAChange)
{
    ASSERT_EQ(init(), 0);
    std::string d1 = put("d1.adf", adf_image("TST1", 1));
    std::string d2 = put("d2.adf", adf_image("TST2", 2));
    sdl_disks_offer(d1.c_str(), OFFER_GIVEN, report_record);
    sdl_disks_offer(d2.c_str(), OFFER_GIVEN, report_record);
    sdl_disks_remember();
    std::string settings = pref + "settings.ini";
    Bytes written = read_file(settings);
    // Only the two read-only disks are listed; the save disk has no entry although its role is
    // filled.
    EXPECT_EQ(std::string(written.begin(), written.end()),
              "disk.disk1=" + d1 + "\ndisk.disk2=" + d2 + "\n");
    // Overwrites the file with a marker. The paths have not changed since the last call, so the
    // marker must survive; a needless save would replace it.
    write_file(settings, Bytes{'x'});
    sdl_disks_remember();
    EXPECT_EQ(read_file(settings), Bytes{'x'});
}

TEST_F(Disks, ReadinessAndTheMissingLabels)
{
    char text[64];
    // Asked before the disk setup, when the save disk is missing too. Disk 2 is not listed because
    // the game can boot without it.
    sdl_disks_missing(text, sizeof text);
    EXPECT_STREQ(text, "Disk 1, Save disk");
    EXPECT_EQ(sdl_disks_ready(), 0);
    // Eight bytes hold seven characters and the terminator, so "Disk 1, Save disk" is cut after
    // the comma.
    char small[8];
    sdl_disks_missing(small, sizeof small);
    EXPECT_STREQ(small, "Disk 1,");

    ASSERT_EQ(init(), 0);
    sdl_disks_missing(text, sizeof text);
    EXPECT_STREQ(text, "Disk 1");
    EXPECT_EQ(sdl_disks_ready(), 0);
    // Disk 2 is no boot role of the test game.
    sdl_disks_offer(put("d2.adf", adf_image("TST2", 2)).c_str(), OFFER_GIVEN, report_record);
    EXPECT_EQ(sdl_disks_ready(), 0);
    sdl_disks_offer(put("d1.adf", adf_image("TST1", 1)).c_str(), OFFER_GIVEN, report_record);
    EXPECT_EQ(sdl_disks_ready(), 1);
    sdl_disks_missing(text, sizeof text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(sdl_disks_boot_drives(), game_def.drives);
}

TEST_F(Disks, AttachGivesEachFilledRoleOnce)
{
    ASSERT_EQ(init(), 0);
    sdl_disks_offer(put("d1.adf", adf_image("TST1", 1)).c_str(), OFFER_GIVEN, report_record);
    sdl_disks_attach(*m, log_record);
    EXPECT_EQ(m->images[DISK1].data, sdl_roles[DISK1].data);
    // A null writable pointer marks the slot as read-only. For the save disk below, it points at
    // the same buffer as data.
    EXPECT_EQ(m->images[DISK1].writable, nullptr);
    EXPECT_EQ(m->images[SAVE].data, sdl_roles[SAVE].data);
    EXPECT_EQ(m->images[SAVE].writable, sdl_roles[SAVE].data);
    EXPECT_EQ(m->images[DISK2].data, nullptr);
    EXPECT_EQ(recorded_lines(), std::vector<std::string>{"Unknown dump of Disk 1: running "
                                                         "anyway; some hacks may stay inactive"});
    // The mark serves as a probe: attaching the save disk a second time would clear it, and a
    // change waiting to be written would be lost.
    m->images[SAVE].dirty = 1;
    sdl_disks_offer(put("d2.adf", adf_image("TST2", 2)).c_str(), OFFER_GIVEN, report_record);
    sdl_disks_attach(*m, log_record);
    EXPECT_EQ(m->images[DISK2].data, sdl_roles[DISK2].data);
    EXPECT_EQ(m->images[SAVE].dirty, 1) << "attached again";
    // One line from each attach. Disk 1 is not warned about again, or there would be three.
    EXPECT_EQ(recorded_lines().size(), 2u);
    EXPECT_EQ(m->fatal, 0u);
}

TEST_F(Disks, OpenReplacesTheImageOfARunningGame)
{
    ASSERT_EQ(init(), 0);
    sdl_disks_offer(put("d1.adf", adf_image("TST1", 1)).c_str(), OFFER_GIVEN, report_record);
    boot();
    Bytes newer = adf_image("TST1", 2);
    int replaced = 0;
    EXPECT_EQ(sdl_disks_open(*m, put("d1new.adf", newer).c_str(), &replaced, report_record), 1);
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(recorded_texts(false), std::vector<std::string>{"d1new.adf: Disk 1, unknown dump"});
    EXPECT_TRUE(role_holds(DISK1, newer));
    EXPECT_EQ(m->images[DISK1].data, sdl_roles[DISK1].data);
    EXPECT_EQ(m->drive_role[0], DISK1);

    // A role not attached yet is filled without a reboot; a failed open
    // changes nothing.
    replaced = 0;
    EXPECT_EQ(sdl_disks_open(*m, put("d2.adf", adf_image("TST2", 3)).c_str(), &replaced,
                             report_record),
              1);
    // The file does not exist, so this open gives 0 and leaves both the roles and the flag alone.
    EXPECT_EQ(sdl_disks_open(*m, dir.at("gone.adf").c_str(), &replaced, report_record), 0);
    EXPECT_EQ(replaced, 0);
    // Opening filled the role but not the machine's slot; that waits for the attach below.
    EXPECT_EQ(m->images[DISK2].data, nullptr);
    sdl_disks_attach(*m, log_record);
    EXPECT_EQ(m->images[DISK2].data, sdl_roles[DISK2].data);
    EXPECT_EQ(m->fatal, 0u);
}

TEST_F(Disks, DriveChangesFromTheMenu)
{
    ASSERT_EQ(init(), 0);
    sdl_disks_offer(put("d1.adf", adf_image("TST1", 1)).c_str(), OFFER_GIVEN, report_record);
    sdl_disks_attach(*m, log_record);
    // Sets the starting point by hand: Disk 1 in DF0 and the save disk in DF1. The first step of
    // the table relies on it.
    amiga_insert(*m, 0, DISK1);
    amiga_insert(*m, 1, SAVE);
    recorded_lines().clear();
    // Until the machine has booted, a menu change does nothing and logs nothing.
    sdl_disks_insert(*m, 1, DISK1, log_record);
    EXPECT_TRUE(recorded_lines().empty()) << "before boot";
    m->booted = 1;

    struct Step {
        int drive, role;
        std::vector<std::string> lines;
        int8_t df0, df1; // afterwards
    };
    // Each step starts from the drives the one before left. A disk can be in only one drive:
    // asking for Disk 1 in DF1 while DF0 has it swaps the two, so the save disk moves to DF0. In
    // the sixth step DF0 is empty, so Disk 1 moves over from DF1 and leaves that one empty.
    const Step steps[] = {
        {1, DISK1, {"DF0: Save disk", "DF1: Disk 1"}, SAVE, DISK1},
        {1, DISK1, {}, SAVE, DISK1},           // already there
        {0, -1, {"DF0: empty"}, -1, DISK1},
        {0, -1, {}, -1, DISK1},                // already empty
        {0, DISK2, {}, -1, DISK1},             // no image
        {0, DISK1, {"DF1: empty", "DF0: Disk 1"}, DISK1, -1},
        {2, SAVE, {}, DISK1, -1},              // beyond the drive count
        {-1, SAVE, {}, DISK1, -1},
        {1, 3, {}, DISK1, -1},                 // beyond the roles
        {1, -2, {}, DISK1, -1},
        {1, SAVE, {"DF1: Save disk"}, DISK1, SAVE},
    };
    for (const Step& step : steps) {
        recorded_lines().clear();
        sdl_disks_insert(*m, step.drive, step.role, log_record);
        EXPECT_EQ(recorded_lines(), step.lines) << step.drive << " " << step.role;
        EXPECT_EQ(m->drive_role[0], step.df0) << step.drive << " " << step.role;
        EXPECT_EQ(m->drive_role[1], step.df1) << step.drive << " " << step.role;
    }
    EXPECT_EQ(m->fatal, 0u) << m->fatal_message;
}

TEST_F(Disks, ImportCopiesAnAdfIntoTheSaveDiskAndItsFile)
{
    ASSERT_EQ(init(), 0);
    sdl_disks_attach(*m, log_record);
    Bytes save = adf_image(nullptr, 21);
    std::string path = put("mysave.adf", save);
    EXPECT_EQ(sdl_disks_import(SAVE, path.c_str(), report_record), 0);
    EXPECT_EQ(recorded_texts(false),
              std::vector<std::string>{"mysave.adf: copied into Save disk (" + pref + "save.adf)"});
    EXPECT_TRUE(role_holds(SAVE, save));
    // The machine was attached before the import, so its slot must still point at the role's
    // buffer and see the new content.
    EXPECT_EQ(m->images[SAVE].data, sdl_roles[SAVE].data);
    EXPECT_EQ(read_file(pref + "save.adf"), save);
}

TEST_F(Disks, ImportRefusalsLeaveTheSaveDiskAsItWas)
{
    Bytes old = adf_image(nullptr, 30);
    put("save.adf", old);
    ASSERT_EQ(init(), 0);
    Bytes longer = adf_image(nullptr, 31);
    // A valid image with one byte added, so only the exact size check can refuse it.
    longer.push_back(0);
    struct Case {
        int role;
        std::string path;
        std::string message; // empty: refused without a report
    };
    // The first four rows fail because of the file and say why. The last three name a role that
    // cannot be imported into, read-only or out of range, and are refused silently. They share
    // plain.adf, written by the first of them.
    const Case cases[] = {
        {SAVE, put("long.adf", longer), "long.adf: not an 880 KB double-density ADF"},
        {SAVE, put("short.adf", Bytes(100, 0)), "short.adf: not an 880 KB double-density ADF"},
        {SAVE, put("d1.adf", adf_image("TST1", 32)), "d1.adf: refused, it is Disk 1"},
        {SAVE, dir.at("gone.adf"), "cannot read " + dir.at("gone.adf")},
        {DISK1, put("plain.adf", adf_image(nullptr, 33)), ""},
        {3, dir.at("plain.adf"), ""},
        {-1, dir.at("plain.adf"), ""},
    };
    for (const Case& c : cases) {
        recorded_reports().clear();
        EXPECT_EQ(sdl_disks_import(c.role, c.path.c_str(), report_record), -1) << c.path;
        if (c.message.empty())
            EXPECT_TRUE(recorded_reports().empty()) << c.path;
        else
            EXPECT_EQ(recorded_texts(true), std::vector<std::string>{c.message});
        EXPECT_TRUE(role_holds(SAVE, old)) << c.path;
        EXPECT_EQ(read_file(pref + "save.adf"), old) << c.path;
    }
}

TEST_F(Disks, ImportThatCannotWriteKeepsTheOldFileWhole)
{
    // Uses a folder of its own inside the test folder, so that it can be moved away and its
    // entries counted without the source image getting in the way.
    std::string folder = dir.at("pref");
    std::filesystem::create_directory(folder);
    Bytes old = adf_image(nullptr, 40);
    write_file(folder + "/save.adf", old);
    ASSERT_EQ(sdl_disks_init((folder + "/").c_str()), 0);
    std::string path = put("new.adf", adf_image(nullptr, 41));

    // The folder is gone: a missing path component stops root as well.
    std::filesystem::rename(folder, dir.at("moved"));
    EXPECT_EQ(sdl_disks_import(SAVE, path.c_str(), report_record), -1);
    EXPECT_EQ(recorded_texts(true),
              std::vector<std::string>{"cannot write " + folder + "/save.adf"});
    // The new image must not reach the role before the file is written, or memory and file would
    // differ after a failure.
    EXPECT_TRUE(role_holds(SAVE, old));
    std::filesystem::rename(dir.at("moved"), folder);

    // A write that stops part of the way.
    recorded_reports().clear();
    {
        // 65,536 bytes are far fewer than the 901,120 of a disk image, so the write starts and
        // then stops part of the way. The braces lift the limit before the checks.
        FileSizeLimit limit(64 * 1024);
        EXPECT_EQ(sdl_disks_import(SAVE, path.c_str(), report_record), -1);
    }
    EXPECT_EQ(recorded_texts(true),
              std::vector<std::string>{"cannot write " + folder + "/save.adf"});
    EXPECT_TRUE(role_holds(SAVE, old));
    EXPECT_EQ(read_file(folder + "/save.adf"), old);
    // Counts the entries of the folder: save.adf alone may be there, so a partly written helper
    // file would show up as a second one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1)
        << "a file left beside the save disk";
}

TEST_F(Disks, FlushWritesOnlyChangedWritableDisks)
{
    ASSERT_EQ(init(), 0);
    sdl_disks_offer(put("d1.adf", adf_image("TST1", 1)).c_str(), OFFER_GIVEN, report_record);
    sdl_disks_attach(*m, log_record);
    std::string path = pref + "save.adf";
    // Marks a slot that has no writable buffer. The flush has to skip it and leave the mark as it
    // is.
    m->images[DISK1].dirty = 1;
    sdl_flush_disks(*m);
    // Nothing changed on the save disk, so its file is not even created.
    EXPECT_FALSE(file_exists(path));
    EXPECT_EQ(m->images[DISK1].dirty, 1) << "a read-only disk is never written";

    m->images[SAVE].writable[512] = 0x5A;
    m->images[SAVE].dirty = 1;
    sdl_flush_disks(*m);
    EXPECT_EQ(m->images[SAVE].dirty, 0);
    Bytes written = read_file(path);
    ASSERT_EQ(written.size(), ADF_SIZE);
    EXPECT_EQ(written[512], 0x5A);
}

// A save disk kept elsewhere behind a symbolic link in the preference
// folder stays there: the flush writes the link's target, not a new file in
// the link's place.
TEST_F(Disks, FlushWritesThroughASymbolicLink)
{
    std::filesystem::create_directory(dir.at("kept"));
    std::string target = dir.at("kept/save.adf");
    Bytes old = adf_image(nullptr, 60);
    write_file(target, old);
    std::string link = pref + "save.adf";
    std::filesystem::create_symlink(target, link);
    ASSERT_EQ(init(), 0);
    ASSERT_TRUE(role_holds(SAVE, old));
    sdl_disks_attach(*m, log_record);
    m->images[SAVE].writable[512] = 0xA5;
    m->images[SAVE].dirty = 1;
    sdl_flush_disks(*m);
    EXPECT_EQ(m->images[SAVE].dirty, 0);
    // Writing a new file and renaming it over the path would have put a plain file here and left
    // the target with the old content.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    Bytes written = read_file(target);
    ASSERT_EQ(written.size(), ADF_SIZE);
    EXPECT_EQ(written[512], 0xA5);
}

TEST_F(Disks, FlushThatFailsKeepsTheMarkAndTheOldFile)
{
    std::string folder = dir.at("pref");
    std::filesystem::create_directory(folder);
    Bytes old = adf_image(nullptr, 50);
    std::string path = folder + "/save.adf";
    write_file(path, old);
    ASSERT_EQ(sdl_disks_init((folder + "/").c_str()), 0);
    sdl_disks_attach(*m, log_record);
    // Flipping all bits changes the byte whatever its value was, so the new content is sure to
    // differ from the file.
    m->images[SAVE].writable[0] ^= 0xFF;
    m->images[SAVE].dirty = 1;

    std::filesystem::rename(folder, dir.at("moved"));
    CaptureStderr();
    // Both calls try to write, since the dirty mark stays after a failure, but only the first
    // prints. Otherwise a flush repeated during play would fill stderr.
    sdl_flush_disks(*m);
    sdl_flush_disks(*m);
    EXPECT_EQ(GetCapturedStderr(), "cannot write " + path + "\n") << "said once, tried twice";
    EXPECT_EQ(m->images[SAVE].dirty, 1);
    EXPECT_EQ(read_file(dir.at("moved/save.adf")), old);
    std::filesystem::rename(dir.at("moved"), folder);

    CaptureStderr();
    {
        FileSizeLimit limit(64 * 1024);
        sdl_flush_disks(*m);
    }
    // Silent although the cause is a different one: the disk has been failing since the first
    // flush and that was already reported.
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(m->images[SAVE].dirty, 1);
    EXPECT_EQ(read_file(path), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1)
        << "a file left beside the save disk";

    // With the folder back and the limit lifted, the change still held in memory finally reaches
    // the file.
    sdl_flush_disks(*m);
    EXPECT_EQ(m->images[SAVE].dirty, 0);
    Bytes written = read_file(path);
    ASSERT_EQ(written.size(), ADF_SIZE);
    EXPECT_EQ(written[0], (uint8_t)(old[0] ^ 0xFF));

    // After a success a new failure is reported again.
    m->images[SAVE].dirty = 1;
    std::filesystem::rename(folder, dir.at("moved"));
    CaptureStderr();
    sdl_flush_disks(*m);
    EXPECT_EQ(GetCapturedStderr(), "cannot write " + path + "\n");

    // The flush at exit is the last try: a failure is said again, and
    // given to the caller for the exit code.
    CaptureStderr();
    // The message has just been printed for this same failure, yet it comes again here, unlike in
    // an ordinary flush.
    EXPECT_EQ(sdl_flush_disks_at_exit(*m), -1);
    EXPECT_EQ(GetCapturedStderr(), "cannot write " + path + "\n");
    std::filesystem::rename(dir.at("moved"), folder);
    CaptureStderr();
    EXPECT_EQ(sdl_flush_disks_at_exit(*m), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(m->images[SAVE].dirty, 0);
    // With no dirty disk left, having nothing to write counts as success.
    EXPECT_EQ(sdl_flush_disks_at_exit(*m), 0) << "nothing left to write";
}

// A save disk that its user made read-only in a folder where anyone may
// make files is refused as a direct write would be: the window's note and
// the exit's failure give the reason, and the file stays the same file,
// byte for byte, for the flush and for an import alike.
TEST_F(Disks, AProtectedSaveDiskIsNeverReplaced)
{
    // Anyone may create and rename files in this folder, so only the mode of save.adf itself
    // stands in the way of replacing it.
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    std::string import = put("new.adf", adf_image(nullptr, 71));
    // Root may write a file whatever its mode, so the checks need a process without that privilege
    // to mean anything.
    bool passed = run_unprivileged([&] {
        std::string path = pref + "save.adf";
        Bytes old = adf_image(nullptr, 70);
        write_file(path, old);
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        struct stat before;
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        // Compares the inode as well as the bytes: a new file renamed over the old one would have
        // another inode, even with equal content.
        auto unchanged = [&](const char* after) {
            struct stat now;
            EXPECT_EQ(stat(path.c_str(), &now), 0) << after;
            EXPECT_EQ(now.st_ino, before.st_ino) << after;
            EXPECT_EQ(read_file(path), old) << after;
        };
        ASSERT_EQ(init(), 0);
        sdl_disks_attach(*m, log_record);
        m->images[SAVE].writable[0] ^= 0xFF;
        m->images[SAVE].dirty = 1;

        CaptureStderr();
        sdl_flush_disks(*m, log_record);
        EXPECT_EQ(GetCapturedStderr(), "cannot write " + path + "\n");
        // The recorded line gives the reason from the system, while stderr names only the path.
        EXPECT_EQ(recorded_lines(),
                  std::vector<std::string>{"Save disk not written: Permission denied"});
        EXPECT_EQ(m->images[SAVE].dirty, 1);
        unchanged("the flush");
        CaptureStderr();
        EXPECT_EQ(sdl_flush_disks_at_exit(*m), -1);
        EXPECT_EQ(GetCapturedStderr(), "cannot write " + path + "\n");
        unchanged("the flush at exit");

        // A copy of the save disk in memory, with its unsaved change. It differs from the file in
        // the first byte, and the refused import must leave it exactly so.
        std::vector<uint8_t> held(m->images[SAVE].writable, m->images[SAVE].writable + ADF_SIZE);
        EXPECT_EQ(sdl_disks_import(SAVE, import.c_str(), report_record), -1);
        EXPECT_EQ(recorded_texts(true), std::vector<std::string>{"cannot write " + path});
        EXPECT_TRUE(role_holds(SAVE, held));
        unchanged("the import");
    });
    EXPECT_TRUE(passed) << "the unprivileged checks (above)";
}
