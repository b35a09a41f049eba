// A whole headless run of a boot disk whose Startup-Sequence starts a program that
// opens an intuition screen and window, draws through graphics, plays a
// sound through audio.device and waits for its window's messages, driven by
// the host's key and mouse entry points: the picture through
// denise_capture, the sound in the audio ring, and what the program logged
// of its messages.
#include <vector>

#include "asm/int_demo.h"
#include "asm/int_scenes.h"
#include "tests/os/dos_boot_fixture.h"
#include "tests/support/hunk_writer.h"

namespace {

constexpr uint32_t RESULTS = 0x70000;
constexpr uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLACK = 0x000000;

struct Logged {
    uint32_t im_class;
    uint16_t code, qualifier;
    int16_t x, y;
    bool operator==(const Logged&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Logged& g)
{
    return out << std::hex << "{class 0x" << g.im_class << " code 0x" << g.code << " qual 0x"
               << g.qualifier << std::dec << " " << g.x << "," << g.y << "}";
}

// A boot disk whose Startup-Sequence runs one command, the program given.
std::vector<uint8_t> program_disk(const unsigned char* code, size_t size, const std::string& name)
{
    HunkWriter w;
    hunk_header(w, {hunk_longs(size)});
    hunk_code(w, {code, size});
    hunk_end(w);
    uint32_t c_dir;
    AdfBuilder b = cli_disk_start("Demo", &c_dir);
    adf_add_file(b, c_dir, name, w.bytes);
    uint32_t s = adf_add_dir(b, ADF_ROOT, "s");
    const std::string script = name + "\n";
    adf_add_file(b, s, "Startup-Sequence", std::vector<uint8_t>(script.begin(), script.end()));
    adf_finish(b);
    return b.image;
}

struct IntuitionRun : DosBoot {
    uint32_t result(uint32_t offset) const { return peek32(m, RESULTS + offset); }
    std::vector<Logged> logged() const
    {
        std::vector<Logged> out;
        for (uint32_t i = 0; i < result(20) && i < 16; i++) {
            uint32_t e = RESULTS + 64 + 12 * i;
            out.push_back({peek32(m, e), peek16(m, e + 4), peek16(m, e + 6),
                           (int16_t)peek16(m, e + 8), (int16_t)peek16(m, e + 10)});
        }
        return out;
    }
    // Screen pixel x, y of the last frame: the View puts the screen at
    // position 129, line 44.
    uint32_t pixel(int x, int y) const { return denise_capture(m, 9 + x, 2 + y); }
    // The audio ring's frames written while running frames.
    std::vector<AudioFrame> sound_of(int frames)
    {
        uint32_t from = m.paula.audio_count;
        run(frames);
        std::vector<AudioFrame> out;
        for (uint32_t i = from; i != m.paula.audio_count && out.size() < 4096; i++)
            out.push_back(m.paula.audio[i & 0xFFF]);
        return out;
    }
    // Runs frames until the program's state is reached, at most limit
    // frames, keeping the left channel of every audio frame.
    void run_until_state(uint32_t state, std::vector<int16_t>& left, int limit = 300)
    {
        for (int i = 0; i < limit && !m.fatal && result(0) != state; i++) {
            uint32_t from = m.paula.audio_count;
            amiga_run_frame(m);
            for (uint32_t k = from; k != m.paula.audio_count; k++)
                left.push_back(m.paula.audio[k & 0xFFF].left);
        }
    }
};

// Where in the audio frames from `from` on the left channel first comes
// within 3% of level; the end when it never does.
size_t level_reached(const std::vector<int16_t>& left, size_t from, int level)
{
    for (size_t i = from; i < left.size(); i++)
        if (left[i] > level * 97 / 100 && left[i] < level * 103 / 100)
            return i;
    return left.size();
}

TEST_F(IntuitionRun, AProgramsScreenWindowSoundAndInput)
{
    // Through the standard bootblock, whose return turns bitplane DMA on.
    start(program_disk(asm_int_demo, asm_int_demo_size, "intdemo"));
    for (int i = 0; i < 300 && !m.fatal && result(0) != 1; i++)
        amiga_run_frame(m);
    ASSERT_EQ(fatal(), "");
    ASSERT_EQ(result(0), 1u) << "the program waits for input";
    EXPECT_EQ(result(12), 0u) << "OpenDevice";
    EXPECT_EQ(peek32(m, HLE_INTUITION_BASE + 52), result(8)) << "its window is active";
    uint32_t seconds, micros;
    hle_dos_time(m, seconds, micros);
    EXPECT_LE(result(24), seconds);
    EXPECT_GE(result(24) + 10, seconds) << "CurrentTime runs on the dos clock";
    EXPECT_GE(result(24), (uint32_t)CLI_DISK_DATE.days * 86400) << "from the volume's date";

    // The picture: the red rectangle on black.
    run(10);
    EXPECT_EQ(pixel(30, 20), RED);
    EXPECT_EQ(pixel(12, 12), RED);
    EXPECT_EQ(pixel(47, 27), RED);
    EXPECT_EQ(pixel(5, 5), BLACK);
    EXPECT_EQ(pixel(80, 20), BLACK);
    EXPECT_EQ(pixel(30, 100), BLACK);

    // Twenty frames hold four ticks, and the square wave plays.
    uint32_t ticks = result(16);
    std::vector<AudioFrame> sound = sound_of(20);
    EXPECT_EQ(result(16) - ticks, 4u);
    int loud = 0;
    for (const AudioFrame& f : sound)
        loud += f.left != 0;
    EXPECT_GT(loud, (int)sound.size() / 2) << sound.size() << " frames";

    // The pointer moves to 30,20 without a message; the left button goes
    // down and up there; then a key.
    amiga_mouse(m, 30, 20, 0, 0);
    run(2);
    amiga_mouse(m, 0, 0, 1, 0);
    run(2);
    amiga_mouse(m, 0, 0, 0, 0);
    run(2);
    EXPECT_EQ(result(0), 1u) << "no key yet";
    amiga_key(m, 0x20, 0);
    run(5);
    amiga_key(m, 0x20, 1);
    run(5);
    ASSERT_EQ(fatal(), "");
    std::vector<Logged> expected = {
        {0x8, 0x68, 0xC000, 30, 20},
        {0x8, 0xE8, 0x8000, 30, 20},
        {0x400, 0x20, 0x0000, 30, 20},
        {0x400, 0xA0, 0x0000, 30, 20},
    };
    EXPECT_EQ(logged(), expected);
    EXPECT_EQ(result(0), 2u) << "the key press was seen";
    EXPECT_EQ(pixel(80, 20), GREEN);
    EXPECT_EQ(pixel(30, 20), RED);
}

// The program of int_scenes.s: a scene of two screens, one below line 255,
// with a window, drawing, a user copper list and a stream of sound, closed
// at a button press; then a scene that opens audio.device and two screens
// again.
TEST_F(IntuitionRun, TwoScenesOpenAndCloseTheirScreensWindowsAndSound)
{
    constexpr uint32_t WHITE = 0xFFFFFF, YELLOW = 0xFFFF00;
    start(program_disk(asm_int_scenes, asm_int_scenes_size, "scenes"));
    std::vector<int16_t> left;
    run_until_state(1, left);
    ASSERT_EQ(fatal(), "");
    ASSERT_EQ(result(0), 1u) << "scene 1 waits for input";
    EXPECT_EQ(result(4), 0u) << "OpenDevice";
    EXPECT_EQ(result(8), 4u) << "the stream's writes replied without error";
    EXPECT_EQ(result(12), 27u) << "TextLength of C, A, B and a character the font lacks";
    EXPECT_EQ(result(16), 0x0F00u) << "GetRGB4 of colour 1";

    // The stream: four levels in order, each for one buffer's time (64
    // bytes at period 200, 173 frames at 48 kHz), then silence.
    size_t at = 0;
    std::vector<size_t> starts;
    for (int level : {0x18, 0x30, 0x48, 0x60}) {
        at = level_reached(left, at, level * 128);
        starts.push_back(at);
    }
    ASSERT_LT(starts.back(), left.size()) << "every level was played";
    for (size_t i = 1; i < starts.size(); i++) {
        EXPECT_GT(starts[i] - starts[i - 1], 150u) << i;
        EXPECT_LT(starts[i] - starts[i - 1], 200u) << i;
    }
    EXPECT_EQ(left.back(), 0) << "the channel stopped after the last buffer";

    // The back screen at line 44, the front one at line 260 (frame units
    // of the capture from line 42 on).
    run(2);
    auto back = [&](int x, int y) { return pixel(x, y); };
    auto front = [&](int x, int y) { return pixel(x, 216 + y); };
    EXPECT_EQ(back(30, 15), RED);
    EXPECT_EQ(back(20, 15), BLACK) << "the black column";
    EXPECT_EQ(back(59, 15), BLACK);
    EXPECT_EQ(back(60, 15), RED) << "BltBitMapRastPort's copy";
    EXPECT_EQ(back(70, 15), RED) << "and its move onto itself";
    EXPECT_EQ(back(71, 15), BLACK);
    EXPECT_EQ(back(100, 15), RED);
    EXPECT_EQ(back(101, 15), BLACK);
    EXPECT_EQ(back(30, 50), GREEN) << "BltClear took the first plane of the blue";
    EXPECT_EQ(back(30, 39), BLACK);
    EXPECT_EQ(back(200, 99), BLACK);
    EXPECT_EQ(back(200, 100), YELLOW) << "the user copper list";
    EXPECT_EQ(back(200, 139), YELLOW);
    EXPECT_EQ(back(200, 140), BLACK);
    for (int y = 150; y < 214; y++)
        ASSERT_EQ(back(200, y), BLACK) << "between the screens, line " << 44 + y;
    EXPECT_EQ(front(200, 9), BLACK);
    EXPECT_EQ(front(200, 10), WHITE) << "the front screen's band";
    EXPECT_EQ(front(200, 19), WHITE);
    EXPECT_EQ(front(200, 20), BLACK);

    // Two moves give two MOUSEMOVE messages; the button ends the scene.
    amiga_mouse(m, 30, 20, 0, 0);
    run(2);
    amiga_mouse(m, 5, 5, 0, 0);
    run(2);
    EXPECT_EQ(result(20), 2u) << "MOUSEMOVE messages";
    EXPECT_EQ((int16_t)peek16(m, RESULTS + 24), 35);
    EXPECT_EQ((int16_t)peek16(m, RESULTS + 26), 25);
    amiga_mouse(m, 0, 0, 1, 0);
    left.clear();
    run_until_state(2, left, 50);
    ASSERT_EQ(fatal(), "");
    ASSERT_EQ(result(0), 2u) << "scene 2 waits for input";
    EXPECT_EQ(result(28), 0u) << "OpenDevice again";
    EXPECT_EQ(result(32), 0u) << "WaitIO of its write";
    EXPECT_LT(level_reached(left, 0, 0x18 * 128), left.size()) << "the write was played";

    // Only scene 2's screens are left: the full one, shown down to three
    // lines above the front one at line 264.
    uint32_t first = peek32(m, HLE_INTUITION_BASE + 60);
    EXPECT_EQ(first, result(52));
    EXPECT_EQ(peek32(m, first), result(48));
    EXPECT_EQ(peek32(m, result(48)), 0u);
    run(2);
    EXPECT_EQ(pixel(120, 110), GREEN);
    EXPECT_EQ(pixel(99, 110), BLACK);
    EXPECT_EQ(pixel(200, 150), BLACK) << "scene 1's band is gone";
    EXPECT_EQ(pixel(30, 15), BLACK) << "and its drawing";
    EXPECT_EQ(pixel(200, 219), BLACK);
    EXPECT_EQ(pixel(200, 222), WHITE) << "the front screen below line 255";
    EXPECT_EQ(pixel(200, 249), WHITE);
    EXPECT_EQ(pixel(200, 250), BLACK) << "the front screen ends at line 293";
    amiga_key(m, 0x20, 0);
    run(3);
    EXPECT_EQ(result(68), 1u) << "RAWKEY";
    EXPECT_EQ(log_recorder_count("write to custom register 0x1FE ignored"), 0)
        << "the copper's no-op in place of the second crossing of line 255";
    EXPECT_EQ(fatal(), "");
}

} // namespace
