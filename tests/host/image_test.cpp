// Disk image files turned into images: raw ADF, gzip and ZIP; and images
// identified by the test game's marks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/machine/amiga.h"
#include "sdl/image.h"
#include "tests/support/disk_files.h"

// The result of one expansion, owning its images.
struct Expanded {
    int count = 0;
    ExpandedImage images[IMAGE_MAX];
    char error[128];
    ~Expanded()
    {
        for (ExpandedImage& image : images)
            std::free(image.data);
    }
};

static void expand(Expanded& out, const char* path, const Bytes& bytes)
{
    out.count = sdl_image_expand(path, heap_copy(bytes), bytes.size(), out.images, out.error,
                                 sizeof out.error);
}

static bool holds(const ExpandedImage& image, const Bytes& expected)
{
    return image.data && std::memcmp(image.data, expected.data(), ADF_SIZE) == 0;
}

TEST(ImageExpand, RawAdfKeepsTheCallersBuffer)
{
    Bytes adf = adf_image("TST1", 1);
    uint8_t* bytes = heap_copy(adf);
    Expanded out;
    out.count = sdl_image_expand("dir/GAME.ADF", bytes, adf.size(), out.images, out.error,
                                 sizeof out.error);
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(out.images[0].data, bytes);
    EXPECT_STREQ(out.images[0].name, "dir/GAME.ADF");
    EXPECT_STREQ(out.images[0].message, "");
    EXPECT_STREQ(out.error, "");

    Bytes longer = adf;
    longer.push_back(0);
    Expanded refused;
    expand(refused, "GAME.ADF", longer);
    ASSERT_EQ(refused.count, 1);
    EXPECT_EQ(refused.images[0].data, nullptr);
    EXPECT_STREQ(refused.images[0].message, "not an 880 KB double-density ADF");
}

TEST(ImageExpand, RefusesOtherNames)
{
    for (const char* path : {"disk.img", "ab", "", "adf", "disk.adf.txt"}) {
        Expanded out;
        expand(out, path, adf_image("TST1", 1));
        EXPECT_EQ(out.count, -1) << path;
        EXPECT_STREQ(out.error, "not an ADF, ADZ, GZ or ZIP") << path;
        EXPECT_EQ(out.images[0].data, nullptr);
    }
}

// A gzip stream with its deflate data changed by edit.
template <typename Edit>
static Bytes gzip_edited(const Bytes& data, const GzipFields& fields, Edit edit)
{
    Bytes gzip = gzip_bytes(data, fields);
    edit(gzip);
    return gzip;
}

static void set_isize(Bytes& gzip, uint32_t size)
{
    for (int i = 0; i < 4; i++)
        gzip[gzip.size() - 4 + i] = (uint8_t)(size >> (8 * i));
}

TEST(ImageExpand, GzipHeadersTrailersAndStreams)
{
    const Bytes adf = adf_image("TST2", 2);
    GzipFields all;
    all.name = "disk2.adf";
    all.comment = "a comment";
    all.extra = Bytes(300, 0xAA);
    all.extra_flag = true;
    all.header_crc = true;
    GzipFields named;
    named.name = "disk2.adf";
    GzipFields empty_extra;
    empty_extra.extra_flag = true;
    Bytes one_more = adf;
    one_more.push_back(7);
    Bytes one_less(adf.begin(), adf.end() - 1);

    struct Case {
        const char* what;
        const char* path;
        Bytes file;
        const char* message; // "" when the image is expected
    };
    const std::string adf_message = "not an 880 KB double-density ADF";
    const std::string gzip_message = "not a readable gzip stream";
    const Case cases[] = {
        {"plain", "d.adz", gzip_bytes(adf), ""},
        {"case of the name", "D.Gz", gzip_bytes(adf), ""},
        {"every header field", "d.adz", gzip_bytes(adf, all), ""},
        {"empty FEXTRA", "d.gz", gzip_bytes(adf, empty_extra), ""},
        {"ISIZE 1000", "d.Gz",
         gzip_edited(adf, {}, [](Bytes& g) { set_isize(g, 1000); }), adf_message.c_str()},
        {"flipped deflate byte", "d.adz",
         gzip_edited(adf, {}, [](Bytes& g) { g[10 + (g.size() - 18) / 2] ^= 0x55; }),
         gzip_message.c_str()},
        {"wrong CRC-32", "d.adz", gzip_edited(adf, {}, [](Bytes& g) { g[g.size() - 8] ^= 1; }),
         gzip_message.c_str()},
        {"name runs into the trailer", "d.adz",
         gzip_edited(adf, named,
                     [](Bytes& g) {
                         // The whole stream from the name on becomes name bytes.
                         for (size_t i = 10; i < g.size() - 8; i++)
                             g[i] = 'n';
                     }),
         gzip_message.c_str()},
        {"FEXTRA past the end", "d.adz",
         gzip_edited(adf, empty_extra,
                     [](Bytes& g) {
                         g[10] = 0xFF;
                         g[11] = 0xFF;
                     }),
         gzip_message.c_str()},
        {"header alone", "d.adz",
         Bytes{0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0},
         gzip_message.c_str()},
        {"not DEFLATE", "d.adz", gzip_edited(adf, {}, [](Bytes& g) { g[2] = 7; }),
         gzip_message.c_str()},
        {"a plain ADF", "d.adz", adf, gzip_message.c_str()},
        {"stream longer than a disk", "d.adz",
         gzip_edited(one_more, {}, [](Bytes& g) { set_isize(g, ADF_SIZE); }),
         gzip_message.c_str()},
        {"stream shorter than a disk", "d.adz",
         gzip_edited(one_less, {}, [](Bytes& g) { set_isize(g, ADF_SIZE); }),
         gzip_message.c_str()},
        {"empty file", "d.gz", Bytes{}, gzip_message.c_str()},
    };
    for (const Case& c : cases) {
        Expanded out;
        expand(out, c.path, c.file);
        ASSERT_EQ(out.count, 1) << c.what;
        EXPECT_STREQ(out.images[0].name, c.path) << c.what;
        EXPECT_STREQ(out.images[0].message, c.message) << c.what;
        if (c.message[0])
            EXPECT_EQ(out.images[0].data, nullptr) << c.what;
        else
            EXPECT_TRUE(holds(out.images[0], adf)) << c.what;
    }
}

TEST(ImageExpand, GzipBombInflatesNoFurtherThanOneDisk)
{
    // 16 MiB of zeros claiming, by its ISIZE, to be one disk.
    Bytes bomb = gzip_bytes(Bytes(16u << 20, 0));
    set_isize(bomb, ADF_SIZE);
    Expanded out;
    expand(out, "bomb.adz", bomb);
    ASSERT_EQ(out.count, 1);
    EXPECT_EQ(out.images[0].data, nullptr);
    EXPECT_STREQ(out.images[0].message, "not a readable gzip stream");
}

TEST(ImageExpand, ZipTakesImageMembersInOrder)
{
    const Bytes a = adf_image("TST1", 3);
    const Bytes b = adf_image("TST2", 4);
    const Bytes c = adf_image(nullptr, 5);
    Bytes zip = zip_bytes({
        {"a.adf", a, false},
        {"readme.txt", Bytes(100, 'x'), false},
        {"disks/", {}, false},
        {"b.ADZ", gzip_bytes(b), true},
        {"disks/c.gz", gzip_bytes(c), false},
    });
    Expanded out;
    expand(out, "games/pack.zip", zip);
    ASSERT_EQ(out.count, 3);
    EXPECT_STREQ(out.images[0].name, "games/pack.zip:a.adf");
    EXPECT_STREQ(out.images[1].name, "games/pack.zip:b.ADZ");
    EXPECT_STREQ(out.images[2].name, "games/pack.zip:disks/c.gz");
    EXPECT_TRUE(holds(out.images[0], a));
    EXPECT_TRUE(holds(out.images[1], b));
    EXPECT_TRUE(holds(out.images[2], c));
    EXPECT_EQ(out.images[3].data, nullptr);
    EXPECT_STREQ(out.images[3].name, "");
}

TEST(ImageExpand, ZipMembersThatGiveNoImageKeepTheirRecord)
{
    const Bytes good = adf_image("TST1", 6);
    Bytes corrupt_gzip = gzip_bytes(good);
    corrupt_gzip[corrupt_gzip.size() - 8] ^= 1;
    Bytes zip = zip_bytes({
        {"short.adf", Bytes(ADF_SIZE - 1, 0), false},
        {"plain.adz", good, false},
        {"tiny.gz", Bytes(17, 0x1F), true},
        {"badcrc.adz", corrupt_gzip, true},
        {"damaged.adf", good, true},
        {"good.adf", good, false},
    });
    // The stored member's bytes are changed behind its CRC-32.
    zip[zip_data_offset(zip, 4) + 5000] ^= 0xFF;
    Expanded out;
    expand(out, "pack.zip", zip);
    ASSERT_EQ(out.count, 6);
    const char* messages[] = {
        "not an 880 KB double-density ADF", "not a readable gzip stream",
        "not a readable gzip stream", "not a readable gzip stream",
        "not a readable ZIP member (CRC error)", "",
    };
    for (int i = 0; i < 6; i++) {
        EXPECT_STREQ(out.images[i].message, messages[i]) << i;
        EXPECT_EQ(out.images[i].data != nullptr, i == 5) << i;
    }
    EXPECT_TRUE(holds(out.images[5], good));
}

TEST(ImageExpand, ZipMemberClaimingToBeLargeIsNotExtracted)
{
    const Bytes good = adf_image("TST1", 7);
    Bytes zip = zip_bytes({
        {"bomb.adf", good, false},
        {"bomb.adz", gzip_bytes(good), false},
        {"big.adz", gzip_bytes(good), false},
    });
    // The directory claims sizes a disk never has; their data is damaged
    // too, so an extraction would show as a ZIP member error.
    zip_set_stated_size(zip, 0, 0x7FFFFFFF);
    zip_set_stated_size(zip, 1, 0x7FFFFFFF);
    zip_set_stated_size(zip, 2, (64u << 20) + 1);
    for (int i = 0; i < 3; i++)
        zip[zip_data_offset(zip, i) + 3] ^= 0xFF;
    Expanded out;
    expand(out, "bomb.zip", zip);
    ASSERT_EQ(out.count, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(out.images[i].data, nullptr) << i;
        EXPECT_STREQ(out.images[i].message, "not an 880 KB double-density ADF") << i;
    }
}

TEST(ImageExpand, ZipOfSixteenImagesIsTakenAndOfSeventeenRefused)
{
    std::vector<ZipMember> members;
    for (int i = 0; i < 17; i++)
        members.push_back({std::string("d").append(std::to_string(i)).append(".adf"), adf_image("TST1", 100 + i), false});
    std::vector<ZipMember> sixteen(members.begin(), members.end() - 1);
    Expanded taken;
    expand(taken, "16.zip", zip_bytes(sixteen));
    ASSERT_EQ(taken.count, 16);
    for (int i = 0; i < 16; i++)
        EXPECT_TRUE(holds(taken.images[i], members[i].data)) << i;

    Expanded refused;
    expand(refused, "17.zip", zip_bytes(members));
    EXPECT_EQ(refused.count, -1);
    EXPECT_STREQ(refused.error, "more than 16 images");
    for (const ExpandedImage& image : refused.images) {
        EXPECT_EQ(image.data, nullptr);
        EXPECT_STREQ(image.name, "");
    }
}

TEST(ImageExpand, ZipWithoutImagesOrUnreadable)
{
    Expanded text_only;
    expand(text_only, "t.zip", zip_bytes({{"a.txt", Bytes(10, 'a'), false}, {"b/", {}, false}}));
    EXPECT_EQ(text_only.count, -1);
    EXPECT_STREQ(text_only.error, "holds no .adf, .adz or .gz");

    Expanded empty;
    expand(empty, "e.ZIP", zip_bytes({}));
    EXPECT_EQ(empty.count, -1);
    EXPECT_STREQ(empty.error, "holds no .adf, .adz or .gz");

    Expanded garbage;
    expand(garbage, "g.zip", adf_image("TST1", 8));
    EXPECT_EQ(garbage.count, -1);
    EXPECT_EQ(std::string(garbage.error).rfind("not a readable ZIP (", 0), 0u) << garbage.error;
}

TEST(ImageIdentify, TestGameDisksByTheirMarks)
{
    struct Case {
        const char* mark;
        int32_t role;
        const char* message;
    };
    const Case cases[] = {
        {"TST1", 0, ""},
        {"TST2", 1, ""},
        {nullptr, -1, "not a disk of Test Game"},
        {"TST3", -1, "not a disk of Test Game"},
    };
    for (const Case& c : cases) {
        Bytes image = adf_image(c.mark, 9);
        ImageIdentity identity;
        sdl_image_identify(image.data(), identity);
        EXPECT_EQ(identity.role, c.role) << c.message;
        EXPECT_EQ(identity.kind, c.role >= 0 ? DUMP_KIND_IDENTIFIED : DUMP_KIND_NONE);
        EXPECT_EQ(identity.name, nullptr);
        EXPECT_EQ(identity.set, nullptr);
        EXPECT_STREQ(identity.message, c.message);
        EXPECT_EQ(sdl_image_known_dump(image.data()), nullptr);
    }
}
