// The reader on two real floppy images written by other tools, compared with
// Debian's unadf. Both use file-system variants that are refused as volumes
// (international mode, directory cache); what the reader finds on them
// through lookup, entry and read must still agree with unadf, except that a
// name with Latin-1 letters on an international disk may be not found (its
// hash folds those letters), never found as something else.
#include <gtest/gtest.h>

#include <cstring>

#include "core/os/ofs.h"
#include "tests/support/testdata.h"
#include "tests/support/unadf.h"

namespace {

const std::filesystem::path testdata = std::filesystem::path(OSK_TESTDATA_DIR) / "adf";

struct RealDisk {
    const char* file;  // image in the test data folder
    uint8_t flag;      // its file-system flag
    const char* label; // unadf's name for the variant
};

class HleOfsRealDisk : public testing::TestWithParam<RealDisk> {
protected:
    std::filesystem::path path = testdata / GetParam().file;
    std::vector<uint8_t> image;
    std::vector<AdfWalked> entries;

    void SetUp() override
    {
        TESTDATA_REQUIRE(testdata);
        image = read_file(path);
        ASSERT_EQ(image.size(), ADF_BYTES) << path;
        ASSERT_EQ(image[3], GetParam().flag);
        entries = adf_walk(image);
        ASSERT_FALSE(entries.empty());
    }
};

INSTANTIATE_TEST_SUITE_P(Images, HleOfsRealDisk,
                         testing::Values(RealDisk{"testofs.adf", 2, "OFS INTL"},
                                         RealDisk{"win32-names.adf", 5, "FFS DIRCACHE"}),
                         [](const auto& info) { return info.param.flag == 2 ? "testofs" : "win32names"; });

// International mode folds the Latin-1 letters 0xE0-0xFE (but not 0xF7, the
// division sign) in its hash; a name with one may lie in another bucket.
bool has_international_letter(const std::string& name)
{
    for (unsigned char c : name)
        if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
            return true;
    return false;
}

TEST_P(HleOfsRealDisk, TheVariantIsRefusedAsAVolume)
{
    char name[32] = "";
    EXPECT_EQ(hle_ofs_volume(image.data(), name), -1);

    // The root still describes itself, with the name unadf shows.
    UnadfListing listing = unadf_list(path);
    ASSERT_EQ(listing.run.status, 0) << listing.run.err;
    OfsEntryInfo root;
    ASSERT_EQ(hle_ofs_entry(image.data(), OFS_ROOT_BLOCK, root), 0);
    EXPECT_EQ(root.type, 1);
    std::string expected = std::string("\"") + root.name + "\" between sectors [0-1759]. " +
                           GetParam().label + " .";
    EXPECT_NE(listing.volume.find(expected), std::string::npos) << listing.volume;
}

TEST_P(HleOfsRealDisk, EntriesAgreeWithTheListing)
{
    std::vector<std::string> lines;
    for (const auto& e : entries) {
        OfsEntryInfo info;
        ASSERT_EQ(hle_ofs_entry(image.data(), e.block, info), 0) << e.path;
        EXPECT_EQ(info.parent, e.parent) << e.path;
        EXPECT_EQ(info.type < 0, !e.dir) << e.path;
        lines.push_back(unadf_line({e.path, e.dir, info.size, {info.days, info.minutes, info.ticks},
                                    info.comment}));
        // The name read is the last part of the walked path.
        EXPECT_EQ(e.path.substr(e.path.size() - std::strlen(info.name)), info.name);
    }
    std::sort(lines.begin(), lines.end());
    UnadfListing listing = unadf_list(path);
    ASSERT_EQ(listing.run.status, 0) << listing.run.err;
    EXPECT_EQ(lines, listing.lines);
}

TEST_P(HleOfsRealDisk, FileBytesAgreeWithTheExtraction)
{
    TempDir tmp;
    UnadfRun run = unadf_run({path.string(), "-d", tmp.path});
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<std::pair<std::string, std::vector<uint8_t>>> read;
    for (const auto& e : entries) {
        if (e.dir) {
            read.emplace_back(e.path + "/", std::vector<uint8_t>{});
            continue;
        }
        OfsEntryInfo info;
        ASSERT_EQ(hle_ofs_entry(image.data(), e.block, info), 0) << e.path;
        std::vector<uint8_t> bytes(info.size);
        EXPECT_EQ(hle_ofs_read(image.data(), e.block, 0, bytes.data(), info.size), info.size)
            << e.path;
        read.emplace_back(e.path, bytes);
    }
    std::sort(read.begin(), read.end());
    auto extracted = tree_contents(tmp.path);
    ASSERT_EQ(read.size(), extracted.size());
    for (size_t i = 0; i < read.size(); i++) {
        EXPECT_EQ(read[i].first, extracted[i].first);
        EXPECT_TRUE(read[i].second == extracted[i].second) << read[i].first;
    }
}

TEST_P(HleOfsRealDisk, LookupFindsEachEntryOrSaysNotFound)
{
    for (const auto& e : entries) {
        OfsEntryInfo info;
        ASSERT_EQ(hle_ofs_entry(image.data(), e.block, info), 0);
        uint32_t found = hle_ofs_lookup(image.data(), e.parent, info.name);
        if (has_international_letter(info.name))
            EXPECT_TRUE(found == e.block || found == OFS_NOT_FOUND) << e.path;
        else
            EXPECT_EQ(found, e.block) << e.path;
    }
}

} // namespace
