// One script run by the test game twice, headless and in a window under the
// test's own X server: the emulated machine must not notice the window, so
// the two runs end alike and take the same screenshots, byte for byte. A
// fatal end of a window run that a script drives waits for nobody, and a
// run started with --no-sprites draws its sprites only once the script
// shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "asm/display_picture.h"
#include "asm/headless_fail.h"
#include "tests/host/png_read.h"
#include "tests/support/disk_files.h"
#include "tests/support/display_picture.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"

namespace {

// Every screenshot of a run's folder by its file name.
std::map<std::string, Bytes> shots_in(const std::string& folder)
{
    std::map<std::string, Bytes> shots;
    if (!std::filesystem::is_directory(folder))
        return shots;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        shots[entry.path().filename().string()] = read_file(entry.path());
    return shots;
}

// The lines of a run's standard output that tell what the script did, with
// the run's own folder taken out.
std::vector<std::string> script_lines(const std::string& out, const std::string& pref)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        std::string line = out.substr(start, end - start);
        for (size_t at; (at = line.find(pref)) != std::string::npos;)
            line.replace(at, pref.size(), "<pref>");
        if (line.rfind("shot ", 0) == 0 || line.rfind("state ", 0) == 0 ||
            line.rfind("frames ", 0) == 0)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

TEST(ScriptWindow, WindowedRunTakesTheHeadlessRunsShots)
{
    XVFB_REQUIRE();
    TempDir dir;
    std::string disk1 = dir.at("disk1.adf");
    write_file(disk1, boot_disk(asm_display_picture, asm_display_picture_size));
    const std::string text = "key space\n"
                             "until colours 9 100\n"
                             "shot picture\n"
                             "click 40 20\n"
                             "mouse 3 -2\n"
                             "joy up+fire2\n"
                             "fire\n"
                             "state save\n"
                             "sprites off\n"
                             "until colours 6 10\n"
                             "shot bare\n"
                             "wait 5\n"
                             "state load\n"
                             "shot again\n"
                             "sprites on\n"
                             "wait 2\n"
                             "shot last\n";
    std::string script = dir.at("run.txt");
    write_file(script, Bytes(text.begin(), text.end()));

    struct Side {
        const char* name;
        std::vector<std::string> flags;
        std::string pref;
        ProcessRun run;
    };
    Side sides[2] = {{"headless", {"--headless"}, dir.at("headless"), {}},
                     {"window", {}, dir.at("window"), {}}};
    for (Side& side : sides) {
        std::vector<std::string> args = {"--pref", side.pref, "--script", script};
        args.insert(args.end(), side.flags.begin(), side.flags.end());
        args.push_back(disk1);
        side.run = process_run(OSK_TESTGAME_PROGRAM, args, dir.path,
                               {{"SDL_AUDIO_DRIVER", "dummy"}});
        ASSERT_EQ(side.run.status, 0) << side.name << ": " << side.run.err;
    }
    std::vector<std::string> headless = script_lines(sides[0].run.out, sides[0].pref);
    EXPECT_EQ(headless.size(), 7u) << sides[0].run.out;
    EXPECT_EQ(script_lines(sides[1].run.out, sides[1].pref), headless) << sides[1].run.out;

    std::map<std::string, Bytes> shots = shots_in(sides[0].pref + "/shots");
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(shots["picture.png"], shots["again.png"]);
    EXPECT_NE(shots["picture.png"], shots["bare.png"]);
    EXPECT_TRUE(shots_in(sides[1].pref + "/shots") == shots);
}

// --no-sprites starts the run with the sprites hidden, which the script
// can show again: the first shot is the test picture without its sprite,
// the second the whole test picture.
TEST(ScriptWindow, NoSpritesStartsWithTheSpritesHidden)
{
    XVFB_REQUIRE();
    TempDir dir;
    std::string disk1 = dir.at("disk1.adf");
    write_file(disk1, picture_test_disk());
    std::string script = dir.at("run.txt");
    const std::string text = "wait " + std::to_string(PICTURE_FRAMES) +
                             "\nshot hidden\nsprites on\nwait 2\nshot shown\n";
    write_file(script, Bytes(text.begin(), text.end()));
    std::string pref = dir.at("pref");
    ProcessRun run = process_run(OSK_TESTGAME_PROGRAM,
                                 {"--pref", pref, "--script", script, "--no-sprites", disk1},
                                 dir.path, {{"SDL_AUDIO_DRIVER", "dummy"}});
    ASSERT_EQ(run.status, 0) << run.err;
    Decoded hidden = png_decode(pref + "/shots/hidden.png");
    Decoded shown = png_decode(pref + "/shots/shown.png");
    ASSERT_EQ(hidden.error + shown.error, "");
    ASSERT_EQ(hidden.width, 320u);
    ASSERT_EQ(hidden.height, 256u);
    ASSERT_EQ(shown.width, 320u);
    ASSERT_EQ(shown.height, 256u);
    // The sprite's colours, which nothing else of the picture has.
    const uint32_t sprite[3] = {picture_rgb(0x00F), picture_rgb(0xF0F), picture_rgb(0xFFF)};
    int sprite_pixels = 0, wrong_hidden = 0, wrong_shown = 0;
    for (uint32_t y = 0; y < 256; y++)
        for (uint32_t x = 0; x < 320; x++) {
            // The test game's view: lowres positions 120-439 of lines 42-297.
            uint32_t want = picture_test(42 + (int)y, 120 + (int)x);
            bool of_sprite = std::count(sprite, sprite + 3, want) > 0;
            sprite_pixels += of_sprite;
            wrong_shown += shown.at(x, y) != want;
            if (of_sprite)
                wrong_hidden += std::count(sprite, sprite + 3, hidden.at(x, y)) > 0;
            else
                wrong_hidden += hidden.at(x, y) != want;
        }
    EXPECT_GT(sprite_pixels, 0);
    EXPECT_EQ(wrong_hidden, 0);
    EXPECT_EQ(wrong_shown, 0);
}

// Nobody watches a script's window: a box would wait for an OK that never
// comes, so the run ends at once with the fatal code.
TEST(ScriptWindow, FatalEndClosesTheWindowWithoutWaiting)
{
    XVFB_REQUIRE();
    TempDir dir;
    std::string disk1 = dir.at("disk1.adf");
    write_file(disk1, boot_disk(asm_headless_fail, asm_headless_fail_size));
    std::string script = dir.at("wait.txt");
    const std::string text = "wait 100\n";
    write_file(script, Bytes(text.begin(), text.end()));
    RunningProcess program =
        process_start(OSK_TESTGAME_PROGRAM, {"--pref", dir.at("pref"), "--script", script, disk1},
                      dir.path, {{"SDL_AUDIO_DRIVER", "dummy"}});
    ProcessRun run = process_finish(program, 120);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.rfind("fatal: bootblock returned d0 = 0x00000001\n", 0), 0u) << run.err;
}

} // namespace
