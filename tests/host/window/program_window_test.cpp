// oskavelle-testgame as the user starts it, in a window on the test's X
// server: it boots a Disk 1 built here, plays into SDL's dummy audio
// driver, takes F12 screenshots and F5 and F9 states pressed through the
// server, and ends with exit code 0 when the window is closed. A Disk 1
// whose bootblock puts up a known picture shows it on the X screen and in
// the F12 screenshot. A Disk 1 whose bootblock fails ends the run with its
// fatal line in a box over the window, until the box is closed. SIGHUP,
// SIGINT and SIGTERM end the run as closing the window does.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "asm/headless_fail.h"
#include "asm/headless_idle.h"
#include "asm/headless_write_loop.h"
#include "tests/host/png_read.h"
#include "tests/host/window/x_tools.h"
#include "tests/support/disk_files.h"
#include "tests/support/display_picture.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/x_close.h"
#include "tests/support/xvfb.h"

namespace {

RunningProcess program_start(const TempDir& dir, const std::string& pref, const std::string& disk1)
{
    return process_start(OSK_TESTGAME_PROGRAM, {"--pref", pref, disk1}, dir.path,
                         {{"SDL_AUDIO_DRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
}

// The test game's view: lowres positions 120-439 of lines 42-297.
constexpr int VIEW_POS = 120;
constexpr int VIEW_LINE = 42;
constexpr int VIEW_W = 320;
constexpr int VIEW_H = 256;

// Pixels of the screen that differ from the test picture, drawn three
// window pixels to a lowres position and a line from the window's corner;
// the first of them in first.
int wrong_on_screen(const XPicture& screen, int left, int top, std::string* first)
{
    int wrong = 0;
    for (int y = 0; y < 3 * VIEW_H; y++)
        for (int x = 0; x < 3 * VIEW_W; x++) {
            uint32_t want = picture_test(VIEW_LINE + y / 3, VIEW_POS + x / 3);
            uint32_t got = screen.at(left + x, top + y);
            if (got != want && wrong++ == 0) {
                char text[128];
                std::snprintf(text, sizeof text, "window pixel %d,%d: 0x%06X, expected 0x%06X", x, y,
                              got, want);
                *first = text;
            }
        }
    return wrong;
}

} // namespace

TEST(ProgramWindow, BootsShowsTakesShotsAndStatesAndQuitsWhenClosed)
{
    XVFB_REQUIRE();
    X_TOOLS_REQUIRE();
    TempDir dir;
    std::string disk1 = dir.at("disk1.adf");
    write_file(disk1, boot_disk(asm_headless_idle, asm_headless_idle_size));
    std::string pref = dir.at("pref");
    RunningProcess program = program_start(dir, pref, disk1);
    uint32_t window = x_wait_window("Test Game");
    ASSERT_NE(window, 0u) << process_finish(program, 5).err;
    ASSERT_TRUE(process_printed(program, "Unknown dump of Disk 1: running anyway"));

    // The idle bootblock leaves the frame black: the whole window is, once
    // the first frames have been presented.
    XPicture picture;
    long black = -1;
    for (int i = 0; i < 100 && black != (long)picture.pixels.size(); i++) {
        if (i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        picture = x_picture(window);
        ASSERT_EQ(picture.error, "");
        black = std::count(picture.pixels.begin(), picture.pixels.end(), 0u);
    }
    EXPECT_EQ(picture.width, 960);
    EXPECT_EQ(picture.height, 768);
    EXPECT_EQ(black, (long)picture.pixels.size());

    EXPECT_EQ(x_key(window, "F12"), "");
    EXPECT_TRUE(process_printed(program, "shot " + pref + "/shots/frame-"));
    EXPECT_EQ(x_key(window, "F5"), "");
    EXPECT_TRUE(process_printed(program, "state saved to " + pref + "/state.sav (frame "));
    EXPECT_EQ(x_key(window, "F9"), "");
    EXPECT_TRUE(process_printed(program, "state loaded from " + pref + "/state.sav (frame "));

    ASSERT_EQ(x_close_window(window), "");
    ProcessRun run = process_finish(program, 60);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nframes "), std::string::npos) << run.out;
    EXPECT_TRUE(file_exists(pref + "/state.sav"));
    Bytes settings = read_file(pref + "/settings.ini");
    EXPECT_EQ(std::string(settings.begin(), settings.end()), "disk.disk1=" + disk1 + "\n");
}

TEST(ProgramWindow, ShowsThePictureDisksPictureOnTheScreenAndInItsShot)
{
    XVFB_REQUIRE();
    X_TOOLS_REQUIRE();
    TempDir dir;
    std::string disk1 = dir.at("disk1.adf");
    write_file(disk1, picture_test_disk());
    // The welcome box stays closed; the banner and notes fade by themselves.
    std::string pref = dir.at("pref");
    std::filesystem::create_directories(pref);
    const std::string ini = "welcome=0\n";
    write_file(pref + "/settings.ini", std::span<const uint8_t>((const uint8_t*)ini.data(), ini.size()));
    RunningProcess program = program_start(dir, pref, disk1);
    uint32_t window = x_wait_window("Test Game");
    ASSERT_NE(window, 0u) << process_finish(program, 5).err;
    int left = 0;
    int top = 0;
    ASSERT_EQ(x_window_origin(window, &left, &top), "");

    // The screen as the server shows it, until the bootblock's picture is
    // up: the whole window holds it, three times over.
    int wrong = -1;
    std::string first;
    for (int i = 0; i < 300 && wrong != 0; i++) {
        XPicture screen = x_screen();
        ASSERT_EQ(screen.error, "");
        ASSERT_TRUE(left >= 0 && top >= 0 && left + 3 * VIEW_W <= screen.width &&
                    top + 3 * VIEW_H <= screen.height)
            << "the window at " << left << "," << top << " leaves the " << screen.width << "x"
            << screen.height << " screen";
        wrong = wrong_on_screen(screen, left, top, &first);
        if (wrong)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(wrong, 0) << "first at " << first;

    // F12 writes the view of the last frame, one pixel a lowres position.
    EXPECT_EQ(x_key(window, "F12"), "");
    std::string said = "shot " + pref + "/shots/";
    ASSERT_TRUE(process_printed(program, said) && process_printed(program, " colours)\n")) << process_output(program);
    std::string out = process_output(program);
    size_t at = out.find(said) + 5;
    std::string path = out.substr(at, out.find(" (frame ", at) - at);
    Decoded png = png_decode(path);
    ASSERT_EQ(png.error, "") << path;
    ASSERT_EQ(png.width, (uint32_t)VIEW_W);
    ASSERT_EQ(png.height, (uint32_t)VIEW_H);
    int wrong_shot = 0;
    for (int y = 0; y < VIEW_H; y++)
        for (int x = 0; x < VIEW_W; x++)
            wrong_shot += png.at(x, y) != picture_test(VIEW_LINE + y, VIEW_POS + x);
    EXPECT_EQ(wrong_shot, 0) << path;

    ASSERT_EQ(x_close_window(window), "");
    ProcessRun run = process_finish(program, 60);
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(ProgramWindow, FatalEndWaitsInABoxOverTheWindowUntilOkIsPressed)
{
    XVFB_REQUIRE();
    X_TOOLS_REQUIRE();
    TempDir dir;
    std::string disk1 = dir.at("disk1.adf");
    write_file(disk1, boot_disk(asm_headless_fail, asm_headless_fail_size));
    RunningProcess program = program_start(dir, dir.at("pref"), disk1);
    uint32_t window = x_wait_window("Test Game");
    ASSERT_NE(window, 0u) << process_finish(program, 5).err;
    uint32_t box = x_wait_window_besides("Test Game", window);
    ASSERT_NE(box, 0u) << "no box over the window";
    EXPECT_EQ(x_find_window("Test Game"), window) << "the window closed before the box";
    EXPECT_EQ(x_key(box, "Return"), "");
    ProcessRun run = process_finish(program, 60);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.rfind("fatal: bootblock returned d0 = 0x00000001\n", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("fatal: ", 1), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("\nframes 1, "), std::string::npos) << run.out;
}

// The processes the run has started: those whose parent it is.
std::vector<pid_t> children_of(pid_t parent)
{
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "PID (COMMAND) STATE PPID ...": the command may hold spaces and
        // parentheses, so the fields after its last one are read.
        std::string stat = read_text(entry.path() / "stat");
        size_t end = stat.rfind(')');
        int ppid = 0;
        if (end != std::string::npos && std::sscanf(stat.c_str() + end + 1, " %*c %d", &ppid) == 1 &&
            ppid == parent)
            children.push_back((pid_t)std::stol(name));
    }
    return children;
}

// A line of /proc/PID/status such as "SigCgt:", read as a hexadecimal mask.
uint64_t status_mask(pid_t pid, const std::string& field)
{
    std::string status = read_text("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("\n" + field);
    return at == std::string::npos ? ~0ull : std::strtoull(status.c_str() + at + 1 + field.size(), nullptr, 16);
}

// Where the process's descriptors lead.
std::vector<std::string> descriptor_targets(pid_t pid)
{
    std::vector<std::string> targets;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        targets.push_back(std::filesystem::read_symlink(entry.path(), error).string());
    return targets;
}

// The box of a fatal end is drawn by a process of its own (a copy of the
// run where no dialog program is found). It holds nothing of the run's: not
// the preference folder, which the next run then finds free, and not its
// signal handlers, so that a signal to them both (as to the run's process
// group) ends the box and then the run, as its OK would.
TEST(ProgramWindow, TheBoxsOwnProcessHoldsNoFolderAndEndsOnASignal)
{
    XVFB_REQUIRE();
    X_TOOLS_REQUIRE();
    TempDir dir;
    std::string disk1 = dir.at("disk1.adf");
    write_file(disk1, boot_disk(asm_headless_fail, asm_headless_fail_size));
    std::string pref = dir.at("pref");
    RunningProcess program = program_start(dir, pref, disk1);
    uint32_t window = x_wait_window("Test Game");
    ASSERT_NE(window, 0u) << process_finish(program, 5).err;
    // Every way on ends at process_finish below, so that no run or box is
    // left to the tests after this one.
    EXPECT_NE(x_wait_window_besides("Test Game", window), 0u) << "no box over the window";
    std::vector<pid_t> boxes = children_of(program.pid);
    EXPECT_FALSE(boxes.empty()) << "the box has no process of its own";

    const uint64_t taken = 1ull << (SIGINT - 1) | 1ull << (SIGTERM - 1) | 1ull << (SIGHUP - 1) |
                           1ull << (SIGPIPE - 1);
    // What the run was started with: the test's own ignored signals.
    const uint64_t ignored = status_mask(getpid(), "SigIgn:") & taken;
    const std::string folder = std::filesystem::canonical(pref).string();
    for (pid_t box : boxes) {
        EXPECT_EQ(status_mask(box, "SigCgt:") & taken, 0u) << "signals caught in " << box;
        EXPECT_EQ(status_mask(box, "SigIgn:") & taken, ignored) << "signals ignored in " << box;
        for (const std::string& target : descriptor_targets(box))
            EXPECT_NE(target, folder) << "the preference folder is open in " << box;
    }
    // A box that came late is signalled too.
    for (pid_t late : children_of(program.pid))
        if (std::find(boxes.begin(), boxes.end(), late) == boxes.end())
            boxes.push_back(late);
    for (pid_t box : boxes)
        kill(box, SIGTERM);
    kill(program.pid, SIGTERM);
    ProcessRun run = process_finish(program, 20);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.find("(killed after"), std::string::npos) << run.err;
    EXPECT_EQ(x_find_window("Test Game"), 0u) << "a window or the box stayed";
    // A box that outlived the test would keep its X server busy.
    for (pid_t box : boxes)
        if (kill(box, 0) == 0) {
            ADD_FAILURE() << "the box's process " << box << " outlived the run";
            kill(box, SIGKILL);
        }

    ProcessRun next = process_run(OSK_TESTGAME_PROGRAM, {"--pref", pref, "--headless", "--frames", "1", disk1},
                                  dir.path);
    EXPECT_EQ(next.err.find("in use by another run"), std::string::npos) << next.err;
}

// The run ends on each signal as on a closed window, between frames: with
// the save disk written whole and nothing left beside it.
TEST(ProgramWindow, SignalsEndTheRunAsClosingTheWindowDoes)
{
    XVFB_REQUIRE();
    X_TOOLS_REQUIRE();
    for (int number : {SIGHUP, SIGINT, SIGTERM}) {
        TempDir dir;
        std::string disk1 = dir.at("disk1.adf");
        write_file(disk1, boot_disk(asm_headless_write_loop, asm_headless_write_loop_size));
        std::string pref = dir.at("pref");
        RunningProcess program = program_start(dir, pref, disk1);
        uint32_t window = x_wait_window("Test Game");
        ASSERT_NE(window, 0u) << process_finish(program, 5).err;
        // The bootblock writes the save disk in every frame.
        for (int i = 0; i < 1500 && !file_exists(pref + "/save.adf"); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(file_exists(pref + "/save.adf")) << strsignal(number);
        ASSERT_GT(program.pid, 0);
        ASSERT_EQ(kill(program.pid, number), 0);
        ProcessRun run = process_finish(program, 60);
        EXPECT_EQ(run.status, 0) << strsignal(number) << ": " << run.err;
        EXPECT_NE(run.out.find("\nframes "), std::string::npos) << run.out;
        Bytes save = read_file(pref + "/save.adf");
        EXPECT_EQ(save.size(), 901120u) << strsignal(number);
        std::vector<std::string> names = names_in(pref);
        names.erase(std::remove(names.begin(), names.end(), "settings.ini"), names.end());
        EXPECT_EQ(names, std::vector<std::string>{"save.adf"}) << strsignal(number);
    }
}
