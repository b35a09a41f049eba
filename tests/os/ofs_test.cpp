// The OFS/FFS reader on images written by the ADF builder (which is itself
// checked against unadf): volume, hashing, lookup, entries and file reads,
// for OFS and FFS, and how each of them meets a damaged disk.
#include <gtest/gtest.h>

#include <cstring>

#include "core/os/ofs.h"
#include "tests/support/adf_sample.h"

namespace {

// These tests build a small disk image with known contents, hand the reader nothing but its bytes,
// and compare the answers with what the builder recorded in the sample's entries. The
// parameterised tests run once for OFS and once for FFS, and the payload per data block decides
// the sizes and counts they expect. A fixture object is made for each test, so a test may damage
// or extend its own image without affecting another. Tests that try several kinds of damage build
// a new sample for each one, so that the faults do not add up.
class HleOfs : public testing::TestWithParam<AdfFs> {
protected:
    AdfSample sample = adf_sample(GetParam());
    uint8_t* image() { return sample.disk.image.data(); }
    uint32_t payload() const { return adf_payload(GetParam()); }

    const AdfSampleEntry& find(const std::string& path) const { return adf_sample_find(sample, path); }

    // The result is cut to the count the reader returned, so a short read shows up as a vector of
    // another length instead of a tail of zeros.
    std::vector<uint8_t> read_all(uint32_t header, uint32_t size)
    {
        std::vector<uint8_t> bytes(size);
        bytes.resize(hle_ofs_read(image(), header, 0, bytes.data(), size));
        return bytes;
    }
};

// The lambda supplies the suffix of each test's name. GoogleTest needs these to be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Fs, HleOfs, testing::Values(AdfFs::ofs, AdfFs::ffs),
                         [](const auto& info) { return info.param == AdfFs::ofs ? "OFS" : "FFS"; });

TEST(HleOfsHash, FoldsOnlyAsciiLettersAndAgreesWithTheBuilder)
{
    EXPECT_EQ(hle_ofs_hash(""), 0u);
    EXPECT_EQ(hle_ofs_hash("readme.txt"), hle_ofs_hash("README.TXT"));
    EXPECT_EQ(hle_ofs_hash("s"), hle_ofs_hash("S"));
    // 0xE4 (a-umlaut) is not folded onto 0xC4 (A-umlaut).
    EXPECT_NE(hle_ofs_hash("\xE4"), hle_ofs_hash("\xC4"));
    // The last name holds the characters that border the ASCII letters: @ and [ around A to Z, the
    // backquote and { around a to z. A range check off by one would fold { (0x7B) onto [ (0x5B)
    // and move the name to another bucket.
    for (const char* name : {"a", "Startup-Sequence", "c", "libs", "MOON.GIF", "x\xE7y\xFF",
                             "012345678901234567890123456789", "[{@`~}]"})
        EXPECT_EQ(hle_ofs_hash(name), adf_hash(name)) << name;
    for (int n = 0; n < 2000; n++) {
        std::string name = "File" + std::to_string(n * 7919);
        // A hash is used as an index into the 72 longs of a directory's table, so 71 is the
        // highest value allowed.
        ASSERT_LT(hle_ofs_hash(name.c_str()), 72u);
        ASSERT_EQ(hle_ofs_hash(name.c_str()), adf_hash(name)) << name;
    }
}

TEST_P(HleOfs, VolumeNameAndDateComeFromTheRootBlock)
{
    // The buffer takes 31 characters and the terminating zero.
    char name[32];
    ASSERT_EQ(hle_ofs_volume(image(), name), 0);
    EXPECT_STREQ(name, sample.volume.name.c_str());
    uint32_t days, minutes, ticks;
    hle_ofs_volume_date(image(), days, minutes, ticks);
    EXPECT_EQ(days, sample.volume.altered.days);
    EXPECT_EQ(minutes, sample.volume.altered.minutes);
    EXPECT_EQ(ticks, sample.volume.altered.ticks);
}

TEST_P(HleOfs, NoVolumeWithoutADosBootBlockAndARootBlock)
{
    // Offset 3 is a marker here: it selects a single byte, the file-system flag, while the other
    // offsets are those of whole longs within the block.
    struct Damage {
        const char* what;
        uint32_t block, offset, value; // long written, or byte 3 when offset is 3
    };
    // A root block is recognised by two longs, the primary type at offset 0 and the secondary type
    // at 508. Directories and files differ from the root in the second (2 and -3 instead of 1), so
    // both have to be checked.
    const Damage cases[] = {
        {"flag 2 (international mode)", 0, 3, 2},
        {"flag 5 (directory cache)", 0, 3, 5},
        {"not DOS", 0, 0, 0x4B49434B},
        {"root of primary type 16", ADF_ROOT, 0, 16},
        {"root with the secondary type of a directory", ADF_ROOT, 508, 2},
        {"root with the secondary type of a file", ADF_ROOT, 508, (uint32_t)-3},
    };
    for (const auto& c : cases) {
        AdfSample damaged = adf_sample(GetParam());
        if (c.offset == 3)
            damaged.disk.image[3] = (uint8_t)c.value;
        else
            adf_put32(damaged.disk.image, c.block, c.offset, c.value);
        char name[32] = "untouched";
        EXPECT_EQ(hle_ofs_volume(damaged.disk.image.data(), name), -1) << c.what;
    }
    char name[32];
    EXPECT_EQ(hle_ofs_volume(nullptr, name), -1);
}

// The length byte sits at offset 432 and the characters follow from 433. Forty letters are
// written, more than the 31 that fit, so a cut one character too late would copy another V and
// leave no room for the terminating zero.
TEST_P(HleOfs, VolumeNameOfAnOverlongLengthByteIsCutTo31)
{
    image()[ADF_ROOT * 512 + 432] = 200;
    std::memset(image() + ADF_ROOT * 512 + 433, 'V', 40);
    char name[32];
    ASSERT_EQ(hle_ofs_volume(image(), name), 0);
    EXPECT_EQ(std::string(name), std::string(31, 'V'));
}

TEST_P(HleOfs, EveryEntryIsFoundInItsDirectoryWhateverTheCaseOfAsciiLetters)
{
    for (const auto& e : sample.entries) {
        EXPECT_EQ(hle_ofs_lookup(image(), e.parent, e.name.c_str()), e.block) << e.path;
        std::string upper = e.name, lower = e.name;
        // The cast matters for names with bytes above 0x7F: where char is signed they would be
        // negative, and toupper is undefined for negative values other than EOF.
        for (auto& c : upper)
            c = (char)std::toupper((unsigned char)c);
        for (auto& c : lower)
            c = (char)std::tolower((unsigned char)c);
        EXPECT_EQ(hle_ofs_lookup(image(), e.parent, upper.c_str()), e.block) << upper;
        EXPECT_EQ(hle_ofs_lookup(image(), e.parent, lower.c_str()), e.block) << lower;
    }
}

// Follows the chain by hand beside the reader. The hash table starts at offset 24 of the directory
// block with four bytes per bucket, so bucket 5 would be at 44; each entry's link to the next one
// in its bucket is at 496, and zero ends the chain.
TEST_P(HleOfs, LookupWalksAHashChainToItsEnd)
{
    ASSERT_EQ(sample.colliding.size(), 3u);
    uint32_t bucket = adf_hash(sample.colliding[0]);
    // The three names really share one chain, in the order they were added.
    uint32_t block = adf_get32(sample.disk.image, ADF_ROOT, 24 + 4 * bucket);
    for (const auto& name : sample.colliding) {
        EXPECT_EQ(block, find(name).block);
        EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, name.c_str()), block) << name;
        block = adf_get32(sample.disk.image, block, 496);
    }
    EXPECT_EQ(block, 0u);
    // A name of the same bucket that is not there is looked for to the end.
    for (int n = 0;; n++) {
        std::string name = "Other" + std::to_string(n);
        if (adf_hash(name) != bucket)
            continue;
        EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, name.c_str()), OFS_NOT_FOUND);
        break;
    }
    EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, "Absent"), OFS_NOT_FOUND);
    EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, ""), OFS_NOT_FOUND);
}

TEST_P(HleOfs, NamesOf30CharactersAreFoundAndOf31Never)
{
    // The prefix has 7 characters and the filler 23, which makes exactly the 30 that a lookup
    // still accepts.
    std::string thirty = "Thirty_" + std::string(23, 'x');
    ASSERT_EQ(thirty.size(), 30u);
    EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, thirty.c_str()), find(thirty).block);
    EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, (thirty + "x").c_str()), OFS_NOT_FOUND);

    // A stored name of 31 characters is read whole but cannot be looked up.
    std::string long_name(31, 'L');
    uint32_t block = adf_add_file(sample.disk, ADF_ROOT, long_name, adf_pattern(10, 1));
    adf_finish(sample.disk);
    EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, long_name.c_str()), OFS_NOT_FOUND);
    // The name cut to 30 characters must not be taken for the stored one of 31.
    EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, long_name.substr(0, 30).c_str()), OFS_NOT_FOUND);
    OfsEntryInfo info;
    ASSERT_EQ(hle_ofs_entry(image(), block, info), 0);
    EXPECT_EQ(std::string(info.name), long_name);
}

// Only the first letter tells the two lookups apart. The remaining ASCII letters still match in
// either case, so the second lookup fails because of the byte 0xE4 alone.
TEST_P(HleOfs, LatinLettersAboveAsciiAreNotFolded)
{
    uint32_t block = adf_add_file(sample.disk, ADF_ROOT, "\xC4rger", adf_pattern(5, 2));
    adf_finish(sample.disk);
    EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, "\xC4RGER"), block);
    EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, "\xE4rger"), OFS_NOT_FOUND);
}

TEST_P(HleOfs, LookupNeedsAHeaderBlockAsDirectory)
{
    const AdfSampleEntry& file = find("size-1");
    // A file header stores its data pointers backwards: data block i is at 308 - 4 * i, so the
    // first is at 308 and the 72nd at 24. This one gives a block that is on the disk but is no
    // header.
    uint32_t data_block = adf_get32(sample.disk.image, file.block, 308);
    // Blocks 0 and 1 are the boot blocks, and 1760 is the first number past the end of the disk.
    // With 0xFFFFFFFF the byte offset no longer fits 32 bits, so the number has to be checked
    // before it is multiplied by 512.
    for (uint32_t dir : {0u, 1u, 1760u, 0xFFFFFFFFu, data_block})
        EXPECT_EQ(hle_ofs_lookup(image(), dir, "size-1"), OFS_NOT_FOUND) << dir;
    EXPECT_EQ(hle_ofs_lookup(nullptr, ADF_ROOT, "size-1"), OFS_NOT_FOUND);
    EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, nullptr), OFS_NOT_FOUND);
}

TEST_P(HleOfs, EntriesDescribeFilesDirectoriesAndTheRoot)
{
    for (const auto& e : sample.entries) {
        OfsEntryInfo info;
        // The fill makes a field that the call leaves unset differ from the expected value,
        // instead of passing by chance as zero.
        memset(&info, 0xAA, sizeof info);
        ASSERT_EQ(hle_ofs_entry(image(), e.block, info), 0) << e.path;
        uint32_t size = (uint32_t)e.data.size();
        EXPECT_EQ(info.type, e.dir ? 2 : -3) << e.path;
        EXPECT_EQ(info.size, size) << e.path;
        // The count is rounded up: on OFS 488 bytes need one block and 489 need two, while an
        // empty file needs none.
        EXPECT_EQ(info.blocks, (size + payload() - 1) / payload()) << e.path;
        EXPECT_EQ(info.protection, e.entry.protection) << e.path;
        EXPECT_EQ(info.parent, e.parent) << e.path;
        EXPECT_EQ(info.days, e.entry.date.days) << e.path;
        EXPECT_EQ(info.minutes, e.entry.date.minutes) << e.path;
        EXPECT_EQ(info.ticks, e.entry.date.ticks) << e.path;
        EXPECT_STREQ(info.name, e.name.c_str());
        EXPECT_STREQ(info.comment, e.entry.comment.c_str());
    }
    OfsEntryInfo root;
    ASSERT_EQ(hle_ofs_entry(image(), ADF_ROOT, root), 0);
    EXPECT_EQ(root.type, 1);
    EXPECT_EQ(root.parent, 0u);
    // This is the root's own date, kept apart from the volume's altered date that
    // hle_ofs_volume_date returns.
    EXPECT_EQ(root.days, sample.volume.root_date.days);
    EXPECT_STREQ(root.name, sample.volume.name.c_str());
}

TEST_P(HleOfs, EntryCutsOverlongNamesAndCommentsAndRefusesOtherBlocks)
{
    const AdfSampleEntry& file = find("MixedCase.Info");
    image()[file.block * 512 + 432] = 255;
    std::memset(image() + file.block * 512 + 433, 'N', 31);
    // Only the comment's length byte is changed, not its text. The 79 characters expected below
    // therefore depend on the sample giving this file a comment whose first 79 bytes are not zero.
    image()[file.block * 512 + 328] = 255;
    OfsEntryInfo info;
    ASSERT_EQ(hle_ofs_entry(image(), file.block, info), 0);
    EXPECT_EQ(std::strlen(info.name), 31u);
    EXPECT_EQ(std::strlen(info.comment), 79u);

    uint32_t data_block = adf_get32(sample.disk.image, file.block, 308);
    // 0x80000000 times 512 is zero in 32 bits, so without a range check on the block number itself
    // it would lead to the boot block.
    for (uint32_t block : {0u, 1u, 1760u, 0x80000000u, data_block})
        EXPECT_EQ(hle_ofs_entry(image(), block, info), -1) << block;
    EXPECT_EQ(hle_ofs_entry(nullptr, ADF_ROOT, info), -1);
}

// Adding payload - 1 before dividing would wrap: on OFS 0xFFFFFFFF + 487 becomes 486, which gives
// 0 blocks. Dividing first and adding one gives 8801163 on OFS and 8388608 on FFS; the added one
// is right because neither division comes out even.
TEST_P(HleOfs, EntryCountsBlocksOfAHugeSizeWithoutOverflow)
{
    const AdfSampleEntry& file = find("size-1");
    adf_put32(sample.disk.image, file.block, 324, 0xFFFFFFFF);
    OfsEntryInfo info;
    ASSERT_EQ(hle_ofs_entry(image(), file.block, info), 0);
    EXPECT_EQ(info.blocks, 0xFFFFFFFFu / payload() + 1);
}

// Every size of the table around block and extension boundaries reads back
// whole, in one piece and in pieces that straddle data blocks.
TEST_P(HleOfs, FilesReadBackWholeAndInPieces)
{
    for (const auto& e : sample.entries) {
        if (e.dir)
            continue;
        uint32_t size = (uint32_t)e.data.size();
        EXPECT_TRUE(read_all(e.block, size) == e.data) << e.path;
        // The request goes 100 bytes past the end, so the file's size and not the caller's length
        // has to limit the read.
        std::vector<uint8_t> big(size + 100);
        EXPECT_EQ(hle_ofs_read(image(), e.block, 0, big.data(), size + 100), size) << e.path;

        // 487 and 489 are one off the OFS payload, so the piece borders drift through the data
        // blocks, and 4099 spans several blocks at once. Files of more than 20000 bytes are read
        // with the first size only, one byte at a time.
        for (uint32_t piece : {1u, 487u, 489u, 4099u}) {
            std::vector<uint8_t> joined;
            std::vector<uint8_t> buffer(piece);
            for (uint32_t offset = 0; offset < size; offset += piece) {
                uint32_t got = hle_ofs_read(image(), e.block, offset, buffer.data(), piece);
                // The last piece may be shorter: 500 bytes in pieces of 487 come as 487 and then
                // 13.
                ASSERT_EQ(got, std::min(piece, size - offset)) << e.path << " at " << offset;
                joined.insert(joined.end(), buffer.begin(), buffer.begin() + got);
            }
            EXPECT_TRUE(joined == e.data) << e.path << " in pieces of " << piece;
            if (size > 20000)
                break; // one piece size is enough for the large files
        }
        uint8_t byte;
        EXPECT_EQ(hle_ofs_read(image(), e.block, size, &byte, 1), 0u) << e.path;
        EXPECT_EQ(hle_ofs_read(image(), e.block, size + 1000, &byte, 1), 0u) << e.path;
        EXPECT_EQ(hle_ofs_read(image(), e.block, 0, &byte, 0), 0u) << e.path;
    }
}

// The header and each extension block list 72 data blocks. A file of 144 full blocks and one byte
// thus needs a second extension for its last byte. The read of ten bytes starts five before the
// end of the header's range, at 35131 on OFS, and takes its other five through the first
// extension.
TEST_P(HleOfs, ReadAcrossTheFirstExtensionBlock)
{
    uint32_t size = 144 * payload() + 1;
    const AdfSampleEntry& file = find("size-" + std::to_string(size));
    uint32_t start = 72 * payload() - 5;
    uint8_t buffer[10];
    ASSERT_EQ(hle_ofs_read(image(), file.block, start, buffer, 10), 10u);
    EXPECT_EQ(0, std::memcmp(buffer, file.data.data() + start, 10));
    // The last byte lies in the second extension block.
    ASSERT_EQ(hle_ofs_read(image(), file.block, size - 1, buffer, 10), 1u);
    EXPECT_EQ(buffer[0], file.data.back());
}

// The file has 151 data blocks: 72 listed in the header, 72 in the first extension and 7 in the
// second. Whatever breaks the first link, the 72 blocks of the header must still be read, 35136
// bytes on OFS.
TEST_P(HleOfs, BrokenExtensionChainEndsTheReadAtTheHeadersLastBlock)
{
    uint32_t size = 150 * payload() + 7;
    const AdfSampleEntry& file = find("size-" + std::to_string(size));
    uint32_t extension = adf_get32(sample.disk.image, file.block, 504);
    ASSERT_NE(extension, 0u);
    struct Damage {
        const char* what;
        uint32_t block, offset, value;
    };
    // The link to the next extension is at offset 504, and the type of the block it leads to is at
    // 0. The last case points at a valid block of the wrong type; following it would serve the
    // header's blocks a second time.
    const Damage cases[] = {
        {"no extension", file.block, 504, 0},
        {"extension in the boot block", file.block, 504, 1},
        {"extension beyond the disk", file.block, 504, 1760},
        {"extension of the wrong type", extension, 0, 2},
        {"extension pointing at the header", file.block, 504, file.block},
    };
    for (const auto& c : cases) {
        // The block numbers were taken from the fixture's sample. They hold for this copy too,
        // since the builder lays out the same disk for the same parameter.
        AdfSample damaged = adf_sample(GetParam());
        adf_put32(damaged.disk.image, c.block, c.offset, c.value);
        std::vector<uint8_t> bytes(size);
        uint32_t got = hle_ofs_read(damaged.disk.image.data(), file.block, 0, bytes.data(), size);
        EXPECT_EQ(got, 72 * payload()) << c.what;
        EXPECT_EQ(0, std::memcmp(bytes.data(), file.data.data(), got)) << c.what;
        // Block 100 is listed in the first extension, so a read that starts there has nothing to
        // give. It comes after the comparison because it uses the same buffer.
        EXPECT_EQ(hle_ofs_read(damaged.disk.image.data(), file.block, 100 * payload(), bytes.data(), 5),
                  0u) << c.what;
    }
}

TEST_P(HleOfs, BadDataPointerOrHighSeqGivesAShortRead)
{
    // 72 blocks are the most a header lists by itself, so no extension plays a part in the short
    // reads below.
    const AdfSampleEntry& file = find("size-" + std::to_string(72 * payload()));
    for (uint32_t pointer : {0u, 1u, 1760u, 0xFFFFFFFFu}) {
        AdfSample damaged = adf_sample(GetParam());
        // The pointer is at 296. Blocks 0 to 2 come before it and are still read, hence the three
        // payloads, 1464 bytes on OFS.
        adf_put32(damaged.disk.image, file.block, 308 - 4 * 3, pointer); // data block 3
        std::vector<uint8_t> bytes(file.data.size());
        EXPECT_EQ(hle_ofs_read(damaged.disk.image.data(), file.block, 0, bytes.data(),
                               (uint32_t)bytes.size()), 3 * payload()) << pointer;
    }
    AdfSample damaged = adf_sample(GetParam());
    // This long says how many of the header's pointers are in use. The read stops after ten blocks
    // although the size still claims 72 and the other pointers are intact.
    adf_put32(damaged.disk.image, file.block, 8, 10); // high_seq
    std::vector<uint8_t> bytes(file.data.size());
    EXPECT_EQ(hle_ofs_read(damaged.disk.image.data(), file.block, 0, bytes.data(),
                           (uint32_t)bytes.size()), 10 * payload());
}

// The root and a directory are header blocks too, so a check of the primary type alone would let
// them through; the secondary type has to say file.
TEST_P(HleOfs, ReadNeedsAFileHeader)
{
    const AdfSampleEntry& dir = find("Dir");
    const AdfSampleEntry& file = find("size-1");
    uint8_t buffer[16];
    for (uint32_t block : {0u, 1u, 1760u, ADF_ROOT, dir.block,
                           adf_get32(sample.disk.image, file.block, 308)})
        EXPECT_EQ(hle_ofs_read(image(), block, 0, buffer, 16), 0u) << block;
    EXPECT_EQ(hle_ofs_read(nullptr, file.block, 0, buffer, 16), 0u);
    EXPECT_EQ(hle_ofs_read(image(), file.block, 0, nullptr, 16), 0u);
}

// On OFS each data block says how much it holds; on FFS the file size does.
TEST(HleOfsRead, OfsDataBlockHoldingLessStopsTheRead)
{
    AdfSample sample = adf_sample(AdfFs::ofs);
    const AdfSampleEntry* file = nullptr;
    for (const auto& e : sample.entries)
        if (e.path == "size-35135") // 72 blocks, the last one a byte short
            file = &e;
    ASSERT_NE(file, nullptr);
    uint32_t size = 35135;
    // Data block 2 has two whole blocks before it, which are read in each of the cases below. In
    // an OFS data block the long at 12 is the number of bytes held and the long at 0 is the type.
    uint32_t middle = adf_get32(sample.disk.image, file->block, 308 - 4 * 2);
    adf_put32(sample.disk.image, middle, 12, 100);
    std::vector<uint8_t> bytes(size);
    // The read ends inside the block, at 1076 bytes, and does not go on with block 3, whose bytes
    // would otherwise land at the wrong place in the file.
    EXPECT_EQ(hle_ofs_read(sample.disk.image.data(), file->block, 0, bytes.data(), size),
              2 * 488u + 100);
    EXPECT_EQ(0, std::memcmp(bytes.data(), file->data.data(), 2 * 488 + 100));

    // A count above the 488 bytes that fit discards the whole block instead of being cut to 488.
    adf_put32(sample.disk.image, middle, 12, 489);
    EXPECT_EQ(hle_ofs_read(sample.disk.image.data(), file->block, 0, bytes.data(), size), 2 * 488u);
    // The count is put right first, so that the type is the only fault left for the next read.
    adf_put32(sample.disk.image, middle, 12, 488);
    adf_put32(sample.disk.image, middle, 0, 16);
    EXPECT_EQ(hle_ofs_read(sample.disk.image.data(), file->block, 0, bytes.data(), size), 2 * 488u);
}

TEST(HleOfsRead, FfsLastBlockGivesOnlyWhatTheSizeLeaves)
{
    AdfSample sample = adf_sample(AdfFs::ffs);
    for (const auto& e : sample.entries) {
        if (e.path != "size-511" && e.path != "size-512" && e.path != "size-513")
            continue;
        // What lies behind the file's end in its last block is not the file's.
        uint32_t size = (uint32_t)e.data.size();
        // Using size - 1 finds the block of the last byte: 511 and 512 give pointer 0 at 308, and
        // 513 gives pointer 1 at 304. Plain size / 512 would name a second block for 512, which
        // has only one.
        uint32_t last = adf_get32(sample.disk.image, e.block, 308 - 4 * ((size - 1) / 512));
        // For 512 the remainder is zero and nothing is filled, because the last block is full. For
        // 513 bytes 1 to 511 of the second block are overwritten.
        for (uint32_t pos = size % 512; pos != 0 && pos < 512; pos++)
            sample.disk.image[last * 512 + pos] = 0xEE;
        std::vector<uint8_t> bytes(2048, 0x55);
        EXPECT_EQ(hle_ofs_read(sample.disk.image.data(), e.block, 0, bytes.data(), 2048), size)
            << e.path;
        EXPECT_EQ(0, std::memcmp(bytes.data(), e.data.data(), size)) << e.path;
        // The fill of the caller's buffer must survive right behind the file's end; 0xEE here
        // would mean that the rest of the disk block was copied as well.
        EXPECT_EQ(bytes[size], 0x55) << e.path;
    }
}

// The file-system flag only decides whether data blocks carry headers: bit 0
// marks the fast file system in every variant. The variants themselves are
// refused as volumes.
TEST(HleOfsVariants, FlagVariantsHaveNoVolumeButReadByTheirFileSystemBit)
{
    struct Variant {
        AdfFs fs;
        uint8_t flag;
    };
    // The even flags go with disks built as OFS and the odd ones with FFS, so bit 0 agrees with
    // the layout of the data blocks. Reading an OFS disk as FFS would return the 24 bytes of each
    // block's header as file contents.
    for (Variant v : {Variant{AdfFs::ofs, 2}, Variant{AdfFs::ofs, 4}, Variant{AdfFs::ffs, 3},
                      Variant{AdfFs::ffs, 5}}) {
        AdfSample sample = adf_sample(v.fs);
        sample.disk.image[3] = v.flag;
        const uint8_t* image = sample.disk.image.data();
        char name[32];
        EXPECT_EQ(hle_ofs_volume(image, name), -1) << (int)v.flag;
        for (const auto& e : sample.entries) {
            ASSERT_EQ(hle_ofs_lookup(image, e.parent, e.name.c_str()), e.block) << e.path;
            OfsEntryInfo info;
            ASSERT_EQ(hle_ofs_entry(image, e.block, info), 0);
            uint32_t per_block = adf_payload(v.fs);
            EXPECT_EQ(info.blocks, (info.size + per_block - 1) / per_block) << e.path;
            std::vector<uint8_t> bytes(e.data.size());
            bytes.resize(hle_ofs_read(image, e.block, 0, bytes.data(), (uint32_t)bytes.size()));
            EXPECT_TRUE(bytes == e.data) << e.path << " with flag " << (int)v.flag;
        }
    }
}

} // namespace
