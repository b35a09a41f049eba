// The write that replaces a file whole: what other users may have left
// beside the file stays untouched, and the file keeps its mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "sdl/files.h"
#include "tests/support/files.h"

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
