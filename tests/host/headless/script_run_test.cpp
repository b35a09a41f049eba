// Headless runs of the test game driven by scripts, as a user starts them:
// the exit code and the words of every way a script ends, and the
// screenshots and states that a script takes, on a disk whose bootblock
// shows a known picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "asm/display_picture.h"
#include "tests/support/disk_files.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

// A temporary folder with the picture disk, a preference folder and the
// script of a run.
struct ScriptDir {
    TempDir dir;
    std::string pref = dir.at("pref");
    std::string disk1 = dir.at("disk1.adf");
    std::string script = dir.at("run.txt");

    ScriptDir()
    {
        write_file(disk1, boot_disk(asm_display_picture, asm_display_picture_size));
    }

    ProcessRun run(const std::string& text, std::vector<std::string> args = {})
    {
        write_file(script, Bytes(text.begin(), text.end()));
        std::vector<std::string> all = {"--pref", pref, "--headless", "--script", script};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back(disk1);
        return process_run(OSK_TESTGAME_PROGRAM, all, dir.path);
    }
};

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(ScriptRun, KeysAWaitForThePictureShotsAndAStateEndWithCode0)
{
    ScriptDir d;
    ProcessRun r = d.run("# the test picture\r\n"
                         "key space\r\n"
                         "key return\r\n"
                         "until colours 9 100\r\n"
                         "shot picture\r\n"
                         "state save\r\n"
                         "wait 3\r\n"
                         "sprites off\r\n"
                         "wait 2\r\n"
                         "shot bare\r\n"
                         "state load\r\n"
                         "shot again\r\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string shots = d.pref + "/shots/";
    unsigned frame = 0;
    size_t at = r.out.find("shot " + shots + "picture.png (frame ");
    ASSERT_NE(at, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at, "shot %*s (frame %u,", &frame), 1);
    std::string when = " (frame " + std::to_string(frame) + ")\n";
    EXPECT_TRUE(has(r.out, shots + "picture.png (frame " + std::to_string(frame) + ", 9 colours)\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "state saved to " + d.pref + "/state.sav" + when)) << r.out;
    EXPECT_TRUE(has(r.out, shots + "bare.png (frame " + std::to_string(frame + 5) + ", 6 colours)\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "state loaded from " + d.pref + "/state.sav" + when)) << r.out;
    EXPECT_TRUE(has(r.out, shots + "again.png (frame " + std::to_string(frame) + ", 9 colours)\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "\nframes " + std::to_string(frame) + ", ")) << r.out;

    // The loaded state brought back the picture with its sprite.
    Bytes picture = read_file(shots + "picture.png");
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(read_file(shots + "again.png"), picture);
    EXPECT_NE(read_file(shots + "bare.png"), picture);
}

TEST(ScriptRun, EveryEndHasItsExitCodeAndWords)
{
    ScriptDir d;
    std::string blocked = d.dir.at("blocked");
    write_file(blocked, Bytes{1});
    // A state path that names a pipe, as /dev/null would name a device: it
    // is refused, not waited on or replaced.
    std::string pipe = d.dir.at("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    struct Case {
        std::string script;
        std::vector<std::string> args;
        int status;
        std::string err; // found on standard error
        std::string frames; // the statistics line's start
        std::string out = ""; // found on standard output
    };
    const std::vector<Case> cases = {
        {"wait 2\nquit now\nwait 5\n", {}, 0, "", "frames 2, "},
        {"wait 100\n", {"--frames", "5"}, 0, "", "frames 5, "},
        // A limit beyond the largest frame count is held there, not cut to
        // its low 32 bits (which would stop at frame 1).
        {"wait 3\n", {"--frames", "4294967297"}, 0, "", "frames 3, "},
        {"wait 1\nbogus\n", {}, 2, "script error: line 2: unknown directive: bogus\n", "frames 1, "},
        {"bogus\x1b[2J\n", {}, 2, "script error: line 1: unknown directive: bogus\\x1b[2J\n",
         "frames 0, "},
        {"wait 1\r\nfire now\r\n", {}, 2, "script error: line 2: unknown directive: fire now\n",
         "frames 1, "},
        {"wait 2\nuntil colours 99 3\n", {}, 3,
         "script timeout: line 2: 99 colours never reached in 3 frames (", "frames 5, "},
        {"state load\n", {}, 2, "no state at " + d.pref + "/state.sav\n", "frames 0, "},
        {"state save\n", {"--state", blocked + "/state.sav"}, 2,
         "cannot write the state " + blocked + "/state.sav\n", "frames 0, "},
        {"state save\n", {"--state", pipe}, 2, "cannot write the state " + pipe + "\n",
         "frames 0, "},
        {"wait 1\nshot x\nwait 5\n", {"--shot-dir", blocked}, 1,
         "cannot write " + blocked + "/x.png\n", "frames 1, "},
        // A shot's name reaches the terminal escaped, as a script's other
        // text does, whether the shot is written or not.
        {"wait 1\nshot x\x1b]0;owned\x07\n", {"--shot-dir", blocked}, 1,
         "cannot write " + blocked + "/x\\x1b]0;owned\\x07.png\n", "frames 1, "},
        {"wait 1\nshot x\x1b[2J\n", {}, 0, "", "frames 1, ",
         "shot " + d.pref + "/shots/x\\x1b[2J.png (frame 1, "},
        // What would write outside the screenshot folder, or stop the
        // machine, is a script error.
        {"shot ../x\n", {}, 2,
         "script error: line 1: a shot name takes no /, \\ or ..: shot ../x\n", "frames 0, "},
        {"disk df2 disk1\n", {}, 2, "script error: disk: unknown drive df2\n", "frames 0, "},
        {"disk df1 disk2\n", {}, 2, "script error: disk: no image for role disk2\n", "frames 0, "},
        {"hack any on\n", {}, 2, "script error: hack: unknown hack any\n", "frames 0, "},
    };
    for (const Case& c : cases) {
        ProcessRun r = d.run(c.script, c.args);
        EXPECT_EQ(r.status, c.status) << c.script << r.err;
        EXPECT_TRUE(has(r.err, c.err)) << c.script << r.err;
        EXPECT_TRUE(has(r.out, c.out)) << c.script << r.out;
        EXPECT_FALSE(has(r.err, "fatal")) << c.script << r.err;
        EXPECT_TRUE(has(r.out, "\n" + c.frames) || r.out.rfind(c.frames, 0) == 0)
            << c.script << r.out;
    }
    EXPECT_FALSE(file_exists(d.dir.at("x.png")));
    struct stat info;
    EXPECT_TRUE(lstat(pipe.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
}

// A script is read up to the 65,535 bytes that the help text names; what
// the run leaves out, after that or after a NUL byte, is said before it
// starts, and no half line runs.
TEST(ScriptRun, ACutScriptIsSaidBeforeTheRun)
{
    ScriptDir d;
    std::string padding = "# " + std::string(97, '.') + "\n"; // 100 bytes
    std::string text = "wait 1\n";
    int line = 1;
    while (text.size() + padding.size() <= 65535 - 3) {
        text += padding;
        line++;
    }
    text += "#" + std::string(65535 - 3 - text.size() - 2, '.') + "\n";
    line++;
    text += "wait 2\nbogus\n"; // line + 1, cut after "wai"
    ASSERT_GT(text.size(), 65535u);
    struct Case {
        std::string script;
        std::string said;
        std::string frames;
    };
    const Case cases[] = {
        {text,
         "longer than 65535 bytes; line " + std::to_string(line + 1) +
             " and the lines after it do not run\n",
         "frames 1, "},
        {std::string("wait 1\nwait\0 9\nbogus\n", 20),
         "line 2 holds a NUL byte; it and the lines after it do not run\n", "frames 1, "},
    };
    for (const Case& c : cases) {
        ProcessRun r = d.run(c.script);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.rfind("script cut: " + d.script + ": " + c.said, 0), 0u) << r.err;
        EXPECT_TRUE(has(r.out, "\n" + c.frames)) << r.out;
    }
}

} // namespace
