// Headless runs of the programs as a user starts them: the test game on
// disks built here, with a bootblock of its own in Disk 1, and a temporary
// preference folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "asm/boot_disk_rounds.h"
#include "asm/headless_blit.h"
#include "asm/headless_fail.h"
#include "asm/headless_idle.h"
#include "asm/headless_log_flood.h"
#include "asm/headless_read.h"
#include "asm/headless_write.h"
#include "core/machine/amiga.h"
#include "tests/support/adf_builder.h"
#include "tests/support/process.h"
#include "tests/support/disk_files.h"
#include "tests/support/files.h"
#include "tests/support/text.h"

namespace {

constexpr uint32_t BOOT_LOAD = 0x1558;   // where the bootblock is loaded
constexpr uint32_t SIGNATURE = 0x7FF00;  // where headless_idle leaves its signature

uint16_t be16(const Bytes& bytes, uint32_t at)
{
    return (uint16_t)(bytes[at] << 8 | bytes[at + 1]);
}

uint32_t be32(const Bytes& bytes, uint32_t at)
{
    return (uint32_t)bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& head)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.rfind(head, 0) == 0)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A temporary folder holding a preference folder and the disks of a run.
struct RunDir {
    TempDir dir;
    std::string pref = dir.at("pref");

    std::string disk(const char* name, const Bytes& image)
    {
        std::string path = dir.at(name);
        write_file(path, image);
        return path;
    }

    ProcessRun testgame(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--pref", pref});
        return process_run(OSK_TESTGAME_PROGRAM, args, dir.path);
    }
};

TEST(Headless, IdleBootblockRunsItsFramesAndDumpsChipRam)
{
    RunDir run;
    Bytes image = boot_disk(asm_headless_idle, asm_headless_idle_size);
    std::string disk1 = run.disk("disk1.adf", image);
    std::string dump = run.dir.at("chip.bin");
    ProcessRun r = run.testgame({"--headless", "--frames", "50", "--dump", dump, disk1});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("disk1.adf: Disk 1, unknown dump\n"), 0u) << r.out;
    EXPECT_NE(r.out.find("Unknown dump of Disk 1: running anyway"), std::string::npos) << r.out;
    auto stats = lines_starting(r.out, "frames ");
    ASSERT_EQ(stats.size(), 1u) << r.out;
    EXPECT_EQ(stats[0].rfind("frames 50, instructions ", 0), 0u) << stats[0];
    EXPECT_NE(stats[0].find(", reads 1, loads 1"), std::string::npos) << stats[0];
    EXPECT_EQ(lines_starting(r.err, "ACCESS "), std::vector<std::string>{"ACCESS 1 1"});

    Bytes chip = read_file(dump);
    ASSERT_EQ(chip.size(), 524288u);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 1024, chip.begin() + BOOT_LOAD));
    EXPECT_EQ(be32(chip, SIGNATURE), 0x4F534B31u); // "OSK1"
    EXPECT_EQ(be32(chip, SIGNATURE + 4), 0xC00276u); // A6: ExecBase
    EXPECT_EQ(be32(chip, SIGNATURE + 8), 0xC014E2u); // A1: the boot request
}

TEST(Headless, BootblockDrawsIntoChipRamWithTheBlitter)
{
    RunDir run;
    std::string disk1 = run.disk("disk1.adf", boot_disk(asm_headless_blit, asm_headless_blit_size));
    std::string dump = run.dir.at("chip.bin");
    ProcessRun r = run.testgame({"--headless", "--frames", "5", "--dump", dump, disk1});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("blit"), std::string::npos) << r.out;

    Bytes chip = read_file(dump);
    ASSERT_EQ(chip.size(), 524288u);
    EXPECT_EQ(be32(chip, SIGNATURE), 0x424C5431u); // "BLT1": the bootblock got to its end
    EXPECT_EQ(be16(chip, SIGNATURE + 4) & 0x0040, 0x0040); // INTREQR: BLIT
    EXPECT_EQ(be16(chip, SIGNATURE + 6), 0x02D0); // DMACONR: neither BBUSY nor BZERO
    // The pattern 0x1234 0x5678 0x9ABC 0xDEF7 shifted right by 4: the first
    // row shifts in zeros, every later row the 7 that ends the row before.
    for (uint32_t row = 0; row < 16; row++) {
        uint32_t at = 0x30000 + 8 * row;
        EXPECT_EQ(be16(chip, at), row ? 0x7123 : 0x0123) << row;
        EXPECT_EQ(be32(chip, at + 2), 0x456789ABu) << row;
        EXPECT_EQ(be16(chip, at + 6), 0xCDEF) << row;
    }
    EXPECT_EQ(be32(chip, 0x30080), 0u);
    for (uint32_t y = 0; y < 16; y++) {
        EXPECT_EQ(be16(chip, 0x38000 + 40 * y), 0x8000 >> y) << y;
        EXPECT_EQ(be16(chip, 0x38002 + 40 * y), 0) << y;
    }
    EXPECT_EQ(be16(chip, 0x38000 + 40 * 16), 0);
}

TEST(Headless, FrameLimitIsCheckedBeforeEveryFrame)
{
    RunDir run;
    std::string disk1 = run.disk("disk1.adf", boot_disk(asm_headless_idle, asm_headless_idle_size));
    struct Case {
        const char* frames;
        const char* stats; // the start of the statistics line
    };
    const Case cases[] = {
        {"3", "frames 3, "},
        {"-1", "frames 0, instructions 0, "}, // stops before the first frame
    };
    for (const Case& c : cases) {
        ProcessRun r = run.testgame({"--headless", "--frames", c.frames, disk1});
        EXPECT_EQ(r.status, 0) << c.frames << ": " << r.err;
        auto stats = lines_starting(r.out, "frames ");
        ASSERT_EQ(stats.size(), 1u) << c.frames << ": " << r.out;
        EXPECT_EQ(stats[0].rfind(c.stats, 0), 0u) << stats[0];
    }
}

// A dump is most wanted when the run went wrong: a fatal end writes it too.
TEST(Headless, FailingBootblockIsReportedOnceThenTheStatisticsAndTheDump)
{
    RunDir run;
    Bytes image = boot_disk(asm_headless_fail, asm_headless_fail_size);
    std::string disk1 = run.disk("disk1.adf", image);
    std::string dump = run.dir.at("chip.bin");
    ProcessRun r = run.testgame({"--headless", "--frames", "50", "--dump", dump, disk1});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count_of(r.err, "fatal: "), 1u) << r.err;
    EXPECT_NE(r.err.find("fatal: bootblock returned d0 = 0x00000001\n  PC "), std::string::npos)
        << r.err;
    EXPECT_EQ(lines_starting(r.err, "  D ").size(), 1u) << r.err;
    EXPECT_EQ(lines_starting(r.err, "  A ").size(), 1u) << r.err;
    auto stats = lines_starting(r.out, "frames ");
    ASSERT_EQ(stats.size(), 1u) << r.out;
    EXPECT_EQ(stats[0].rfind("frames 1, ", 0), 0u) << stats[0];
    EXPECT_EQ(r.err.find("cannot write"), std::string::npos) << r.err;
    Bytes chip = read_file(dump);
    ASSERT_EQ(chip.size(), 524288u);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 1024, chip.begin() + BOOT_LOAD));
}

TEST(Headless, TrackdiskReadsShowAsAccessLinesInTheirFrame)
{
    RunDir run;
    std::string disk1 = run.disk("disk1.adf", boot_disk(asm_headless_read, asm_headless_read_size));
    ProcessRun r = run.testgame({"--headless", "--frames", "10", disk1});
    ASSERT_EQ(r.status, 0) << r.err;
    auto access = lines_starting(r.err, "ACCESS ");
    ASSERT_EQ(access.size(), 2u) << r.err;
    EXPECT_EQ(access[0], "ACCESS 1 1"); // the bootblock's own load
    unsigned frame = 0, count = 0;
    ASSERT_EQ(std::sscanf(access[1].c_str(), "ACCESS %u %u", &frame, &count), 2) << access[1];
    EXPECT_GE(frame, 3u);
    EXPECT_LE(frame, 5u);
    EXPECT_EQ(count, 2u); // both reads of that frame in one line
    EXPECT_NE(r.out.find(", reads 3, loads 3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  exec -456: 2 calls\n"), std::string::npos) << r.out;
}

// A disk meets a new unmapped page at every read; the log keeps its first
// kinds of message and then says once that it shows no more, so a disk
// cannot fill the user's terminal or disk with its run's output.
TEST(Headless, ADiskCannotFloodTheLog)
{
    RunDir run;
    std::string disk1 =
        run.disk("disk1.adf", boot_disk(asm_headless_log_flood, asm_headless_log_flood_size));
    ProcessRun r = run.testgame({"--headless", "--frames", "50", disk1});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_of(r.out, "further new kinds are no longer shown\n"), 1u) << r.out.substr(0, 4000);
    EXPECT_LT(count_of(r.out, "\n"), 200u) << r.out.substr(0, 4000);
    EXPECT_EQ(lines_starting(r.out, "frames 50, ").size(), 1u);
}

// A disk that reads through trackdisk without a pause: the run shows the
// first reads of its second up to the limit, and as it ends, one line
// before the statistics says how many more there were.
TEST(Headless, ReadsInALoopShowTheirLimitAndTheRestInOneLineAtTheEnd)
{
    RunDir run;
    Bytes image = boot_disk(asm_boot_disk_rounds, asm_boot_disk_rounds_size);
    adf_put32(image, 0, 16, 0xFFFFFFFF); // rounds: more than the run has time for
    adf_put32(image, 0, 24, 1);          // reads only
    std::string disk1 = run.disk("disk1.adf", image);
    ProcessRun r = run.testgame({"--headless", "--frames", "30", disk1});
    ASSERT_EQ(r.status, 0) << r.err;
    auto stats = lines_starting(r.out, "frames 30, ");
    ASSERT_EQ(stats.size(), 1u) << r.out.substr(0, 4000);
    unsigned reads = 0;
    size_t at = stats[0].find("reads ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(stats[0].c_str() + at, "reads %u", &reads), 1);
    ASSERT_GT(reads, 10 * LOG_KIND_LINES);
    EXPECT_EQ(lines_starting(r.out, "load ").size(), LOG_KIND_LINES);
    // The reads are the boot's own load and the bootblock's.
    std::string summary = "log: " + std::to_string(reads - 1 - LOG_KIND_LINES) +
                          " load lines not shown in the last second\n";
    EXPECT_NE(r.out.find(summary + stats[0]), std::string::npos)
        << r.out.substr(r.out.size() - 2000);
}

TEST(Headless, MissingOrRefusedDisksEndTheRunBeforeItStarts)
{
    RunDir run;
    std::string disk1 = run.disk("disk1.adf", boot_disk(asm_headless_idle, asm_headless_idle_size));
    std::string disk2 = run.disk("disk2.adf", adf_image("TST2", 2));
    std::string stray = run.disk("stray.adf", adf_image(nullptr, 3));
    struct Case {
        std::vector<std::string> images;
        const char* err; // on standard error
    };
    const Case cases[] = {
        {{}, "Test Game is missing: Disk 1\n"},
        {{disk2}, "Test Game is missing: Disk 1\n"},
        {{disk1, stray}, "stray.adf: "},
        {{run.dir.at("none.adf"), disk1}, "cannot read "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--frames", "3"};
        args.insert(args.end(), c.images.begin(), c.images.end());
        ProcessRun r = run.testgame(args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("frames "), std::string::npos) << r.out;
    }
}

// Opening a named pipe for reading waits for a writer, which would hold the
// program for ever: wherever it reads a file, a pipe is refused as
// unreadable without being opened.
TEST(Headless, NamedPipesAreRefusedWithoutBeingOpened)
{
    enum class Pipe { image, save_disk, script };
    for (Pipe where : {Pipe::image, Pipe::save_disk, Pipe::script}) {
        RunDir run;
        std::string disk1 = run.disk("disk1.adf", boot_disk(asm_headless_idle, asm_headless_idle_size));
        std::filesystem::create_directory(run.pref);
        std::vector<std::string> args = {"--headless", "--frames", "3"};
        std::string path;
        if (where == Pipe::image) {
            path = run.dir.at("pipe.adf");
            args.push_back(path);
        } else if (where == Pipe::save_disk) {
            path = run.pref + "/save.adf";
            args.push_back(disk1);
        } else {
            path = run.dir.at("pipe.txt");
            args.insert(args.end(), {"--script", path, disk1});
        }
        FifoWatch pipe(path);
        ProcessRun r = run.testgame(args);
        EXPECT_EQ(r.status, 2) << path;
        EXPECT_EQ(r.err, "cannot read " + path + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(pipe.was_read) << path;
    }
}

// The save disk is written after every frame that changed it. When that
// fails, the end of the run says so again and exits with the writable-disk
// error: lost saves never look like a clean end.
TEST(Headless, ASaveDiskThatCannotBeWrittenEndsTheRunWithCode2)
{
    RunDir run;
    std::string disk1 = run.disk("disk1.adf", boot_disk(asm_headless_write, asm_headless_write_size));
    std::string save = run.pref + "/save.adf";
    ProcessRun r = run.testgame({"--headless", "--frames", "5", disk1});
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes written = read_file(save);
    ASSERT_EQ(written.size(), 901120u);
    EXPECT_TRUE(std::equal(asm_headless_write, asm_headless_write + 512, written.begin()));

    // A save disk linked into a folder that is gone stops every write, also
    // root's.
    std::filesystem::remove(save);
    std::filesystem::create_symlink(run.dir.at("gone/save.adf"), save);
    r = run.testgame({"--headless", "--frames", "5", disk1});
    EXPECT_EQ(r.status, 2);
    std::string message = "cannot write " + save + "\n";
    EXPECT_EQ(count_of(r.err, message), 2u) << r.err; // after the frame, and at the end
    EXPECT_TRUE(r.err.ends_with(message)) << r.err;
    EXPECT_EQ(lines_starting(r.out, "frames 5, ").size(), 1u) << r.out;
}

TEST(Headless, TheGameProgramRefusesADiskOfAnotherGame)
{
    RunDir run;
    std::string disk1 = run.disk("other.adf", boot_disk(asm_headless_idle, asm_headless_idle_size));
    ProcessRun r = process_run(OSK_GAME_PROGRAM,
                               {"--pref", run.pref, "--headless", "--frames", "50", disk1},
                               run.dir.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("other.adf: ", 0), 0u) << r.err;
    EXPECT_EQ(r.out.find("frames "), std::string::npos) << r.out;
}

TEST(Headless, ControlBytesInReportsAreEscaped)
{
    RunDir run;
    ProcessRun r = run.testgame({"--headless", run.dir.at("\x1b[2Jdisk.adf")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("/\\x1b[2Jdisk.adf"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}

TEST(Headless, UnreadableScriptEndsTheRunBeforeItStarts)
{
    RunDir run;
    std::string disk1 = run.disk("disk1.adf", boot_disk(asm_headless_idle, asm_headless_idle_size));
    ProcessRun r = run.testgame({"--headless", "--script", run.dir.at("none.txt"), disk1});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cannot read " + run.dir.at("none.txt") + "\n");
    EXPECT_EQ(r.out, "");
}

TEST(Headless, PreferenceFolderIsCreatedAndSeparated)
{
    RunDir run;
    std::string disk1 = run.disk("disk1.adf", boot_disk(asm_headless_idle, asm_headless_idle_size));
    std::string nested = run.dir.at("a/b");
    ProcessRun r = process_run(OSK_TESTGAME_PROGRAM,
                               {"--pref", nested, "--headless", "--frames", "1", disk1},
                               run.dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(nested));

    // The save disk is read from the folder with "/" put behind it.
    write_file(nested + "/save.adf", Bytes(100));
    r = process_run(OSK_TESTGAME_PROGRAM, {"--pref", nested, "--headless", disk1}, run.dir.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, nested + "/save.adf: not an 880 KB double-density ADF\n");

    // Without --pref, SDL's per-user folder for Oskavelle and the game's id.
    std::string data = run.dir.at("data");
    r = process_run(OSK_TESTGAME_PROGRAM, {"--headless", "--frames", "1", disk1}, run.dir.path,
                    {{"XDG_DATA_HOME", data}, {"HOME", run.dir.path}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(data + "/Oskavelle/testgame"));

    // An empty --pref is the current folder.
    write_file(run.dir.at("save.adf"), Bytes(100));
    r = process_run(OSK_TESTGAME_PROGRAM, {"--pref", "", "--headless", disk1}, run.dir.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "save.adf: not an 880 KB double-density ADF\n");
}

// Without --pref the folder follows the XDG rules: an absolute
// XDG_DATA_HOME holds it; an empty one counts as unset and a relative one is
// ignored, so that HOME's .local/share holds it then; an empty or relative
// HOME counts as none, and with neither there is no folder. A folder that
// an empty value would put at the root of the file system, or a relative
// one under the working folder, is taken away again, as the test finds it
// there.
TEST(Headless, PerUserFolderFollowsTheXdgRules)
{
    RunDir run;
    std::string disk1 = run.disk("disk1.adf", boot_disk(asm_headless_idle, asm_headless_idle_size));
    const std::string home = run.dir.at("home"), data = run.dir.at("data");
    const std::string in_data = data + "/Oskavelle/testgame";
    const std::string in_home = home + "/.local/share/Oskavelle/testgame";
    struct Case {
        const char* data_home; // XDG_DATA_HOME, or none for unset
        const char* home;      // HOME, or none for unset; "~" for the test's home folder
        std::string folder;    // the folder made, or "" for none
    };
    const Case cases[] = {
        {data.c_str(), "~", in_data},
        {data.c_str(), nullptr, in_data},
        {data.c_str(), "", in_data},
        {nullptr, "~", in_home},
        {"", "~", in_home},
        {"relative", "~", in_home},
        {"./relative/", "~", in_home},
        {"", nullptr, ""},
        // An empty or relative HOME counts as none, as an XDG_DATA_HOME does.
        {nullptr, "", ""},
        {nullptr, "relative", ""},
        {"relative", "relative/", ""},
    };
    const char* made_at_root[] = {"/Oskavelle", "/.local"};
    bool at_root[2];
    for (int i = 0; i < 2; i++)
        at_root[i] = std::filesystem::exists(made_at_root[i]);
    for (const Case& c : cases) {
        std::string said = c.data_home ? "XDG_DATA_HOME=\"" + std::string(c.data_home) + "\""
                                       : "no XDG_DATA_HOME";
        said += c.home ? ", HOME=\"" + std::string(c.home) + "\"" : ", no HOME";
        std::vector<std::string> args = {"-u", "XDG_DATA_HOME", "-u", "HOME"};
        if (c.data_home)
            args.push_back(std::string("XDG_DATA_HOME=") + c.data_home);
        if (c.home)
            args.push_back("HOME=" + (std::string(c.home) == "~" ? home : std::string(c.home)));
        args.insert(args.end(), {OSK_TESTGAME_PROGRAM, "--headless", "--frames", "1", disk1});
        ProcessRun r = process_run("env", args, run.dir.path);
        if (c.folder.empty()) {
            EXPECT_EQ(r.status, 2) << said;
            EXPECT_EQ(r.err.rfind("no preference directory: ", 0), 0u) << said << ": " << r.err;
            EXPECT_EQ(r.err.find("Oskavelle"), std::string::npos) << said << ": " << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << said << ": " << r.err;
            EXPECT_TRUE(std::filesystem::is_directory(c.folder)) << said;
        }
        EXPECT_FALSE(std::filesystem::exists(run.dir.at("relative"))) << said;
        for (int i = 0; i < 2; i++)
            if (!at_root[i] && std::filesystem::exists(made_at_root[i])) {
                ADD_FAILURE() << said << ": the folder was made at the root";
                std::filesystem::remove_all(made_at_root[i]);
            }
        std::filesystem::remove_all(home);
        std::filesystem::remove_all(data);
        std::filesystem::remove_all(run.dir.at("relative"));
    }
}

// A --pref that cannot be the preference folder ends the run at its start
// with the reason, before anything inside is read or written: a file, a
// path below one, or folders that cannot be made, whose reason is the
// making's own (a folder where the file system forbids one as root, a
// folder without write permission otherwise), not that nothing stands there.
TEST(Headless, PreferenceFolderThatCannotBeMadeIsRefusedAtTheStart)
{
    RunDir run;
    std::string disk1 = run.disk("disk1.adf", boot_disk(asm_headless_idle, asm_headless_idle_size));
    std::string file = run.disk("\x1b[2Jfile", Bytes(10, 7));
    std::string shown = run.dir.at("\\x1b[2Jfile");
    const std::string locked = run.dir.at("locked");
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    const std::string unmade = getuid() == 0 ? "/sys/oskavelle-test" : locked + "/made";
    ASSERT_NE(mkdir(unmade.c_str(), 0700), 0) << unmade << " can be made";
    const int refused = errno;
    ASSERT_NE(refused, ENOENT) << unmade;
    const std::pair<std::string, std::string> cases[] = {
        {file, shown + ": Not a directory"},
        {file + "/", shown + "/: Not a directory"},
        {file + "/below", shown + "/below: Not a directory"},
        {unmade + "/below", unmade + "/below: " + std::strerror(refused)},
    };
    for (const auto& [pref, said] : cases) {
        ProcessRun r = process_run(OSK_TESTGAME_PROGRAM,
                                   {"--pref", pref, "--headless", "--frames", "1", disk1},
                                   run.dir.path);
        EXPECT_EQ(r.status, 2) << said;
        EXPECT_EQ(r.err, "no preference directory: " + said + "\n");
        EXPECT_EQ(r.out, "") << said;
    }
    EXPECT_EQ(read_file(file), Bytes(10, 7));
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

// SDL's per-user folder always ends in a separator, so one of 1,023
// characters fills the 1,024-byte buffer with its NUL and is taken as it is
// (the save disk's path behind it is then too long, which the disks say).
TEST(Headless, PerUserFolderOfTheLongestLengthIsTaken)
{
    RunDir run;
    std::string disk1 = run.disk("disk1.adf", boot_disk(asm_headless_idle, asm_headless_idle_size));
    const std::string tail = "/Oskavelle/testgame/";
    std::string data = run.dir.at("d");
    while (data.size() + tail.size() < 1023) {
        data += '/';
        data.append(std::min<size_t>(100, 1023 - tail.size() - data.size()), 'x');
    }
    ASSERT_EQ(data.size() + tail.size(), 1023u);
    ProcessRun r = process_run(OSK_TESTGAME_PROGRAM, {"--headless", "--frames", "1", disk1},
                               run.dir.path, {{"XDG_DATA_HOME", data}, {"HOME", run.dir.path}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, data + tail + "save.adf: path too long\n");
}

TEST(Headless, UnwritableDumpIsReportedWithoutChangingTheExitCode)
{
    RunDir run;
    std::string disk1 = run.disk("disk1.adf", boot_disk(asm_headless_idle, asm_headless_idle_size));
    std::string dump = run.dir.at("no/such/folder/chip.bin");
    ProcessRun r = run.testgame({"--headless", "--frames", "2", "--dump", dump, disk1});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("cannot write " + dump + "\n"), std::string::npos) << r.err;
}

TEST(WindowStart, FailuresBeforeTheWindowEndTheRunWithTheirCodes)
{
    RunDir run;
    std::string disk1 = run.disk("disk1.adf", boot_disk(asm_headless_idle, asm_headless_idle_size));
    const std::vector<std::pair<std::string, std::string>> no_display = {
        {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEO_DRIVER", "x11"},
        {"SDL_AUDIO_DRIVER", "dummy"}};

    // No display to open a window on: SDL cannot start; the statistics
    // follow, as for every end after the settings were read.
    ProcessRun r = process_run(OSK_TESTGAME_PROGRAM, {"--pref", run.pref, disk1}, run.dir.path,
                               no_display);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("SDL_Init: ", 0), 0u) << r.err;
    EXPECT_EQ(lines_starting(r.out, "frames 0, ").size(), 1u) << r.out;

    // A settings.ini that cannot be read ends the run before SDL starts,
    // without statistics.
    std::filesystem::create_directories(run.pref + "/settings.ini");
    r = process_run(OSK_TESTGAME_PROGRAM, {"--pref", run.pref, disk1}, run.dir.path, no_display);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("cannot read " + run.pref + "/settings.ini: ", 0), 0u) << r.err;
    EXPECT_EQ(lines_starting(r.out, "frames ").size(), 0u) << r.out;
}

TEST(CommandLine, HelpTextNamesTheGameAndItsDisks)
{
    RunDir run;
    for (const char* flag : {"-h", "--help"}) {
        ProcessRun r = run.testgame({"--headless", flag, "--no-such-option"});
        EXPECT_EQ(r.status, 0) << flag;
        EXPECT_EQ(r.err, "") << flag;
        EXPECT_EQ(r.out.rfind("Test Game, Oskavelle\n\nusage: testgame [options] [image...]\n", 0), 0u)
            << r.out;
        EXPECT_NE(r.out.find("fills the disk it matches. This game reads:\n    Disk 1, Disk 2\n"
                             "  Save disk is not given: it is kept in <pref>save.adf.\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("opened from the menu\n  (F1), and"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("$XDG_DATA_HOME/Oskavelle/testgame/ where"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("$HOME/.local/share/Oskavelle/testgame/\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("  F1               menu (disks"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\nExit codes\n"), std::string::npos) << r.out;
    }
}

TEST(CommandLine, UsageErrorsTable)
{
    RunDir run;
    std::vector<std::string> seventeen;
    for (int i = 0; i < 17; i++)
        seventeen.push_back("image" + std::to_string(i) + ".adf");
    const std::vector<std::vector<std::string>> cases = {
        {"--headless", "--frames"}, // a value is missing
        {"--script"},
        {"--pref"},
        {"--dump"},
        {"--no-such-option"},
        {"--"},
        {"--HEADLESS"},
        {"--scale", "0"},
        {"--scale", "33"},
        {"--scale", "3x"},
        {"--scale", ""},
        {"--scale", "-3"},
        {"--scale", "+3"},
        {"--no-such-option", "--help"}, // in order: the error comes first
        seventeen,
    };
    for (const auto& args : cases) {
        ProcessRun r = process_run(OSK_TESTGAME_PROGRAM, args, run.dir.path);
        std::string shown = args.empty() ? "" : args[0] + (args.size() > 1 ? " " + args[1] : "");
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(r.err.rfind("usage: testgame [-h | --help] [--headless] [--frames N]", 0), 0u)
            << shown << ": " << r.err;
        EXPECT_NE(r.err.find("\nRun 'testgame --help' for what each argument does.\n"),
                  std::string::npos)
            << shown;
    }
}

TEST(CommandLine, ValuesAtTheirLimitsAreAccepted)
{
    RunDir run;
    // Accepted command lines get as far as the disks, which are missing or
    // unreadable here: exit 2 without the usage text.
    std::vector<std::string> sixteen = {"--headless"};
    for (int i = 0; i < 16; i++)
        sixteen.push_back("image" + std::to_string(i) + ".adf");
    const std::vector<std::vector<std::string>> cases = {
        {"--headless", "--scale", "32"},
        {"--headless", "--scale", "1"},
        {"--headless", "--frames", "--pref"}, // a value is taken whatever it is
        {"--headless", "-x"},                 // a single-dash word is an image path
        {"--headless", "-"},
        sixteen,
    };
    for (const auto& args : cases) {
        std::vector<std::string> full = {"--pref", run.pref};
        full.insert(full.end(), args.begin(), args.end());
        ProcessRun r = process_run(OSK_TESTGAME_PROGRAM, full, run.dir.path);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.err.find("usage:"), std::string::npos) << args.back() << ": " << r.err;
    }
    ProcessRun r = run.testgame({"--headless", "-x"});
    EXPECT_EQ(r.err, "cannot read " + run.dir.at("-x") + "\n");
}

} // namespace
