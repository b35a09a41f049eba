// The window run of the test game inside the test: the start-up, passes of
// the loop, --scale and --no-crt, keys pressed through the X server and
// held keys, a file dropped on the window, the window closed as a window
// manager closes it, and a fatal end told in a box.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "asm/headless_fail.h"
#include "asm/headless_write.h"
#include "core/machine/amiga.h"
#include "core/machine/state.h"
#include "core/script/script.h"
#include "sdl/disks.h"
#include "sdl/exit.h"
#include "sdl/menu.h"
#include "sdl/menu_state.h"
#include "sdl/options.h"
#include "sdl/report.h"
#include "sdl/settings.h"
#include "sdl/window.h"
#include "tests/host/host_support.h"
#include "tests/host/window/window_fixture.h"
#include "tests/host/window/x_tools.h"
#include "tests/support/disk_files.h"
#include "tests/support/display_picture.h"
#include "tests/support/files.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/text.h"
#include "tests/support/x_close.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

Machine machine;

namespace {

std::vector<uint8_t> state_of(Machine& m)
{
    std::vector<uint8_t> bytes(state_size());
    EXPECT_EQ(state_save(m, bytes.data(), (uint32_t)bytes.size()), bytes.size());
    return bytes;
}

class WindowRunTest : public WindowFixture {
protected:
    std::string shots = dir.at("shots");

    void SetUp() override
    {
        WindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(sdl_settings_load((pref + "settings.ini").c_str()), 0);
        sdl_scale_force(0); // a --scale of an earlier test outlives its run
        line.options.shot_dir = shots.c_str();
        line.options.state_path = state.c_str();
        run.machine = &machine;
        run.options = &line.options;
    }
    // The start-up with the given image paths; stops the test when it fails.
    void start(std::vector<std::string> images)
    {
        for (const std::string& image : images)
            line.images[line.image_count++] = strdup(image.c_str());
        ASSERT_EQ(window_start(run, line), WINDOW_GO);
        ASSERT_TRUE(run.open);
    }
    // The menu's notes of this text.
    int notes(const std::string& text)
    {
        int n = 0;
        for (const NoteRow& note : menu->notes)
            n += note.text == text && note.error;
        return n;
    }
    uint32_t x_window()
    {
        return (uint32_t)SDL_GetNumberProperty(SDL_GetWindowProperties(run.window),
                                               SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0);
    }
    // Runs passes until done says so, at most 100; whether it did.
    template <typename Done> bool passes_until(Done done)
    {
        for (int i = 0; i < 100 && !done(); i++)
            EXPECT_EQ(window_pass(run), WINDOW_GO);
        return done();
    }
    // Runs passes until one ends the run, at most 100; its code.
    int pass_to_end()
    {
        int code = WINDOW_GO;
        for (int i = 0; i < 100 && code == WINDOW_GO; i++)
            code = window_pass(run);
        return code;
    }
    // Presses the key through the X server, then runs passes until the
    // program has printed what shows that it took the key.
    std::string key_until(const std::string& key, const std::string& printed)
    {
        CaptureStdout();
        EXPECT_EQ(x_key(x_window(), key), "");
        std::string out;
        for (int i = 0; i < 100 && out.find(printed) == std::string::npos; i++) {
            EXPECT_EQ(window_pass(run), WINDOW_GO);
            out += GetCapturedStdout();
            CaptureStdout();
        }
        out += GetCapturedStdout();
        return out;
    }
};

} // namespace

TEST_F(WindowRunTest, RunsFramesWithSoundAndQuitsWithCodeZero)
{
    start({disk1});
    EXPECT_EQ(sdl_booted, 1);
    passes(9);
    SDL_Event quit = {};
    quit.type = SDL_EVENT_QUIT;
    ASSERT_TRUE(SDL_PushEvent(&quit));
    EXPECT_EQ(window_pass(run), 0); // the pass that saw the quit still runs its frame
    EXPECT_EQ(machine.frame_count, 10u);
    ASSERT_NE(run.audio, nullptr) << "SDL's dummy audio driver takes the stream";
    EXPECT_GT(run.taken, 8000u); // about 961 frames of sound a frame
    EXPECT_EQ(run.taken, machine.paula.audio_count);
    EXPECT_EQ(window_shutdown(run), 0);
}

TEST_F(WindowRunTest, WithoutDisksTheMachineWaitsAndTheFrameBufferShows)
{
    X_TOOLS_REQUIRE();
    start({});
    EXPECT_EQ(sdl_booted, 0);
    // The test game's view is the default {0, 17, 320, 256}: four
    // quarters of four colours, black beyond them.
    const uint32_t quarters[4] = {0xFF2000, 0x00C040, 0x2040FF, 0xF0F0F0};
    for (int row = 0; row < FRAME_HEIGHT; row++)
        for (int column = 0; column < FRAME_WIDTH; column++)
            machine.frame[row][column] =
                row >= 34 && row < 546 && column < 640
                    ? quarters[(row - 34) / 256 * 2 + column / 320]
                    : 0;
    passes(3);
    EXPECT_EQ(machine.frame_count, 0u);
    XPicture picture = x_picture(x_window());
    ASSERT_EQ(picture.error, "");
    ASSERT_EQ(picture.width, 960); // three times the view
    ASSERT_EQ(picture.height, 768);
    // The menu, open while the disks are missing, covers the middle 600
    // pixels (180-779) with its panel.
    EXPECT_EQ(picture.at(90, 192), quarters[0]);
    EXPECT_EQ(picture.at(870, 192), quarters[1]);
    EXPECT_EQ(picture.at(90, 576), quarters[2]);
    EXPECT_EQ(picture.at(870, 576), quarters[3]);
    EXPECT_EQ(picture.at(0, 0), quarters[0]);
    EXPECT_EQ(picture.at(959, 767), quarters[3]);
}

// --scale sizes the window by its views and keeps the picture at that
// scale in a larger window, where the scale setting would fill it; --no-crt
// draws the plain picture although settings.ini asks for the CRT screen,
// which stays asked for beyond this run.
TEST_F(WindowRunTest, ScaleSizesTheWindowAndNoCrtDrawsThePlainPicture)
{
    X_TOOLS_REQUIRE();
    const std::string ini = "crt=1\nwelcome=0\n";
    write_file(pref + "settings.ini", Bytes(ini.begin(), ini.end()));
    ASSERT_EQ(sdl_settings_load((pref + "settings.ini").c_str()), 0);
    std::string picture_disk = dir.at("picture.adf");
    write_file(picture_disk, picture_test_disk());
    line.options.force_scale = 2;
    line.options.no_crt = 1;
    start({picture_disk});
    passes(PICTURE_FRAMES);
    // Two window pixels to a lowres position and to a line, the picture
    // centred in a window of width x height. The banner and the notes lie
    // along the top and the right, the disk light in the bottom right
    // corner: the bottom left quarter shows the picture alone.
    auto expect_twice = [&](int width, int height) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        XPicture picture = x_picture(x_window());
        ASSERT_EQ(picture.error, "");
        ASSERT_EQ(picture.width, width);
        ASSERT_EQ(picture.height, height);
        const int left = (width - 640) / 2, top = (height - 512) / 2;
        int wrong = 0;
        std::string first;
        for (int y = 256; y < 512; y++)
            for (int x = 0; x < 320; x++) {
                uint32_t want = picture_test(42 + y / 2, 120 + x / 2);
                if (picture.at(left + x, top + y) != want && wrong++ == 0)
                    first = std::to_string(left + x) + "," + std::to_string(top + y);
            }
        EXPECT_EQ(wrong, 0) << "first at " << first;
    };
    expect_twice(640, 512);
    SDL_SetWindowSize(run.window, 960, 768);
    SDL_SyncWindow(run.window);
    passes(2);
    expect_twice(960, 768);
    std::string kept = read_text(pref + "settings.ini");
    EXPECT_NE(kept.find("crt=1\n"), std::string::npos) << kept;
}

TEST_F(WindowRunTest, F12ThroughTheXServerWritesTheView)
{
    X_TOOLS_REQUIRE();
    start({disk1});
    passes(3);
    std::string out = key_until("F12", "shot ");
    size_t at = out.find("shot " + shots + "/frame-");
    ASSERT_NE(at, std::string::npos) << out;
    std::string name = out.substr(at + 5, out.find(' ', at + 5) - at - 5);
    Bytes png = read_file(name);
    ASSERT_GT(png.size(), 24u) << name;
    auto be32 = [&](size_t i) { return (uint32_t)png[i] << 24 | png[i + 1] << 16 | png[i + 2] << 8 | png[i + 3]; };
    EXPECT_EQ(be32(16), 320u); // IHDR: the view's width and height
    EXPECT_EQ(be32(20), 256u);
}

TEST_F(WindowRunTest, F5AndF9SaveAndLoadTheMachine)
{
    X_TOOLS_REQUIRE();
    start({disk1});
    passes(5);
    std::string out = key_until("F5", "state saved to ");
    ASSERT_NE(out.find("state saved to " + state + " (frame "), std::string::npos) << out;
    // The state holds the machine before the frame of the pass that saved
    // it; a load followed by one frame must give the machine of now.
    uint32_t saved_at = machine.frame_count - 1;
    std::vector<uint8_t> after_save = state_of(machine);
    passes(20);
    out = key_until("F9", "state loaded from ");
    ASSERT_NE(out.find("state loaded from " + state + " (frame " + std::to_string(saved_at) + ")"),
              std::string::npos)
        << out;
    EXPECT_EQ(machine.frame_count, saved_at + 1);
    EXPECT_TRUE(state_of(machine) == after_save) << "the machine after the load differs";
}

TEST_F(WindowRunTest, DroppedFileBootsTheWaitingMachine)
{
    start({});
    passes(2);
    EXPECT_EQ(machine.frame_count, 0u);

    std::string junk = dir.at("notes.txt");
    write_file(junk, Bytes(100, 'x'));
    SDL_Event drop = {};
    drop.type = SDL_EVENT_DROP_FILE;
    drop.drop.data = junk.c_str();
    ASSERT_TRUE(SDL_PushEvent(&drop));
    passes(1);
    EXPECT_EQ(sdl_booted, 0) << "a file without an image boots nothing";

    drop.drop.data = disk1.c_str();
    ASSERT_TRUE(SDL_PushEvent(&drop));
    CaptureStdout();
    passes(1);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("disk1.adf: Disk 1, unknown dump"), std::string::npos) << out;
    EXPECT_EQ(sdl_booted, 1);
    EXPECT_EQ(machine.frame_count, 1u);
    EXPECT_EQ(std::string(sdl_settings_get("disk.disk1")), disk1);
}

TEST_F(WindowRunTest, ClosingTheWindowEndsTheRunWithCodeZero)
{
    start({disk1});
    passes(2);
    ASSERT_EQ(x_close_window(x_window()), "");
    EXPECT_EQ(pass_to_end(), 0);
}

TEST_F(WindowRunTest, KeyHeldWhileTheMenuOpensIsReleasedOnce)
{
    X_TOOLS_REQUIRE();
    start({disk1});
    passes(3);
    // Space goes down with the game running; F1 opens the menu and, with
    // the game booted, closes it again. Space goes up while the menu has
    // the keyboard, or after the game has it back.
    for (bool up_in_menu : {true, false}) {
        SCOPED_TRACE(up_in_menu ? "space let go in the menu" : "space let go after it");
        int32_t tail = machine.key_tail;
        ASSERT_EQ(x_key_hold(x_window(), "space", true), "");
        ASSERT_TRUE(passes_until([&] { return keys_queued(machine, tail).size() == 1; })) << "the press reached the Amiga";
        ASSERT_EQ(x_key(x_window(), "F1"), "");
        ASSERT_TRUE(passes_until([] { return sdl_menu_is_open() == 1; }));
        passes(2);
        if (up_in_menu) {
            ASSERT_EQ(x_key_hold(x_window(), "space", false), "");
            passes(5);
        }
        ASSERT_EQ(x_key(x_window(), "F1"), "");
        ASSERT_TRUE(passes_until([] { return sdl_menu_is_open() == 0; }));
        if (!up_in_menu) {
            ASSERT_EQ(x_key_hold(x_window(), "space", false), "");
        }
        passes(10);
        EXPECT_EQ(keys_queued(machine, tail), (std::vector<uint8_t>{0x40, 0xC0})) << "one press and one release of space";
    }
}

// A held key repeats on the host: each repeat comes as one more press. The
// host's keys act once (one screenshot, one state saved), and the Amiga
// sees one press and one release.
TEST_F(WindowRunTest, HeldKeyIsOnePress)
{
    start({disk1});
    passes(3);
    auto key = [](SDL_Scancode scancode, bool down, bool repeat) {
        SDL_Event event = {};
        event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        event.key.scancode = scancode;
        event.key.down = down;
        event.key.repeat = repeat;
        ASSERT_TRUE(SDL_PushEvent(&event));
    };
    int32_t tail = machine.key_tail;
    CaptureStdout();
    for (SDL_Scancode scancode : {SDL_SCANCODE_F12, SDL_SCANCODE_F5, SDL_SCANCODE_SPACE}) {
        key(scancode, true, false);
        for (int pass = 0; pass < 3; pass++) {
            key(scancode, true, true);
            key(scancode, true, true);
            passes(1);
        }
        key(scancode, false, false);
        passes(1);
    }
    std::string out = GetCapturedStdout();
    EXPECT_EQ(count_of(out, "shot " + shots + "/frame-"), 1u) << out;
    EXPECT_EQ(count_of(out, "state saved to " + state), 1u) << out;
    EXPECT_EQ(keys_queued(machine, tail), (std::vector<uint8_t>{0x40, 0xC0})) << "one press and one release of space";
}

TEST_F(WindowRunTest, MenuActionsSaveLoadAndReset)
{
    start({disk1});
    passes(3);
    auto action = [&](int32_t code, const std::string& path) {
        SDL_Event event = {};
        event.type = sdl_menu_action_event;
        event.user.code = code;
        event.user.data1 = path.empty() ? nullptr : SDL_strdup(path.c_str());
        event.user.data2 = reinterpret_cast<void*>((intptr_t)-1);
        ASSERT_TRUE(SDL_PushEvent(&event));
    };
    ASSERT_NE(sdl_menu_action_event, 0u);

    // Load with no state file: said, and the machine runs on.
    testing::internal::CaptureStderr();
    action(MENU_ACTION_LOAD_STATE, "");
    passes(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "no state at " + state + "\n");
    // The error opened the menu, which holds the machine; closed again.
    EXPECT_EQ(sdl_menu_is_open(), 1);
    sdl_menu_show(0);

    // Save to a chosen file, then load it back.
    std::string chosen = dir.at("chosen.sav");
    CaptureStdout();
    action(MENU_ACTION_SAVE_STATE, chosen);
    passes(1);
    uint32_t saved_at = machine.frame_count - 1;
    passes(3);
    action(MENU_ACTION_LOAD_STATE, chosen);
    passes(1);
    action(MENU_ACTION_RESET, "");
    action(99, chosen); // a code without an action: its path is freed all the same
    passes(1);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("state saved to " + chosen + " (frame " + std::to_string(saved_at) + ")"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("state loaded from " + chosen + " (frame " + std::to_string(saved_at) + ")"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("reset at frame " + std::to_string(saved_at + 1) + "\n"), std::string::npos)
        << out;
    EXPECT_EQ(machine.frame_count, 1u) << "the frame after the reset";
}

// What fails unseen on standard error while a person plays says so in the
// window too: a save disk that cannot be written, each time its writing
// begins to fail, and a screenshot that cannot be written.
TEST_F(WindowRunTest, WritesThatFailShowNotes)
{
    X_TOOLS_REQUIRE();
    std::string writer = dir.at("writer.adf");
    write_file(writer, boot_disk(asm_headless_write, asm_headless_write_size));
    const std::string folder = dir.at("pref"), away = dir.at("away");
    const std::string note = "Save disk not written: No such file or directory";
    std::filesystem::rename(folder, away); // a missing folder stops root as well
    CaptureStderr();
    start({writer});
    passes(3);
    EXPECT_EQ(notes(note), 1) << "said once while it goes on failing";
    std::filesystem::rename(away, folder);
    passes(1);
    EXPECT_EQ(read_file(pref + "save.adf").size(), 901120u);
    int save = -1;
    for (uint32_t r = 0; r < game_def.disk_count; r++)
        if (game_def.disk_table[r].writable)
            save = (int)r;
    ASSERT_GE(save, 0);

    // Written again, then failing again: a new note.
    std::filesystem::rename(folder, away);
    machine.images[save].writable[0] ^= 0xFF;
    machine.images[save].dirty = 1;
    passes(1);
    EXPECT_EQ(notes(note), 2);
    std::filesystem::rename(away, folder);
    std::string err = GetCapturedStderr();
    EXPECT_EQ(count_of(err, "cannot write " + pref + "save.adf\n"), 2u) << err;

    std::string blocked = dir.at("blocked");
    write_file(blocked, Bytes{1});
    std::string shots_below = blocked + "/shots";
    line.options.shot_dir = shots_below.c_str();
    CaptureStderr();
    ASSERT_EQ(x_key(x_window(), "F12"), "");
    passes_until([&] { return notes("Screenshot not saved") > 0; });
    EXPECT_EQ(notes("Screenshot not saved"), 1);
    err = GetCapturedStderr();
    EXPECT_EQ(err.rfind("cannot write " + shots_below + "/frame-", 0), 0u) << err;
}

// A fatal end closes the window. Whoever started the game from the desktop
// has no terminal, so before the window goes the fatal line, as standard
// error got it, waits in an error box over it.
TEST_F(WindowRunTest, FatalEndShowsItsLineInABoxOverTheWindow)
{
    EXPECT_EQ(shown_box, &SDL_ShowSimpleMessageBox) << "the program's box is SDL's";
    std::string failing = dir.at("failing.adf");
    write_file(failing, boot_disk(asm_headless_fail, asm_headless_fail_size));
    start({failing});
    SDL_Window* window = run.window;
    CaptureStderr();
    ASSERT_EQ(pass_to_end(), 1) << "the bootblock's return is fatal";
    EXPECT_TRUE(message_boxes.empty()) << "not before the shutdown";
    EXPECT_EQ(window_shutdown(run), 0);
    CaptureStdout();
    EXPECT_EQ(sdl_common_exit(machine, line.options, 1), 1);
    GetCapturedStdout();
    std::string err = GetCapturedStderr();
    ASSERT_EQ(message_boxes.size(), 1u);
    const MessageBoxCall& box = message_boxes[0];
    EXPECT_EQ(box.flags, (uint32_t)SDL_MESSAGEBOX_ERROR);
    EXPECT_EQ(box.title, game_def.title);
    EXPECT_EQ(box.message, "fatal: bootblock returned d0 = 0x00000001");
    EXPECT_EQ(box.parent, window);
    EXPECT_TRUE(box.parent_open);
    EXPECT_EQ(err.substr(0, err.find('\n')), box.message) << err;
    EXPECT_EQ(err.find("fatal: ", 1), std::string::npos) << "the report is printed once: " << err;
}

// A start-up that fails once SDL's video is up says why in the box that a
// fatal end shows, with the lines that standard error got: Mesa made to
// offer OpenGL 3.2 fails as an old graphics chip does, and the lines name
// the version needed. A run that a script drives shows no box.
TEST_F(WindowRunTest, StartUpFailureShowsItsLinesInABox)
{
    // Later tests in this process need the real version, whatever stops this one.
    struct OverrideEnd {
        ~OverrideEnd() { unsetenv("MESA_GL_VERSION_OVERRIDE"); }
    } override_end;
    ASSERT_EQ(setenv("MESA_GL_VERSION_OVERRIDE", "3.2", 1), 0);
    CaptureStderr();
    EXPECT_EQ(window_start(run, line), 1);
    std::string err = GetCapturedStderr();
    EXPECT_FALSE(run.open);
    SDL_Window* window = run.window;
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(message_boxes.size(), 1u) << err;
    const MessageBoxCall& box = message_boxes[0];
    EXPECT_EQ(box.flags, (uint32_t)SDL_MESSAGEBOX_ERROR);
    EXPECT_EQ(box.title, game_def.title);
    EXPECT_EQ(box.parent, window);
    EXPECT_TRUE(box.parent_open);
    EXPECT_EQ(box.message.rfind("SDL_GL_CreateContext: ", 0), 0u) << box.message;
    const std::string needed = "\nOskavelle needs OpenGL 3.3 core, which the graphics driver did not give";
    ASSERT_GT(box.message.size(), needed.size());
    EXPECT_EQ(box.message.substr(box.message.size() - needed.size()), needed) << box.message;
    EXPECT_EQ(box.message.find('\n'), box.message.size() - needed.size()) << "two lines";
    EXPECT_NE(err.find(box.message + "\n"), std::string::npos) << err;

    Script script = {};
    run.script = &script;
    message_boxes.clear();
    CaptureStderr();
    EXPECT_EQ(window_start(run, line), 1);
    err = GetCapturedStderr();
    EXPECT_NE(err.find(needed), std::string::npos) << err;
    EXPECT_TRUE(message_boxes.empty());
    SDL_DestroyWindow(window);
    SDL_DestroyWindow(run.window);
    SDL_Quit();
}
