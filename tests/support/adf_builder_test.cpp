// The ADF builder checked against Debian's unadf, a reader that is not ours:
// what it lists, what it extracts and what it finds by name must be exactly
// what the builder put in.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/adf_sample.h"
#include "tests/support/testdata.h"
#include "tests/support/unadf.h"

namespace {

class AdfBuilderUnadf : public testing::TestWithParam<AdfFs> {};

std::vector<std::string> expected_lines(const AdfSample& sample)
{
    std::vector<std::string> lines;
    for (const auto& e : sample.entries)
        lines.push_back(unadf_line(
            {e.path, e.dir, (uint32_t)e.data.size(), e.entry.date, e.entry.comment}));
    std::sort(lines.begin(), lines.end());
    return lines;
}

uint32_t free_blocks(const AdfBuilder& disk)
{
    uint32_t count = 0;
    for (uint32_t block = 2; block < ADF_BLOCKS; block++)
        count += disk.kinds[block] == AdfBlock::free;
    return count;
}

// unadf's warnings and errors go to standard error after its banner line,
// one to a line.
std::vector<std::string> complaints(const std::string& err)
{
    std::vector<std::string> found;
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        if (end == std::string::npos)
            end = err.size();
        std::string line = err.substr(start, end - start);
        if (line.rfind("Warning", 0) == 0 || line.rfind("Error", 0) == 0)
            found.push_back(line);
        start = end + 1;
    }
    return found;
}

// unadf reads a first data block even for an empty OFS file, which has none
// (its header's first-data pointer is 0), and so complains about block 0.
const std::vector<std::string> empty_ofs_file = {
    "Warning <adfReadDataBlock : invalid checksum>",
    "Warning <adfReadDataBlock : id T_DATA not found>",
    "Warning <adfReadDataBlock : headerKey out of range>",
    "Warning <adfReadNextFileBlock : seqnum incorrect>",
};

std::vector<std::string> expected_complaints(AdfFs fs, const std::vector<uint8_t>& data)
{
    return fs == AdfFs::ofs && data.empty() ? empty_ofs_file : std::vector<std::string>{};
}

TEST_P(AdfBuilderUnadf, ListingShowsEveryEntryWithItsSizeDateAndComment)
{
    AdfSample sample = adf_sample(GetParam());
    TempDir tmp;
    auto image = std::filesystem::path(tmp.at("sample.adf"));
    write_file(image, sample.disk.image);

    UnadfListing listing = unadf_list(image);
    ASSERT_EQ(listing.run.status, 0) << listing.run.err;
    // Root, bitmap, header and OFS data-block checksums are all checked by
    // unadf, which warns about any that is wrong.
    EXPECT_EQ(complaints(listing.run.err), std::vector<std::string>{});
    EXPECT_EQ(listing.lines, expected_lines(sample));

    // The fill level comes from the bitmap's count of free blocks.
    char filled[96];
    std::snprintf(filled, sizeof filled, "\"%s\" between sectors [0-1759]. %s . Filled at %.1f%%.",
                  sample.volume.name.c_str(), GetParam() == AdfFs::ofs ? "OFS" : "FFS",
                  100.0 - free_blocks(sample.disk) * 100.0 / ADF_BLOCKS);
    EXPECT_NE(listing.volume.find(filled), std::string::npos) << listing.volume << "\n" << filled;
}

TEST_P(AdfBuilderUnadf, ExtractionGivesEveryFileByteForByte)
{
    AdfSample sample = adf_sample(GetParam());
    TempDir tmp;
    auto image = std::filesystem::path(tmp.at("sample.adf"));
    write_file(image, sample.disk.image);
    auto out = std::filesystem::path(tmp.at("out"));
    std::filesystem::create_directory(out);

    UnadfRun run = unadf_run({image.string(), "-d", out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> expected_errors;
    for (const auto& e : sample.entries)
        if (!e.dir)
            for (const auto& line : expected_complaints(GetParam(), e.data))
                expected_errors.push_back(line);
    EXPECT_EQ(complaints(run.err), expected_errors);

    std::vector<std::pair<std::string, std::vector<uint8_t>>> expected;
    for (const auto& e : sample.entries)
        expected.emplace_back(e.dir ? e.path + "/" : e.path, e.data);
    std::sort(expected.begin(), expected.end());
    auto extracted = tree_contents(out);
    ASSERT_EQ(extracted.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(extracted[i].first, expected[i].first);
        EXPECT_TRUE(extracted[i].second == expected[i].second) << expected[i].first;
    }
}

// unadf finds a named file through the hash table of each directory on its
// path, so this checks where the builder put every entry and chain link.
TEST_P(AdfBuilderUnadf, EveryFileIsFoundByNameThroughItsHashChain)
{
    AdfSample sample = adf_sample(GetParam());
    TempDir tmp;
    auto image = std::filesystem::path(tmp.at("sample.adf"));
    write_file(image, sample.disk.image);

    for (const auto& e : sample.entries) {
        if (e.dir)
            continue;
        UnadfRun run = unadf_run({"-p", image.string(), e.path});
        EXPECT_EQ(run.status, 0) << e.path << run.err;
        EXPECT_EQ(complaints(run.err), expected_complaints(GetParam(), e.data)) << e.path;
        EXPECT_TRUE(std::vector<uint8_t>(run.out.begin(), run.out.end()) == e.data) << e.path;
    }
}

// The check above has teeth: an entry moved to another bucket is still
// listed but can no longer be found by name.
TEST_P(AdfBuilderUnadf, AnEntryInTheWrongBucketIsNotFoundByName)
{
    AdfSample sample = adf_sample(GetParam());
    const AdfSampleEntry* moved = nullptr;
    for (const auto& e : sample.entries)
        if (e.path == "MixedCase.Info")
            moved = &e;
    ASSERT_NE(moved, nullptr);
    uint32_t bucket = adf_hash(moved->name);
    uint32_t other = (bucket + 1) % 72;
    while (adf_get32(sample.disk.image, ADF_ROOT, 24 + 4 * other) != 0)
        other = (other + 1) % 72;
    ASSERT_EQ(adf_get32(sample.disk.image, ADF_ROOT, 24 + 4 * bucket), moved->block);
    ASSERT_EQ(adf_get32(sample.disk.image, moved->block, 496), 0u);
    adf_put32(sample.disk.image, ADF_ROOT, 24 + 4 * bucket, 0);
    adf_put32(sample.disk.image, ADF_ROOT, 24 + 4 * other, moved->block);
    adf_finish(sample.disk);

    TempDir tmp;
    auto image = std::filesystem::path(tmp.at("moved.adf"));
    write_file(image, sample.disk.image);
    EXPECT_EQ(unadf_list(image).lines, expected_lines(sample));
    UnadfRun run = unadf_run({"-p", image.string(), moved->path});
    EXPECT_TRUE(run.out.empty());
}

INSTANTIATE_TEST_SUITE_P(Fs, AdfBuilderUnadf, testing::Values(AdfFs::ofs, AdfFs::ffs),
                         [](const auto& info) { return info.param == AdfFs::ofs ? "OFS" : "FFS"; });

TEST(AdfBuilder, BootBlockSumsToAllOnesWithEndAroundCarry)
{
    AdfBuilder disk = adf_create(AdfFs::ffs, {"Boot", {}, {}, {}});
    adf_finish(disk);
    uint64_t sum = 0;
    for (uint32_t offset = 0; offset < 1024; offset += 4) {
        sum += adf_get32(disk.image, 0, offset);
        sum = (sum & 0xFFFFFFFF) + (sum >> 32);
    }
    EXPECT_EQ(sum, 0xFFFFFFFFu);
    EXPECT_EQ(adf_get32(disk.image, 0, 0), 0x444F5301u);
    EXPECT_EQ(adf_get32(disk.image, 0, 8), ADF_ROOT);
}

// The builder's checksum and bitmap conventions hold on real disks written
// by other tools: every block in use that a walk reaches carries a good
// checksum and is marked used in the bitmap, and no other block is.
TEST(AdfBuilder, ChecksumAndBitmapConventionsHoldOnRealDisks)
{
    const std::filesystem::path testdata = std::filesystem::path(OSK_TESTDATA_DIR) / "adf";
    TESTDATA_REQUIRE(testdata);
    for (const char* file : {"testofs.adf", "win32-names.adf"}) {
        auto image = read_file(testdata / file);
        ASSERT_EQ(image.size(), ADF_BYTES);
        std::vector<uint32_t> reached;
        adf_walk(image, &reached);
        std::sort(reached.begin(), reached.end());
        ASSERT_EQ(std::adjacent_find(reached.begin(), reached.end()), reached.end()) << file;

        uint32_t bitmap = adf_get32(image, ADF_ROOT, 316);
        bool ffs = image[3] & 1;
        uint32_t checked = 0;
        for (uint32_t block : reached) {
            std::span<const uint8_t> bytes(&image[block * 512], 512);
            uint32_t type = adf_get32(image, block, 0);
            if (block == bitmap)
                EXPECT_EQ(adf_get32(image, block, 0), adf_block_checksum(bytes, 0)) << file;
            else if (type == 2 || type == 16 || type == 33 || (!ffs && type == 8))
                EXPECT_EQ(adf_get32(image, block, 20), adf_block_checksum(bytes, 20))
                    << file << " block " << block;
            else
                continue;
            checked++;
        }
        EXPECT_GT(checked, 3u) << file;

        uint32_t used = 0;
        for (uint32_t block = 2; block < ADF_BLOCKS; block++)
            used += !adf_bitmap_free(image, bitmap, block);
        EXPECT_EQ(used, reached.size()) << file;
        for (uint32_t block : reached)
            EXPECT_FALSE(adf_bitmap_free(image, bitmap, block)) << file << " block " << block;
    }
}

// A file that could not be read arrives as no bytes at all: the walk must
// refuse it, not index blocks that are not there.
TEST(AdfBuilder, WalkRefusesAnImageOfAnotherSize)
{
    for (size_t size : {size_t{0}, size_t{ADF_ROOT * 512}, size_t{ADF_BYTES - 1}}) {
        std::vector<uint8_t> image(size);
        EXPECT_THROW(adf_walk(image), std::invalid_argument) << size;
    }
}

TEST(AdfBuilder, RefusesDuplicateAndOverlongNames)
{
    AdfBuilder disk = adf_create(AdfFs::ofs, {"Names", {}, {}, {}});
    adf_add_file(disk, ADF_ROOT, "File", {});
    EXPECT_THROW(adf_add_file(disk, ADF_ROOT, "FILE", {}), std::invalid_argument);
    EXPECT_THROW(adf_add_dir(disk, ADF_ROOT, std::string(32, 'n')), std::invalid_argument);
    EXPECT_THROW(adf_add_file(disk, ADF_ROOT + 5, "x", {}), std::invalid_argument);
}

} // namespace
