// Whole runs of the test game on disks whose bootblocks put up a picture:
// a known test picture and the benchmark's display disk. The program runs
// each disk headless to its frame limit; the same disk booted here as the
// program boots it gives, through denise_capture, the picture that the
// bootblock's planes, copper list and sprite make, pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "asm/machine_display.h"
#include "core/machine/amiga.h"
#include "tests/support/display_picture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/process.h"

namespace {

constexpr int PICTURE_WIDTH = 335; // frame columns
constexpr int PICTURE_TOP = -17;   // frame line 0 of the capture: beam line 25
constexpr int PICTURE_BOTTOM = 271; // past beam line 312

// The pixel that a disk's picture has at a lowres position of a beam line.
using PictureFn = std::function<uint32_t(int line, int pos)>;

// Every pixel of the captured picture against the expected one; the count
// of differences and the first of them.
void expect_picture(const Machine& m, const PictureFn& expected, const char* what)
{
    int wrong = 0;
    std::string first;
    for (int y = PICTURE_TOP; y < PICTURE_BOTTOM; y++)
        for (int x = 0; x < PICTURE_WIDTH; x++) {
            uint32_t want = expected(42 + y, 120 + x);
            uint32_t got = denise_capture(m, x, y);
            if (got != want && wrong++ == 0) {
                char text[128];
                std::snprintf(text, sizeof text, "line %d position %d: 0x%06X, expected 0x%06X",
                              42 + y, 120 + x, got, want);
                first = text;
            }
        }
    EXPECT_EQ(wrong, 0) << what << ": first difference at " << first;
}

// The program's own run of the disk ends at its frame limit without a word
// from the display (the system's copper list, which runs until the
// bootblock's list takes over, may stop at its end and say so).
void expect_program_run(const Bytes& image)
{
    TempDir dir;
    std::string disk = dir.at("disk1.adf");
    write_file(disk, image);
    ProcessRun r = process_run(OSK_TESTGAME_PROGRAM,
                               {"--pref", dir.at("pref"), "--headless", "--frames",
                                std::to_string(PICTURE_FRAMES), disk},
                               dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("frames " + std::to_string(PICTURE_FRAMES) + ", "), std::string::npos)
        << r.out;
    for (const char* word : {"display register", "single playfield"})
        EXPECT_EQ(r.out.find(word), std::string::npos) << r.out;
}

TEST(DisplayRun, TestPictureShowsPlanesSpriteAndCopperColours)
{
    Bytes image = picture_test_disk();
    expect_program_run(image);
    MachinePtr m = picture_run(image, PICTURE_FRAMES);
    expect_picture(*m, picture_test, "test picture");
    // Spot checks of the model itself: a stripe, a band, the sprite's corner.
    EXPECT_EQ(picture_test(44, 131), picture_rgb(0xF00));
    EXPECT_EQ(picture_test(60, 129), picture_rgb(0x0F0));
    EXPECT_EQ(picture_test(0x60, 0xE1), picture_rgb(0xFFF));
}

// The benchmark disk's planes: a running pattern of longs, plane after
// plane, 40 bytes a line.
struct BenchPlanes {
    std::vector<uint16_t> words;

    BenchPlanes()
    {
        uint32_t x = 0x12345678;
        for (int i = 0; i < 5 * 0x2800 / 4; i++) {
            x += 0x9E3779B9u;
            x = x << 5 | x >> 27;
            words.push_back((uint16_t)(x >> 16));
            words.push_back((uint16_t)x);
        }
    }

    int index(int row, int pixel) const
    {
        int index = 0;
        for (int plane = 0; plane < 5; plane++) {
            uint16_t word = words[(size_t)(plane * 0x2800 / 2 + row * 20 + pixel / 16)];
            index |= (word >> (15 - pixel % 16) & 1) << plane;
        }
        return index;
    }
};

uint32_t bench_picture(const BenchPlanes& planes, int line, int pos)
{
    // COLOR00 is 0 from the frame's start and line * 0x13 from line 44 on,
    // set before the line's first shown position; colours 1-31 i * 0x357.
    int colour_line = std::min(line, 299);
    uint32_t background = line < 44 ? 0 : (uint32_t)(colour_line * 0x13) & 0xFFF;
    if (line < 44 || line >= 300 || pos < 129 || pos >= 449)
        return picture_rgb(background);
    if (line >= 0x80 && line < 0x90 && pos >= 0xC1 && pos < 0xC1 + 16) {
        int row = line - 0x80, k = pos - 0xC1;
        uint16_t data = (uint16_t)(0x0FF0 ^ 0x8000 >> row);
        uint16_t datb = (uint16_t)(0xFFFF >> row);
        int v = (datb >> (15 - k) & 1) << 1 | (data >> (15 - k) & 1);
        if (v)
            return picture_rgb((uint32_t)(16 + v) * 0x357 & 0xFFF);
    }
    int index = planes.index(line - 44, pos - 129);
    return picture_rgb(index ? (uint32_t)index * 0x357 & 0xFFF : background);
}

TEST(DisplayRun, BenchmarkDisplayDiskShowsItsPlanesSpriteAndLineColours)
{
    Bytes image = boot_disk(asm_machine_display, asm_machine_display_size);
    expect_program_run(image);
    MachinePtr m = picture_run(image, PICTURE_FRAMES);
    BenchPlanes planes;
    expect_picture(*m, [&](int line, int pos) { return bench_picture(planes, line, pos); },
                   "benchmark display disk");
    // The lines past 255 have their own colours too.
    EXPECT_EQ(denise_capture(*m, 0, 256 - 42), picture_rgb(256 * 0x13 & 0xFFF));
    EXPECT_EQ(denise_capture(*m, 0, 299 - 42), picture_rgb(299 * 0x13 & 0xFFF));
}

} // namespace
