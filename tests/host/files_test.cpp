// The write that replaces a file whole: what other users may have left
// beside the file stays untouched, the file keeps its mode and owner, and a
// file that its user may not write is refused as a direct write would be.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sdl/files.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

void put(const std::string& path, const std::string& text)
{
    write_file(path, std::span((const uint8_t*)text.data(), text.size()));
}

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t mode_of(const std::string& path)
{
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

struct stat stat_of(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
}

int write_text(const std::string& path, const std::string& text)
{
    return sdl_file_write(path.c_str(), text.data(), text.size());
}

} // namespace

// Whatever waits at the name a fixed temporary file would take (a link to a
// file of someone else's, an earlier run's leftover, a folder) is left as it
// was; the new bytes reach only the file, and nothing else stays behind.
TEST(FileWrite, LeavesWhatLiesBesideTheFileAlone)
{
    enum Planted { LINK, LEFTOVER, FOLDER };
    for (Planted planted : {LINK, LEFTOVER, FOLDER}) {
        TempDir dir;
        std::string path = dir.at("save.adf");
        std::string victim = dir.at("victim");
        put(victim, "victim's");
        put(path, "old");
        std::string tmp = path + ".tmp";
        if (planted == LINK)
            std::filesystem::create_symlink(victim, tmp);
        else if (planted == LEFTOVER)
            put(tmp, "leftover");
        else
            std::filesystem::create_directory(tmp);
        ASSERT_EQ(write_text(path, "new"), 0) << planted;
        EXPECT_EQ(read_text(path), "new") << planted;
        EXPECT_FALSE(std::filesystem::is_symlink(path)) << planted;
        EXPECT_EQ(read_text(victim), "victim's") << planted;
        if (planted == LINK) {
            EXPECT_TRUE(std::filesystem::is_symlink(tmp));
        } else if (planted == LEFTOVER) {
            EXPECT_EQ(read_text(tmp), "leftover");
        }
        EXPECT_EQ(names_in(dir.path),
                  (std::vector<std::string>{"save.adf", "save.adf.tmp", "victim"}))
            << planted;
    }
}

// A file that only its owner may read stays so; a new file takes the mode
// that the umask gives new files.
TEST(FileWrite, KeepsTheModeOfTheFileItReplaces)
{
    TempDir dir;
    for (mode_t mode : {0600, 0640, 0604, 0755}) {
        std::string path = dir.at("kept");
        put(path, "old");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_EQ(write_text(path, "new"), 0);
        EXPECT_EQ(mode_of(path), mode) << std::oct << mode;
        EXPECT_EQ(read_text(path), "new");
    }
    mode_t mask = umask(027);
    std::string fresh = dir.at("fresh");
    EXPECT_EQ(write_text(fresh, "new"), 0);
    umask(mask);
    EXPECT_EQ(mode_of(fresh), 0640u);

    // Through a link, the mode of the file it points to.
    std::string target = dir.at("target");
    put(target, "old");
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    std::filesystem::create_symlink("target", dir.at("link"));
    ASSERT_EQ(write_text(dir.at("link"), "new"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.at("link")));
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_EQ(read_text(target), "new");
}

// A file that its user has made read-only, itself or behind a link, is
// refused with the reason a direct write gets, although the folder would
// let a new file take its name: the same file stays, byte for byte, and
// nothing is left beside it.
TEST(FileWrite, RefusesAFileItsUserMayNotWrite)
{
    TempDir dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    bool passed = run_unprivileged([&] {
        struct Case {
            const char* name; // given to the write
            mode_t mode;      // of the file behind it
            bool linked;      // the name is a link to "kept", the file
        };
        for (Case c : {Case{"save.adf", 0444, false}, Case{"settings.ini", 0400, false},
                       Case{"state.sav", 0444, true}}) {
            std::string path = dir.at(c.name), file = c.linked ? dir.at("kept") : path;
            if (c.linked)
                std::filesystem::create_symlink("kept", path);
            put(file, "kept");
            ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
            std::vector<std::string> names = names_in(dir.path);
            struct stat before = stat_of(file);
            errno = 0;
            EXPECT_EQ(write_text(path, "new"), -1) << c.name;
            EXPECT_STREQ(std::strerror(errno), "Permission denied") << c.name;
            EXPECT_EQ(stat_of(file).st_ino, before.st_ino) << c.name;
            EXPECT_EQ(read_text(file), "kept") << c.name;
            EXPECT_EQ(mode_of(file), c.mode) << c.name;
            EXPECT_EQ(names_in(dir.path), names) << c.name;
            if (c.linked) {
                EXPECT_TRUE(std::filesystem::is_symlink(path));
            }
        }
    });
    EXPECT_TRUE(passed) << "the unprivileged checks (above)";
}

// A file that this user may write, though its mode says read-only (root
// passes by that), is replaced whole by a new file: whoever holds the old
// one open still reads the old bytes. It keeps its mode, and its owner and
// group where this user may give them.
TEST(FileWrite, ReplacesAWritableFileWholeAndKeepsItsOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may write a read-only file and give files away";
    TempDir dir;
    std::string path = dir.at("save.adf");
    put(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chown(path.c_str(), UNPRIVILEGED_USER, UNPRIVILEGED_USER), 0);
    struct stat before = stat_of(path);
    int held = open(path.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(write_text(path, "new"), 0) << std::strerror(errno);
    EXPECT_EQ(read_text(path), "new");
    char old[4] = {};
    EXPECT_EQ(pread(held, old, 3, 0), 3);
    close(held);
    EXPECT_STREQ(old, "old");
    struct stat after = stat_of(path);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0444u);
    EXPECT_EQ(after.st_uid, UNPRIVILEGED_USER);
    EXPECT_EQ(after.st_gid, (gid_t)UNPRIVILEGED_USER);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"save.adf"});
}
