// The settings table and settings.ini: reading, the values taken from it,
// the user's choices and writing it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "sdl/settings.h"
#include "tests/host/host_support.h"
#include "tests/host/hostgame.h"
#include "tests/support/disk_files.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/process.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

static std::string text_of(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

static Bytes bytes_of(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Writes text as settings.ini in dir and loads it; the load's stderr output
// goes to *messages.
static std::string load_text(const TempDir& dir, const std::string& text,
                             std::string* messages = nullptr)
{
    std::string path = dir.at("settings.ini");
    write_file(path, bytes_of(text));
    CaptureStderr();
    EXPECT_EQ(sdl_settings_load(path.c_str()), 0);
    std::string out = GetCapturedStderr();
    if (messages)
        *messages = out;
    return path;
}

// The defaults that docs/runtime.md gives for settings.ini, by setting; a
// setting added without its documented default here does not compile.
struct SettingDefault {
    SdlSettingNo no;
    int value;
};
constexpr SettingDefault documented_defaults[] = {
    {SETTING_MOUSE_CAPTURE, 0}, {SETTING_SCALE, 1}, {SETTING_FULLSCREEN, 0},
    {SETTING_CRT, 0},           {SETTING_STEREO, 1},
};
static_assert(std::size(documented_defaults) == SETTING_COUNT);

// Runs first in its program: nothing has been loaded or applied yet.
TEST(SettingsValues, StartAtTheDefaults)
{
    for (const SettingDefault& d : documented_defaults)
        EXPECT_EQ(sdl_setting(d.no), d.value) << sdl_settings[d.no].id;
    EXPECT_EQ(sdl_scale_forced(), 0);
}

TEST(SettingsLoad, ReadsLinesAsTheFileGivesThem)
{
    TempDir dir;
    const std::string long_key(70, 'k');
    const std::string long_value(1100, 'v');
    load_text(dir,
              "# comment=1\n"
              "=starts with equals\n"
              "no equals sign\n"
              "\n"
              "\r\n"
              "a=b=c\n"
              "empty=\n"
              "x#y=hash inside\n"
              " spaced = both \n"
              "twice=first\r\n"
              "middle=1\n"
              "twice=last\n"
              + long_key + "=" + long_value + "\n"
              "last=no line end");
    EXPECT_EQ(sdl_settings_get("# comment"), nullptr);
    EXPECT_EQ(sdl_settings_get(""), nullptr);
    EXPECT_STREQ(sdl_settings_get("a"), "b=c");
    EXPECT_STREQ(sdl_settings_get("empty"), "");
    EXPECT_STREQ(sdl_settings_get("x#y"), "hash inside");
    EXPECT_STREQ(sdl_settings_get(" spaced "), " both ");
    EXPECT_EQ(sdl_settings_get("spaced"), nullptr);
    EXPECT_STREQ(sdl_settings_get("twice"), "last");
    EXPECT_STREQ(sdl_settings_get("last"), "no line end");
    // Keys are cut to 63 characters and values to 1,023; a long key finds
    // its cut form.
    EXPECT_EQ(std::string(sdl_settings_get(long_key.substr(0, 63).c_str())),
              long_value.substr(0, 1023));
    EXPECT_NE(sdl_settings_get(long_key.c_str()), nullptr);

    ASSERT_EQ(sdl_settings_save(), 0);
    EXPECT_EQ(text_of(read_file(dir.at("settings.ini"))),
              "a=b=c\n"
              "empty=\n"
              "x#y=hash inside\n"
              " spaced = both \n"
              "twice=last\n"
              "middle=1\n"
              + long_key.substr(0, 63) + "=" + long_value.substr(0, 1023) + "\n"
              "last=no line end\n");
}

TEST(SettingsLoad, CrLfLinesAreWrittenBackWithLf)
{
    TempDir dir;
    auto m = make_machine();
    std::string path = load_text(dir, "scale=integer\r\n");
    sdl_settings_apply(*m, 0);
    EXPECT_EQ(sdl_setting(SETTING_SCALE), 0);
    ASSERT_EQ(sdl_settings_save(), 0);
    EXPECT_EQ(text_of(read_file(path)), "scale=integer\n");
}

TEST(SettingsLoad, MissingFileGivesAnEmptyTableAndTheFirstSaveMakesIt)
{
    TempDir dir;
    load_text(dir, "old=1\n");
    std::string path = dir.at("new.ini");
    EXPECT_EQ(sdl_settings_load(path.c_str()), 0);
    EXPECT_EQ(sdl_settings_get("old"), nullptr);
    EXPECT_FALSE(file_exists(path));
    EXPECT_EQ(sdl_settings_set("crt", "1"), 1);
    ASSERT_EQ(sdl_settings_save(), 0);
    EXPECT_EQ(text_of(read_file(path)), "crt=1\n");
}

TEST(SettingsLoad, RefusesWhatCannotBeRead)
{
    TempDir dir;
    CaptureStderr();
    EXPECT_EQ(sdl_settings_load(dir.path.c_str()), -1);
    EXPECT_EQ(GetCapturedStderr(), "cannot read " + dir.path + ": Is a directory\n");

    // A path cut to fit would name another file, which a save would write.
    std::string long_path = dir.path + "/" + std::string(1300, 's');
    CaptureStderr();
    EXPECT_EQ(sdl_settings_load(long_path.c_str()), -1);
    EXPECT_EQ(GetCapturedStderr(), "cannot read " + long_path + ": File name too long\n");
    CaptureStderr();
    EXPECT_EQ(sdl_settings_save(), -1);
    EXPECT_EQ(GetCapturedStderr(), "cannot write \n");
}

TEST(SettingsSave, FailureLeavesTheTableAndSaysSo)
{
    TempDir dir;
    std::string path = dir.at("missing/settings.ini");
    ASSERT_EQ(sdl_settings_load(path.c_str()), 0);
    EXPECT_EQ(sdl_settings_set("crt", "1"), 1);
    CaptureStderr();
    EXPECT_EQ(sdl_settings_save(), -1);
    EXPECT_EQ(GetCapturedStderr(), "cannot write " + path + "\n");
    EXPECT_STREQ(sdl_settings_get("crt"), "1");

    // With a note sink, as the window sets one, the reason goes there too.
    recorded_lines().clear();
    sdl_settings_note(log_record);
    CaptureStderr();
    EXPECT_EQ(sdl_settings_save(), -1);
    GetCapturedStderr();
    // A pipe in the file's place is neither written to nor replaced.
    std::filesystem::create_directory(dir.at("missing"));
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    CaptureStderr();
    EXPECT_EQ(sdl_settings_save(), -1);
    GetCapturedStderr();
    EXPECT_TRUE(std::filesystem::is_fifo(path));
    std::filesystem::remove(path);
    EXPECT_EQ(sdl_settings_save(), 0);
    sdl_settings_note(nullptr);
    EXPECT_EQ(recorded_lines(),
              (std::vector<std::string>{"Settings not saved: No such file or directory",
                                        "Settings not saved: not a regular file"}));
}

// A settings.ini that is a symbolic link (to a file kept elsewhere, say)
// stays one: the save writes the file it points to, through a chain of
// links and a relative one as well.
TEST(SettingsSave, WritesThroughSymbolicLinks)
{
    TempDir dir;
    std::filesystem::create_directory(dir.at("kept"));
    std::string target = dir.at("kept/settings.ini");
    write_file(target, bytes_of("crt=0\n"));
    std::string link = dir.at("settings.ini");
    std::filesystem::create_symlink("kept/middle.ini", link);
    std::filesystem::create_symlink(target, dir.at("kept/middle.ini"));
    ASSERT_EQ(sdl_settings_load(link.c_str()), 0);
    EXPECT_STREQ(sdl_settings_get("crt"), "0");
    EXPECT_EQ(sdl_settings_set("crt", "1"), 1);
    ASSERT_EQ(sdl_settings_save(), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.at("kept/middle.ini")));
    EXPECT_EQ(text_of(read_file(target)), "crt=1\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.at("kept")),
                            std::filesystem::directory_iterator()),
              2)
        << "a file left beside the target";
}

// A settings.ini that its user made read-only is not replaced by a save,
// though the folder would take a new file: the save fails and says so, and
// the file stays the same file with its old lines.
TEST(SettingsSave, LeavesAFileItsUserMayNotWrite)
{
    TempDir dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    bool passed = run_unprivileged([&] {
        std::string path = load_text(dir, "crt=0\n");
        ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        struct stat before, after;
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        EXPECT_EQ(sdl_settings_set("crt", "1"), 1);
        CaptureStderr();
        EXPECT_EQ(sdl_settings_save(), -1);
        EXPECT_EQ(GetCapturedStderr(), "cannot write " + path + "\n");
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(text_of(read_file(path)), "crt=0\n");
        EXPECT_STREQ(sdl_settings_get("crt"), "1");
    });
    EXPECT_TRUE(passed) << "the unprivileged checks (above)";
}

TEST(SettingsSet, ReportsChangesAndKeepsAtMost64Keys)
{
    TempDir dir;
    load_text(dir, "");
    EXPECT_EQ(sdl_settings_set("k0", "a"), 1);
    EXPECT_EQ(sdl_settings_set("k0", "a"), 0);
    EXPECT_EQ(sdl_settings_set("k0", "b"), 1);
    for (int i = 1; i < SETTINGS_MAX; i++)
        EXPECT_EQ(sdl_settings_set(std::string("k").append(std::to_string(i)).c_str(), "v"), 1);
    CaptureStderr();
    EXPECT_EQ(sdl_settings_set("k64", "v"), 0);
    EXPECT_EQ(GetCapturedStderr(), "settings.ini: more than 64 keys\n");
    EXPECT_EQ(sdl_settings_get("k64"), nullptr);
    EXPECT_EQ(sdl_settings_set("k63", "changed"), 1);
    EXPECT_STREQ(sdl_settings_get("k63"), "changed");
}

TEST(SettingsApply, TakesValidTextsAndIgnoresTheRest)
{
    struct Case {
        const char* file;    // settings.ini
        int no;              // host setting
        int value;           // after apply
        const char* message; // on stderr
    };
    const Case cases[] = {
        {"scale=integer\n", SETTING_SCALE, 0, ""},
        {"scale=Integer\n", SETTING_SCALE, 1, "settings.ini: ignoring scale=Integer\n"},
        {"crt=yes\n", SETTING_CRT, 0, "settings.ini: ignoring crt=yes\n"},
        {"crt=1\n", SETTING_CRT, 1, ""},
        {"crt = 1\n", SETTING_CRT, 0, ""},
        {"crt=\n", SETTING_CRT, 0, "settings.ini: ignoring crt=\n"},
        // Bytes a terminal would act on are shown, not sent.
        {"crt=\x1b[2J\xff\n", SETTING_CRT, 0, "settings.ini: ignoring crt=\\x1b[2J\\xff\n"},
        {"stereo=original\n", SETTING_STEREO, 0, ""},
        {"mouse_capture=1\nfullscreen=1\n", SETTING_FULLSCREEN, 1, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto m = make_machine();
        std::string path = load_text(dir, c.file);
        CaptureStderr();
        sdl_settings_apply(*m, 0);
        EXPECT_EQ(GetCapturedStderr(), c.message) << c.file;
        EXPECT_EQ(sdl_setting(c.no), c.value) << c.file;
        // An ignored text stays in the file.
        ASSERT_EQ(sdl_settings_save(), 0);
        EXPECT_EQ(text_of(read_file(path)), c.file);
    }
}

TEST(SettingsApply, SetsHackValuesOnlyWhenAsked)
{
    TempDir dir;
    auto m = make_machine();
    load_text(dir, "hack.turbo=1\nhack.speed=fast\n");
    sdl_settings_apply(*m, 0);
    EXPECT_EQ(sdl_hack_value(*m, 0), 0u);
    EXPECT_EQ(sdl_hack_value(*m, 1), 0u);
    sdl_settings_apply(*m, 1);
    EXPECT_EQ(sdl_hack_value(*m, 0), 1u);
    EXPECT_EQ(sdl_hack_value(*m, 1), 2u);
    EXPECT_EQ(sdl_hack_value(*m, 2), 0u);
    EXPECT_EQ(sdl_hack_value(*m, -1), 0u);

    load_text(dir, "hack.speed=warp\n");
    CaptureStderr();
    sdl_settings_apply(*m, 1);
    EXPECT_EQ(GetCapturedStderr(), "settings.ini: ignoring hack.speed=warp\n");
    EXPECT_EQ(sdl_hack_value(*m, 0), 0u);
    EXPECT_EQ(sdl_hack_value(*m, 1), 1u);
}

TEST(SettingsChoose, StoresTheTextAndSavesOnlyOnAChange)
{
    TempDir dir;
    auto m = make_machine();
    std::string path = load_text(dir, "");
    sdl_settings_apply(*m, 1);
    sdl_settings_choose(*m, 0, SETTING_CRT, 1);
    sdl_settings_choose(*m, 1, 1, 2);
    sdl_settings_choose(*m, 0, SETTING_STEREO, 0);
    EXPECT_EQ(sdl_setting(SETTING_CRT), 1);
    EXPECT_EQ(sdl_setting(SETTING_STEREO), 0);
    EXPECT_EQ(sdl_hack_value(*m, 1), 2u);
    EXPECT_EQ(text_of(read_file(path)), "crt=1\nhack.speed=fast\nstereo=original\n");

    // A choice that changes nothing leaves the file as it is.
    write_file(path, bytes_of("untouched\n"));
    sdl_settings_choose(*m, 0, SETTING_CRT, 1);
    sdl_settings_choose(*m, 1, 1, 2);
    EXPECT_EQ(text_of(read_file(path)), "untouched\n");
}

TEST(SettingsChoose, RefusesWhatIsOutOfRange)
{
    TempDir dir;
    auto m = make_machine();
    std::string path = load_text(dir, "");
    sdl_settings_apply(*m, 1);
    struct Case {
        int is_hack, no, value;
    };
    const Case cases[] = {
        {0, -1, 0}, {0, SETTING_COUNT, 0}, {0, SETTING_CRT, -1}, {0, SETTING_CRT, 2},
        {0, SETTING_SCALE, 2}, {1, 2, 0}, {1, -1, 0}, {1, 0, 2}, {1, 1, 3}, {1, 1, -1},
    };
    for (const Case& c : cases) {
        sdl_settings_choose(*m, c.is_hack, c.no, c.value);
        EXPECT_TRUE(read_file(path).empty()) << c.is_hack << " " << c.no << " " << c.value;
    }
    for (const SettingDefault& d : documented_defaults)
        EXPECT_EQ(sdl_setting(d.no), d.value) << sdl_settings[d.no].id;
    EXPECT_EQ(sdl_hack_value(*m, 0), 0u);
    EXPECT_EQ(sdl_hack_value(*m, 1), 1u);
}

TEST(SettingsChoose, EndsTheCommandLineOverrides)
{
    TempDir dir;
    auto m = make_machine();
    std::string path = load_text(dir, "crt=1\n");
    sdl_settings_apply(*m, 0);
    sdl_scale_force(2);
    sdl_setting_override(SETTING_CRT, 0);
    EXPECT_EQ(sdl_setting(SETTING_CRT), 0);
    EXPECT_STREQ(sdl_settings_get("crt"), "1");

    // The stored text is already "1": the value comes back, the file stays.
    sdl_settings_choose(*m, 0, SETTING_CRT, 1);
    EXPECT_EQ(sdl_setting(SETTING_CRT), 1);
    EXPECT_EQ(text_of(read_file(path)), "crt=1\n");

    sdl_settings_choose(*m, 0, SETTING_FULLSCREEN, 1);
    EXPECT_EQ(sdl_scale_forced(), 2);
    sdl_settings_choose(*m, 0, SETTING_SCALE, 1);
    EXPECT_EQ(sdl_scale_forced(), 0);
    EXPECT_EQ(sdl_setting(SETTING_SCALE), 1);
}
