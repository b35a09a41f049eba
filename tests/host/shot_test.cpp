// Screenshots: the PNG files that libpng reads back as the frame's pixels,
// the file's layout, failures that must not pass for success, and the
// names a script may give.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sdl/options.h"
#include "sdl/shot.h"
#include "tests/host/png_read.h"
#include "tests/support/files.h"
#include "tests/support/machine_fixture.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Pixels of the decoded file that differ from the frame's rectangle.
static int wrong_pixels(const Decoded& png, const Machine& m, const FrameRect& r)
{
    int wrong = 0;
    for (int j = 0; j < r.h; j++)
        for (int k = 0; k < r.w; k++) {
            // Line l owns rows 2l and 2l + 1, column c the pixels 2c and
            // 2c + 1: the left half of the first row.
            uint32_t pixel = m.frame[2 * (r.y + j)][2 * (r.x + k)];
            const uint8_t* got = &png.rgb[((size_t)j * r.w + k) * 3];
            if (got[0] != (uint8_t)(pixel >> 16) || got[1] != (uint8_t)(pixel >> 8) ||
                got[2] != (uint8_t)pixel)
                wrong++;
        }
    return wrong;
}

TEST(PngWrite, LibpngReadsTheFramesPixels)
{
    MachinePtr m = make_machine();
    frame_fill(*m, 7);
    TempDir dir;
    const FrameRect rects[] = {
        {9, 31, 320, 200},  // this game's view
        {0, 0, 335, 288},   // the whole buffer, lines above the capture's 0 too
        {0, 17, 320, 256},  // the script's area
        {334, 287, 1, 1},   // the last pixel
        {100, 3, 7, 1},
    };
    for (const FrameRect& r : rects) {
        std::string path = dir.at("shot.png");
        ASSERT_EQ(sdl_png_write(*m, path.c_str(), r), 0);
        Decoded png = png_decode(path);
        ASSERT_EQ(png.error, "");
        ASSERT_EQ(png.width, (uint32_t)r.w);
        ASSERT_EQ(png.height, (uint32_t)r.h);
        EXPECT_EQ(wrong_pixels(png, *m, r), 0) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

static uint32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

TEST(PngWrite, OneIdatOfStoredBlocksAndTheStandardIend)
{
    MachinePtr m = make_machine();
    frame_fill(*m, 3);
    TempDir dir;
    std::string path = dir.at("view.png");
    ASSERT_EQ(sdl_png_write(*m, path.c_str(), FrameRect{9, 31, 320, 200}), 0);
    std::vector<uint8_t> file = read_file(path);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    ASSERT_GT(file.size(), 8u + 25u);
    EXPECT_EQ(std::memcmp(file.data(), signature, 8), 0);
    EXPECT_EQ(be32(file, 8), 13u);
    EXPECT_EQ(std::memcmp(&file[12], "IHDR", 4), 0);
    EXPECT_EQ(be32(file, 16), 320u);
    EXPECT_EQ(be32(file, 20), 200u);
    const uint8_t ihdr_tail[5] = {8, 2, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&file[24], ihdr_tail, 5), 0);

    size_t idat = 33;
    // 200 rows of 961 bytes in blocks of 65,535, 65,535 and 61,130.
    const uint32_t raw = 200 * 961;
    ASSERT_EQ(be32(file, idat), 2 + 3 * 5 + raw + 4);
    EXPECT_EQ(std::memcmp(&file[idat + 4], "IDAT", 4), 0);
    size_t at = idat + 8;
    EXPECT_EQ(file[at], 0x78);
    EXPECT_EQ(file[at + 1], 0x01);
    at += 2;
    const uint32_t blocks[3] = {65535, 65535, 61130};
    for (int i = 0; i < 3; i++) {
        uint32_t length = file[at + 1] | file[at + 2] << 8;
        uint32_t complement = file[at + 3] | file[at + 4] << 8;
        EXPECT_EQ(file[at], i == 2 ? 1 : 0) << "block " << i;
        EXPECT_EQ(length, blocks[i]) << "block " << i;
        EXPECT_EQ(complement, blocks[i] ^ 0xFFFF) << "block " << i;
        at += 5 + length;
    }
    at += 4 + 4; // the Adler-32 and the chunk's CRC
    ASSERT_EQ(file.size(), at + 12);
    const uint8_t iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(std::memcmp(&file[at], iend, 12), 0);
}

TEST(PngWrite, FailsWhenTheRectangleLeavesTheFrameOrTheFileCannotBeWritten)
{
    MachinePtr m = make_machine();
    TempDir dir;
    const FrameRect outside[] = {
        {0, 0, 336, 1}, {-1, 0, 10, 10}, {0, 288, 1, 1}, {0, 280, 1, 9}, {5, 5, 0, 5}, {5, 5, 5, -1},
    };
    for (const FrameRect& r : outside) {
        EXPECT_EQ(sdl_png_write(*m, dir.at("out.png").c_str(), r), -1) << r.x << "," << r.y;
        EXPECT_FALSE(file_exists(dir.at("out.png")));
    }
    EXPECT_EQ(sdl_png_write(*m, dir.at("no/such/folder.png").c_str(), sdl_capture), -1);
    // A full disk: the writes, or the flush at close, fail.
    EXPECT_EQ(sdl_png_write(*m, "/dev/full", sdl_capture), -1);
    EXPECT_EQ(sdl_png_write(*m, "/dev/full", FrameRect{0, 0, 1, 1}), -1);
}

struct ShotRun {
    int result;
    std::string out;
    std::string err;
};

static ShotRun shot(Machine& m, const std::string& folder, const char* name,
                    const FrameRect& rect = sdl_capture)
{
    SdlOptions options{};
    options.shot_dir = folder.c_str();
    CaptureStdout();
    CaptureStderr();
    int result = sdl_shot(m, options, name, rect);
    ShotRun run{result, GetCapturedStdout(), GetCapturedStderr()};
    return run;
}

TEST(Shot, WritesIntoANewFolderAndCountsTheCapturedColours)
{
    MachinePtr m = make_machine();
    m->frame_count = 1234;
    // Five colours in the script's area (lines 0-255, columns 0-319 of
    // the capture: rows 34-545, even columns 0-638), one of them with a top
    // byte the count ignores; another colour just outside it.
    for (int line = 0; line < 256; line++)
        for (int column = 0; column < 320; column++)
            m->frame[34 + 2 * line][2 * column] = (uint32_t)((line * 7 + column) % 4) * 0x010101;
    m->frame[34][0] = 0xFF000000;         // the same colour as 0x000000
    m->frame[100][200] = 0x00ABCDEF;      // the fifth
    m->frame[35][2] = 0x00123456;         // an odd row: not captured
    m->frame[34 + 2 * 256][0] = 0x00FEDCBA; // the line below the area
    m->frame[34][640] = 0x00FEDCBB;       // the column right of it
    TempDir dir;
    std::string folder = dir.at("shots");
    ShotRun run = shot(*m, folder, "frame-001234");
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.out, "shot " + folder + "/frame-001234.png (frame 1234, 5 colours)\n");
    EXPECT_EQ(run.err, "");
    Decoded png = png_decode(folder + "/frame-001234.png");
    ASSERT_EQ(png.error, "");
    ASSERT_EQ(png.width, 320u);
    ASSERT_EQ(png.height, 256u);
    EXPECT_EQ(wrong_pixels(png, *m, sdl_capture), 0);
    // The count starts afresh each time.
    run = shot(*m, folder, "again", FrameRect{0, 0, 4, 4});
    EXPECT_EQ(run.out, "shot " + folder + "/again.png (frame 1234, 5 colours)\n");
}

// As with an empty preference folder, an empty screenshot folder is the
// current one, not the root.
TEST(Shot, AnEmptyFolderIsTheCurrentOne)
{
    MachinePtr m = make_machine();
    m->frame_count = 7;
    TempDir dir;
    std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);
    ShotRun run = shot(*m, "", "here");
    std::filesystem::current_path(was);
    EXPECT_EQ(run.result, 0) << run.err;
    EXPECT_EQ(run.out, "shot here.png (frame 7, 1 colours)\n");
    Decoded png = png_decode(dir.at("here.png"));
    EXPECT_EQ(png.error, "");
    EXPECT_FALSE(file_exists("/here.png"));
}

TEST(Shot, AFailedWriteSaysSoAndPrintsNoShotLine)
{
    MachinePtr m = make_machine();
    TempDir dir;
    std::filesystem::create_symlink("/dev/full", dir.at("full.png"));
    ShotRun run = shot(*m, dir.path, "full");
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "cannot write " + dir.path + "/full.png\n");

    write_file(dir.at("plain"), std::vector<uint8_t>{1});
    run = shot(*m, dir.at("plain") + "/shots", "x");
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "cannot write " + dir.at("plain") + "/shots/x.png\n");
}

TEST(Shot, RefusesNamesThatLeaveTheFolderAndPathsThatDoNotFit)
{
    MachinePtr m = make_machine();
    TempDir dir;
    std::string folder = dir.at("shots");
    std::filesystem::create_directory(folder);
    const char* names[] = {"../escape", "sub/name", "back\\slash", "..", "a..b"};
    for (const char* name : names) {
        ShotRun run = shot(*m, folder, name);
        EXPECT_EQ(run.result, -1) << name;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_EQ(run.err, "cannot write " + folder + "/" + name + ".png\n") << name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_FALSE(file_exists(dir.at("escape.png")));

    // 1,279 bytes of path fit; one more would have been cut to another name.
    std::string deep = dir.path;
    while (deep.size() + 101 <= 1200)
        deep += "/" + std::string(100, 'd');
    std::filesystem::create_directories(deep);
    std::string fits(1279 - deep.size() - 1 - 4, 'n');
    ShotRun run = shot(*m, deep, fits.c_str(), FrameRect{0, 0, 1, 1});
    EXPECT_EQ(run.result, 0) << run.err;
    std::string cut = fits + "n";
    run = shot(*m, deep, cut.c_str());
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "cannot write " + deep + "/" + cut + ".png\n");
}
