// The script runner stepped as the host steps it, against a machine booted
// from a disk whose bootblock shows a known picture: every step that asks
// for a frame runs one. What the script does to the input ports and the
// key ring is recorded frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "asm/display_picture.h"
#include "core/hooks/game.h"
#include "core/machine/amiga.h"
#include "core/machine/boot.h"
#include "core/script/script.h"
#include "tests/support/disk_files.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr int PICTURE_COLOURS = 9;   // display_picture's capture: 3 backgrounds, 3 plane colours, 3 sprite colours
constexpr int PLAYFIELD_COLOURS = 6; // the same without its sprite

// The input as it stood when one frame ran.
struct Frame {
    int dx, dy;                // mouse counter moves since the frame before
    int left, right;           // mouse buttons
    int joy1;                  // JoyBits of port 1
    std::vector<uint8_t> keys; // key bytes queued by the step before the frame
};

// A script's run: the frames it took, what it asked of the host, and how
// it ended.
struct ScriptRun {
    std::vector<Frame> frames;
    std::vector<int> host; // SCRIPT_SHOT, SCRIPT_STATE_SAVE, SCRIPT_STATE_LOAD in order
    int end;               // SCRIPT_END, SCRIPT_TIMEOUT or SCRIPT_ERROR; -1 at the frame limit
    std::string message;
};

class ScriptSteps : public testing::Test {
protected:
    Bytes disk1 = adf_image("TST1", 1);
    MachinePtr m = make_machine();
    Script s{};
    std::string text; // the script, kept alive while it runs

    void SetUp() override
    {
        std::copy(asm_display_picture, asm_display_picture + asm_display_picture_size, disk1.begin());
        amiga_attach(*m, 0, disk1.data(), 0);
        amiga_insert(*m, 0, 0);
        ASSERT_EQ(amiga_boot(*m), 0) << m->fatal_message;
    }

    void start(const std::string& script)
    {
        text = script;
        script_init(s, text.c_str());
    }

    // Steps the script, a frame for every step that asks for one, until it
    // ends or has taken limit frames.
    ScriptRun steps(int limit = 200)
    {
        ScriptRun run{};
        run.end = -1;
        while ((int)run.frames.size() < limit) {
            const InputPorts& ports = m->paula.ports;
            uint16_t x = ports.mouse_x, y = ports.mouse_y;
            int tail = m->key_tail;
            int code = script_tick(*m, s);
            Frame frame{(int8_t)(ports.mouse_x - x), (int8_t)(ports.mouse_y - y), ports.left,
                        ports.right, ports.joy[1], {}};
            for (; tail != m->key_tail; tail = (tail + 1) % KEY_RING)
                frame.keys.push_back(m->keys[tail]);
            if (code == SCRIPT_FRAME) {
                run.frames.push_back(frame);
                EXPECT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
                continue;
            }
            if (code == SCRIPT_SHOT || code == SCRIPT_STATE_SAVE || code == SCRIPT_STATE_LOAD) {
                run.host.push_back(code);
                continue;
            }
            run.end = code;
            run.message = s.message;
            break;
        }
        return run;
    }

    ScriptRun run(const std::string& script, int limit = 200)
    {
        start(script);
        return steps(limit);
    }
};

TEST_F(ScriptSteps, EmptyAndCommentOnlyScriptsEndBeforeAnyFrame)
{
    for (const char* script : {"", "# nothing\n", "  \t\n\r\n   # a note\n\n", "\n\n\n"}) {
        ScriptRun r = run(script);
        EXPECT_EQ(r.end, SCRIPT_END) << script;
        EXPECT_TRUE(r.frames.empty()) << script;
    }
}

TEST_F(ScriptSteps, WaitsTakeTheirFrames)
{
    struct Case {
        const char* script;
        size_t frames;
    };
    const Case cases[] = {
        {"wait 0\n", 0},
        {"wait 3\n", 3},
        {"wait -5\n", 0},
        {"wait 2\nwait 1\n", 3},
        {"wait 2 # comment\n", 2},
        {"wait 4\nquit\nwait 10\n", 4},
        {"wait 1\r\n\r\nwait 2\r\n", 3}, // CR LF ends
        {"\twait   2", 2},                 // no line end at the end
    };
    for (const Case& c : cases) {
        ScriptRun r = run(c.script);
        EXPECT_EQ(r.end, SCRIPT_END) << c.script << r.message;
        EXPECT_EQ(r.frames.size(), c.frames) << c.script;
    }
}

TEST_F(ScriptSteps, KeyIsPressedForOneFrameAndReleasedInTheNextStep)
{
    start("key a\nkey f10\nwait 1\n");
    ASSERT_EQ(script_tick(*m, s), SCRIPT_FRAME);
    EXPECT_EQ(m->key_tail, 1);
    EXPECT_EQ(m->keys[0], 0x20);
    // The release and the next directive's press come in one step.
    ASSERT_EQ(script_tick(*m, s), SCRIPT_FRAME);
    ASSERT_EQ(m->key_tail, 3);
    EXPECT_EQ(m->keys[1], 0xA0);
    EXPECT_EQ(m->keys[2], 0x59);
    ASSERT_EQ(script_tick(*m, s), SCRIPT_FRAME); // the wait, after the release
    EXPECT_EQ(m->keys[3], 0xD9);
    EXPECT_EQ(script_tick(*m, s), SCRIPT_END);

    // Every name of the table, pressed and released.
    std::string all;
    for (const ScriptKey& key : script_keys)
        all += std::string("key ") + key.name + "\n";
    ScriptRun r = run(all);
    ASSERT_EQ(r.end, SCRIPT_END) << r.message;
    ASSERT_EQ(r.frames.size(), (size_t)SCRIPT_KEYS);
    for (int i = 0; i < SCRIPT_KEYS; i++) {
        std::vector<uint8_t> want;
        if (i)
            want.push_back((uint8_t)(0x80 | script_keys[i - 1].code));
        want.push_back(script_keys[i].code);
        EXPECT_EQ(r.frames[(size_t)i].keys, want) << script_keys[i].name;
    }
    EXPECT_EQ(script_keys[35].code, 0x37); // "m", the last letter
    EXPECT_STREQ(script_keys[SCRIPT_KEYS - 1].name, "shift");
}

TEST_F(ScriptSteps, ClickHomesMovesPressesAndLetsGo)
{
    ScriptRun r = run("click 150 30\n");
    ASSERT_EQ(r.end, SCRIPT_END) << r.message;
    ASSERT_EQ(r.frames.size(), 8u + 2 + 3 + 1);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(r.frames[(size_t)i].dx, -100) << i;
        EXPECT_EQ(r.frames[(size_t)i].dy, -100) << i;
        EXPECT_EQ(r.frames[(size_t)i].left, 0) << i;
    }
    EXPECT_EQ(r.frames[8].dx, 100);
    EXPECT_EQ(r.frames[8].dy, 30);
    EXPECT_EQ(r.frames[9].dx, 50);
    EXPECT_EQ(r.frames[9].dy, 0);
    for (size_t i = 10; i < 13; i++) {
        EXPECT_EQ(r.frames[i].left, 1) << i;
        EXPECT_EQ(r.frames[i].right, 0) << i;
        EXPECT_EQ(r.frames[i].dx | r.frames[i].dy, 0) << i;
    }
    EXPECT_EQ(r.frames[13].left, 0);
}

TEST_F(ScriptSteps, ClicksWhereThePointerIsUseTheirButtons)
{
    struct Case {
        const char* script;
        int left, right;
    };
    const Case cases[] = {
        {"click\n", 1, 0},
        {"click 5\n", 1, 0}, // one number is no place
        {"rclick\n", 0, 1},
        {"bclick\n", 1, 1},
    };
    for (const Case& c : cases) {
        ScriptRun r = run(c.script);
        ASSERT_EQ(r.end, SCRIPT_END) << c.script << r.message;
        ASSERT_EQ(r.frames.size(), 4u) << c.script;
        for (size_t i = 0; i < 3; i++) {
            EXPECT_EQ(r.frames[i].left, c.left) << c.script << i;
            EXPECT_EQ(r.frames[i].right, c.right) << c.script << i;
            EXPECT_EQ(r.frames[i].dx | r.frames[i].dy, 0) << c.script << i;
        }
        EXPECT_EQ(r.frames[3].left | r.frames[3].right, 0) << c.script;
    }
}

// The ends of the 32-bit range are numbers like any other.
TEST_F(ScriptSteps, NumbersAtTheEndsOfTheirRangeAreTaken)
{
    ScriptRun r = run("mouse -2147483648 2147483647\nwait -2147483648\nuntil colours 16 0\n");
    EXPECT_EQ(r.end, SCRIPT_TIMEOUT) << r.message;
    EXPECT_EQ(r.message.rfind("line 3: 16 colours never reached in 0 frames", 0), 0u) << r.message;
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.frames[0].dx, 0); // -2^31 moves the 8-bit counter by 0
    EXPECT_EQ(r.frames[0].dy, -1);
}

TEST_F(ScriptSteps, MouseMovesOnceKeepingTheButtons)
{
    amiga_mouse(*m, 0, 0, 0, 1);
    ScriptRun r = run("mouse 5 -3\nmouse -120 0\n");
    ASSERT_EQ(r.end, SCRIPT_END) << r.message;
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[0].dx, 5);
    EXPECT_EQ(r.frames[0].dy, -3);
    EXPECT_EQ(r.frames[0].right, 1);
    EXPECT_EQ(r.frames[1].dx, -120);
}

TEST_F(ScriptSteps, JoystickBitsHoldAndFireJoinsThem)
{
    ScriptRun r = run("joy up\nfire\nwait 1\njoy left+fire2\nwait 1\njoy none\nwait 1\n");
    ASSERT_EQ(r.end, SCRIPT_END) << r.message;
    std::vector<int> joy;
    for (const Frame& f : r.frames)
        joy.push_back(f.joy1);
    EXPECT_EQ(joy, (std::vector<int>{JOY_UP | JOY_FIRE, JOY_UP | JOY_FIRE, JOY_UP | JOY_FIRE,
                                     JOY_UP, JOY_UP, JOY_LEFT | JOY_FIRE2, 0}));

    // Held bits win over whatever else set the port before the step.
    start("joy right\nwait 2\n");
    ASSERT_EQ(script_tick(*m, s), SCRIPT_FRAME);
    amiga_joystick(*m, 1, JOY_DOWN);
    ASSERT_EQ(script_tick(*m, s), SCRIPT_FRAME);
    EXPECT_EQ(m->paula.ports.joy[1], JOY_RIGHT);
}

TEST_F(ScriptSteps, UntilWaitsForTheColourCountOrTimesOut)
{
    // The bootblock's picture shows after a few frames.
    ScriptRun r = run("until colours 9 50\nwait 1\n");
    ASSERT_EQ(r.end, SCRIPT_END) << r.message;
    EXPECT_GT(r.frames.size(), 1u);
    EXPECT_LT(r.frames.size(), 50u);
    EXPECT_EQ(script_colours(*m), PICTURE_COLOURS);

    // Taking the sprite off takes its colours with it.
    r = run("sprites off\nuntil colours 6 5\nsprites on\nuntil colours 9 5\nsprites yes\n"
            "until colours 6 5\n");
    ASSERT_EQ(r.end, SCRIPT_END) << r.message;
    EXPECT_EQ(m->sprites, 0u);
    EXPECT_EQ(script_colours(*m), PLAYFIELD_COLOURS);

    r = run("until colours 16 0\nwait 1\n");
    EXPECT_EQ(r.end, SCRIPT_TIMEOUT);
    EXPECT_TRUE(r.frames.empty());
    EXPECT_EQ(r.message, "line 1: 16 colours never reached in 0 frames (6 on screen)");

    r = run("\n# wait for many\nuntil   colours 200 4 # never\n");
    EXPECT_EQ(r.end, SCRIPT_TIMEOUT);
    EXPECT_EQ(r.frames.size(), 4u);
    EXPECT_EQ(r.message, "line 3: 200 colours never reached in 4 frames (6 on screen)");

    // Without a timeout the wait is 3000 frames.
    start("until colours 100\n");
    for (int i = 0; i < 3000; i++)
        ASSERT_EQ(script_tick(*m, s), SCRIPT_FRAME) << i;
    EXPECT_EQ(script_tick(*m, s), SCRIPT_TIMEOUT);
    EXPECT_EQ(std::string(s.message), "line 1: 100 colours never reached in 3000 frames (6 on screen)");
}

TEST_F(ScriptSteps, LongLinesAreReadAsTheirFirst127Characters)
{
    std::string head = "bogus";
    std::string line = head + std::string(200 - head.size(), 'x');
    ScriptRun r = run("wait 1\n" + line + "\n");
    EXPECT_EQ(r.end, SCRIPT_ERROR);
    EXPECT_EQ(r.message, "line 2: unknown directive: " + line.substr(0, 127));

    // The rest of the long line is skipped, not read as a line of its own.
    r = run("wait 1" + std::string(121, ' ') + "bogus\nwait 2\n");
    EXPECT_EQ(r.end, SCRIPT_END) << r.message;
    EXPECT_EQ(r.frames.size(), 3u);
}

TEST_F(ScriptSteps, DiskHackSpritesAndStateDirectives)
{
    Bytes disk2 = adf_image("TST2", 2);
    amiga_attach(*m, 1, disk2.data(), 0);
    ScriptRun r = run("disk df1 disk2\ndisk df2 disk1\nhack turbo on\nhack speed fast\n"
                      "state save\nstate load\nsprites off\n");
    ASSERT_EQ(r.end, SCRIPT_END) << r.message;
    EXPECT_TRUE(r.frames.empty());
    EXPECT_EQ(r.host, (std::vector<int>{SCRIPT_STATE_SAVE, SCRIPT_STATE_LOAD}));
    EXPECT_EQ(m->drive_role[1], 1);
    EXPECT_EQ(m->drive_role[2], 0);
    EXPECT_EQ(m->hack_values[0], 1u);
    EXPECT_EQ(m->hack_values[1], 2u);
    EXPECT_EQ(m->sprites, 0u);
    EXPECT_EQ(m->fatal, 0u);

    r = run("hack turbo off\nhack speed slow\nsprites on\n");
    ASSERT_EQ(r.end, SCRIPT_END) << r.message;
    EXPECT_EQ(m->hack_values[0], 0u);
    EXPECT_EQ(m->hack_values[1], 0u);
    EXPECT_EQ(m->sprites, 1u);
}

TEST_F(ScriptSteps, ShotNamesItsPictureAndGoesOn)
{
    ScriptRun r = run("shot first\nwait 1\nshot " + std::string(70, 'n') + "\nquit\n");
    ASSERT_EQ(r.end, SCRIPT_END) << r.message;
    EXPECT_EQ(r.host, (std::vector<int>{SCRIPT_SHOT, SCRIPT_SHOT}));
    EXPECT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(std::string(s.shot_name), std::string(63, 'n'));

    start("shot first\n");
    ASSERT_EQ(script_tick(*m, s), SCRIPT_SHOT);
    EXPECT_STREQ(s.shot_name, "first");
    EXPECT_EQ(script_tick(*m, s), SCRIPT_END);
}

TEST_F(ScriptSteps, ErrorsNameTheLineAndWhatIsWrong)
{
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"bogus\n", "line 1: unknown directive: bogus"},
        {"Wait 3\n", "line 1: unknown directive: Wait 3"},
        {"\n\nwait\n", "line 3: unknown directive: wait"},
        {"wait x\n", "line 1: unknown directive: wait x"},
        {"key\n", "line 1: unknown directive: key"},
        {"key ctrl\n", "line 1: unknown key: key ctrl"},
        {"key A\n", "line 1: unknown key: key A"},
        {"mouse 3\n", "line 1: unknown directive: mouse 3"},
        {"rclick 1 2\n", "line 1: unknown directive: rclick 1 2"},
        {"bclick now\n", "line 1: unknown directive: bclick now"},
        {"fire 2\n", "line 1: unknown directive: fire 2"},
        {"joy\n", "line 1: unknown directive: joy"},
        {"joy up+\n", "line 1: expected `joy none|<input>[+<input>...]`: joy up+"},
        {"joy up+jump\n", "line 1: expected `joy none|<input>[+<input>...]`: joy up+jump"},
        {"sprites\n", "line 1: unknown directive: sprites"},
        {"shot\n", "line 1: unknown directive: shot"},
        {"until\n", "line 1: expected `until colours <n> [<timeout>]`: until"},
        {"until colors 3\n", "line 1: expected `until colours <n> [<timeout>]`: until colors 3"},
        {"until colours\n", "line 1: expected `until colours <n> [<timeout>]`: until colours"},
        {"disk df1\n", "line 1: expected `disk df<n> <role>`: disk df1"},
        {"state\n", "line 1: expected `state save|load`: state"},
        {"state keep # now\n", "line 1: expected `state save|load`: state keep "},
        {"hack turbo\n", "line 1: expected `hack <hackid> on|off|<choice id>`: hack turbo"},
        {"disk df4 disk1\n", "disk: unknown drive df4"},
        {"disk DF0 disk1\n", "disk: unknown drive DF0"},
        {"disk df01 disk1\n", "disk: unknown drive df01"},
        {"disk df0 disk9\n", "disk: unknown role disk9"},
        {"hack warp on\n", "hack: unknown hack warp"},
        {"hack turbo 1\n", "hack: turbo takes on or off"},
        {"hack speed warp\n", "hack: speed has no choice warp"},
        {"hack speed Fast\n", "hack: speed has no choice Fast"},
        // The game has three drives, and no image for Disk 2: both would
        // stop the machine, so the script stops instead.
        {"disk df3 disk1\n", "disk: unknown drive df3"},
        {"disk df1 disk2\n", "disk: no image for role disk2"},
        // A shot's name cannot leave the screenshot folder.
        {"shot ../up\n", "line 1: a shot name takes no /, \\ or ..: shot ../up"},
        {"shot a/b\n", "line 1: a shot name takes no /, \\ or ..: shot a/b"},
        {"shot a\\b\n", "line 1: a shot name takes no /, \\ or ..: shot a\\b"},
        {"shot a..b\n", "line 1: a shot name takes no /, \\ or ..: shot a..b"},
        // The CR of a CR LF line end is not quoted.
        {"wait 1\r\nbogus\r\n", "line 2: unknown directive: bogus"},
        {"key ctrl\r\n", "line 1: unknown key: key ctrl"},
        {"bogus\rmore\n", "line 1: unknown directive: bogus\rmore"},
        // Numbers beyond 32 bits would wrap into others.
        {"wait 99999999999999999999\n", "line 1: unknown directive: wait 99999999999999999999"},
        {"wait 2147483648\n", "line 1: unknown directive: wait 2147483648"},
        {"wait -2147483649\n", "line 1: unknown directive: wait -2147483649"},
        {"until colours 4294967305 5\n",
         "line 1: expected `until colours <n> [<timeout>]`: until colours 4294967305 5"},
        {"until colours 9 99999999999999999999\n",
         "line 1: expected `until colours <n> [<timeout>]`: until colours 9 99999999999999999999"},
        {"click 4294967396 5\n", "line 1: unknown directive: click 4294967396 5"},
        {"click 5 -4294967296\n", "line 1: unknown directive: click 5 -4294967296"},
        {"mouse 1 99999999999\n", "line 1: unknown directive: mouse 1 99999999999"},
    };
    for (const Case& c : cases) {
        ScriptRun r = run(c.script);
        EXPECT_EQ(r.end, SCRIPT_ERROR) << c.script;
        EXPECT_EQ(r.message, c.message) << c.script;
        EXPECT_TRUE(r.host.empty()) << c.script;
        EXPECT_EQ(m->fatal, 0u) << c.script << m->fatal_message;
    }
    EXPECT_EQ(m->drive_role[1], -1);
    EXPECT_EQ(m->drive_role[3], -1);
}

// A text read from a file is cut before the line that the file's end, or a
// NUL byte, cut in two, so that no half directive runs.
TEST(ScriptCut, DropsTheLineThatHoldsTheCutAndAllAfterIt)
{
    struct Case {
        std::string text;
        int more;       // the file held more bytes than the text
        size_t length;  // kept
        int line;       // the first dropped
        int nul;
    };
    const Case cases[] = {
        {"wait 1\nwait 2\n", 0, 14, 0, 0},
        {"wait 1\nwait 2", 0, 13, 0, 0},          // no line end at the end of the file
        {"wait 1\nwait 2\n", 1, 14, 3, 0},       // the cut falls between lines
        {"wait 1\nwait 22", 1, 7, 2, 0},          // "wait 2" would have run
        {"wait 1", 1, 0, 1, 0},
        {std::string("wait 1\nwa\0it 2\nbogus\n", 21), 0, 7, 2, 1},
        {std::string("\0wait 1\n", 8), 1, 0, 1, 1},
        {std::string("wait 1\n\0", 8), 0, 7, 2, 1},
    };
    for (const Case& c : cases) {
        ScriptCut cut = script_cut(c.text.data(), c.text.size(), c.more);
        EXPECT_EQ(cut.length, c.length) << c.text;
        EXPECT_EQ(cut.line, c.line) << c.text;
        EXPECT_EQ(cut.nul, c.nul) << c.text;
    }
}

} // namespace
