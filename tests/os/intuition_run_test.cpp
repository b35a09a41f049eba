// A whole headless run of a boot disk whose Startup-Sequence starts a program that
// opens an intuition screen and window, draws through graphics, plays a
// sound through audio.device and waits for its window's messages, driven by
// the host's key and mouse entry points: the picture through
// denise_capture, the sound in the audio ring, and what the program logged
// of its messages.
#include <vector>

#include "asm/int_demo.h"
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

std::vector<uint8_t> demo_disk()
{
    HunkWriter w;
    hunk_header(w, {hunk_longs(asm_int_demo_size)});
    hunk_code(w, {asm_int_demo, asm_int_demo_size});
    hunk_end(w);
    uint32_t c_dir;
    AdfBuilder b = cli_disk_start("Demo", &c_dir);
    adf_add_file(b, c_dir, "intdemo", w.bytes);
    uint32_t s = adf_add_dir(b, ADF_ROOT, "s");
    const std::string script = "intdemo\n";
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
};

TEST_F(IntuitionRun, AProgramsScreenWindowSoundAndInput)
{
    // Through the standard bootblock, whose return turns bitplane DMA on.
    start(demo_disk());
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

} // namespace
