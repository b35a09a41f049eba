// The reader on damaged disks: looped hash and extension chains end, and a
// seeded storm of random damage never makes lookup, entry or read touch
// memory outside the image and the caller's buffer (the test build runs
// under AddressSanitizer and UBSan) or hang.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/os/ofs.h"
#include "tests/support/adf_sample.h"

namespace {

class HleOfsCorrupt : public testing::TestWithParam<AdfFs> {
protected:
    AdfSample sample = adf_sample(GetParam());
    uint8_t* image() { return sample.disk.image.data(); }
    uint32_t payload() const { return adf_payload(GetParam()); }

    const AdfSampleEntry& find(const std::string& path) const { return adf_sample_find(sample, path); }

    uint32_t read_length(const AdfSampleEntry& file, uint32_t size)
    {
        std::vector<uint8_t> bytes(size);
        return hle_ofs_read(image(), file.block, 0, bytes.data(), size);
    }
};

INSTANTIATE_TEST_SUITE_P(Fs, HleOfsCorrupt, testing::Values(AdfFs::ofs, AdfFs::ffs),
                         [](const auto& info) { return info.param == AdfFs::ofs ? "OFS" : "FFS"; });

TEST_P(HleOfsCorrupt, LoopedHashChainEndsAsNotFound)
{
    const auto& names = sample.colliding;
    uint32_t first = find(names[0]).block, last = find(names[2]).block;
    uint32_t bucket = adf_hash(names[0]);
    std::string absent;
    for (int n = 0; absent.empty(); n++)
        if (adf_hash("Missing" + std::to_string(n)) == bucket)
            absent = "Missing" + std::to_string(n);

    // The last entry links back to the first; then the first to itself.
    adf_put32(sample.disk.image, last, 496, first);
    for (const auto& name : names)
        EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, name.c_str()), find(name).block);
    EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, absent.c_str()), OFS_NOT_FOUND);
    adf_put32(sample.disk.image, first, 496, first);
    EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, absent.c_str()), OFS_NOT_FOUND);
    EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, names[1].c_str()), OFS_NOT_FOUND);
}

TEST_P(HleOfsCorrupt, HashChainIntoNonHeadersEndsAsNotFound)
{
    const AdfSampleEntry& first = find(sample.colliding[0]);
    uint32_t data_block = adf_get32(sample.disk.image, find("size-1").block, 308);
    for (uint32_t next : {1u, 1760u, 0xFFFFFFFFu, data_block}) {
        adf_put32(sample.disk.image, first.block, 496, next);
        EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, sample.colliding[0].c_str()), first.block);
        EXPECT_EQ(hle_ofs_lookup(image(), ADF_ROOT, sample.colliding[1].c_str()), OFS_NOT_FOUND)
            << next;
    }
}

// A file claims more data than its extension chain holds, and the chain
// comes back on itself: the read stops where the chain loops instead of
// serving the same blocks again.
TEST_P(HleOfsCorrupt, LoopedExtensionChainEndsTheRead)
{
    const AdfSampleEntry& file = find("size-" + std::to_string(144 * payload()));
    uint32_t extension = adf_get32(sample.disk.image, file.block, 504);
    ASSERT_EQ(adf_get32(sample.disk.image, extension, 504), 0u);
    adf_put32(sample.disk.image, file.block, 324, 300 * payload());
    adf_put32(sample.disk.image, extension, 504, extension);
    EXPECT_EQ(read_length(file, 300 * payload()), 144 * payload());
    uint8_t byte;
    EXPECT_EQ(hle_ofs_read(image(), file.block, 200 * payload(), &byte, 1), 0u);
}

TEST_P(HleOfsCorrupt, ExtensionCycleOfTwoBlocksEndsTheRead)
{
    const AdfSampleEntry& file = find("size-" + std::to_string(150 * payload() + 7));
    uint32_t first = adf_get32(sample.disk.image, file.block, 504);
    uint32_t second = adf_get32(sample.disk.image, first, 504);
    ASSERT_NE(second, 0u);
    // The second extension gets a full table (the first one's) and links back.
    std::memcpy(image() + second * 512 + 8, image() + first * 512 + 8, 4);
    std::memcpy(image() + second * 512 + 24, image() + first * 512 + 24, 72 * 4);
    adf_put32(sample.disk.image, second, 504, first);
    adf_put32(sample.disk.image, file.block, 324, 1000 * payload());
    EXPECT_EQ(read_length(file, 1000 * payload()), 216 * payload());
}

// Random damage, seeded so that a failure repeats: long words of chosen
// kinds written at the offsets the reader follows, and whole blocks of noise.
TEST_P(HleOfsCorrupt, RandomDamageNeverReadsOutsideTheImage)
{
    std::mt19937 rng(GetParam() == AdfFs::ofs ? 20240611 : 20240612);
    const AdfSample pristine = adf_sample(GetParam());
    std::vector<uint32_t> used;
    for (uint32_t block = 2; block < ADF_BLOCKS; block++)
        if (pristine.disk.kinds[block] != AdfBlock::free)
            used.push_back(block);
    const uint32_t offsets[] = {0, 8, 12, 20, 24, 120, 300, 304, 308, 320, 324, 328, 420, 432,
                                496, 500, 504, 508};
    const uint32_t types[] = {1, 2, 8, 16, 0xFFFFFFFD, 33};
    auto pick = [&](uint32_t n) { return (uint32_t)(rng() % n); };
    auto value = [&]() -> uint32_t {
        switch (pick(8)) {
        case 0: return rng();
        case 1: return 0xFFFFFFFF;
        case 2: return pick(1800);
        case 3: return used[pick((uint32_t)used.size())];
        case 4: return types[pick(std::size(types))];
        case 5: return pick(600);
        case 6: return 0x80000000u | pick(100);
        default: return 0;
        }
    };

    std::vector<uint8_t> buffer(1 << 20);
    for (int round = 0; round < 1000; round++) {
        std::vector<uint8_t> disk = pristine.disk.image;
        for (uint32_t n = 1 + pick(6); n > 0; n--) {
            uint32_t block = pick(4) ? used[pick((uint32_t)used.size())] : pick(ADF_BLOCKS);
            if (pick(10) == 0) {
                for (uint32_t i = 0; i < 512; i++)
                    disk[block * 512 + i] = (uint8_t)rng();
            } else if (pick(3) == 0) {
                disk[block * 512 + pick(512)] = (uint8_t)rng(); // any byte, e.g. a length
            } else {
                adf_put32(disk, block, offsets[pick(std::size(offsets))], value());
            }
        }
        if (pick(8) == 0)
            disk[3] = (uint8_t)pick(8);
        const uint8_t* image = disk.data();

        char volume[32];
        if (hle_ofs_volume(image, volume) == 0) {
            ASSERT_LT(std::strlen(volume), 32u);
        }
        uint32_t days, minutes, ticks;
        hle_ofs_volume_date(image, days, minutes, ticks);

        for (const auto& e : pristine.entries) {
            uint32_t found = hle_ofs_lookup(image, e.parent, e.name.c_str());
            ASSERT_TRUE(found == OFS_NOT_FOUND || (found >= 2 && found < ADF_BLOCKS)) << round;
            OfsEntryInfo info;
            uint32_t block = pick(4) ? e.block : value();
            if (hle_ofs_entry(image, block, info) == 0) {
                ASSERT_LT(strnlen(info.name, sizeof info.name), sizeof info.name);
                ASSERT_LT(strnlen(info.comment, sizeof info.comment), sizeof info.comment);
            }
            uint32_t offset = pick(3) ? 0 : value();
            uint32_t length = pick(2) ? (uint32_t)buffer.size() : pick(5000);
            uint32_t got = hle_ofs_read(image, block, offset, buffer.data(), length);
            ASSERT_LE(got, length) << round;
        }
        std::string name(1 + pick(32), 'a');
        for (auto& c : name)
            c = (char)(1 + pick(255));
        hle_ofs_lookup(image, value(), name.c_str());
    }
}

} // namespace
