// The MFM track builder, checked by a decoder written from the AmigaDOS track
// format: sectors are found by their sync words, and header, data and
// checksums are decoded from the raw bit stream.
#include <gtest/gtest.h>

#include <vector>

#include "core/machine/amiga.h"
#include "core/machine/mfm.h"
#include "tests/support/adf_builder.h"

constexpr uint32_t DATA_MASK = 0x55555555;

static uint32_t raw_long(const uint16_t* words, int pos)
{
    return (uint32_t)words[pos % MFM_TRACK_WORDS] << 16 | words[(pos + 1) % MFM_TRACK_WORDS];
}

// A long stored as an odd-bits MFM long at `odd` and an even-bits one at `even`.
static uint32_t decode_long(const uint16_t* words, int odd, int even)
{
    return (raw_long(words, odd) & DATA_MASK) << 1 | (raw_long(words, even) & DATA_MASK);
}

// AmigaDOS checksum of an area: XOR of its raw MFM longs, clock bits masked.
static uint32_t area_checksum(const uint16_t* words, int pos, int longs)
{
    uint32_t sum = 0;
    for (int i = 0; i < longs; i++)
        sum ^= raw_long(words, pos + 2 * i);
    return sum & DATA_MASK;
}

struct DecodedSector {
    int position;            // word index of the first sync word
    uint32_t header;         // format, track, sector, sectors to the gap
    uint32_t label[4];       // the sector label
    bool header_sum_ok;      // the stored header checksum matches
    bool data_sum_ok;        // the stored data checksum matches
    std::vector<uint8_t> data; // the 512 data bytes
};

// Every sector of the track, in the order its sync words are found from word 0.
static std::vector<DecodedSector> decode_track(const uint16_t* words)
{
    std::vector<DecodedSector> sectors;
    for (int pos = 0; pos < MFM_TRACK_WORDS; pos++) {
        if (words[pos] != MFM_SYNC || words[(pos + 1) % MFM_TRACK_WORDS] != MFM_SYNC)
            continue;
        DecodedSector s;
        s.position = pos;
        int p = pos + 2;
        s.header = decode_long(words, p, p + 2);
        for (int i = 0; i < 4; i++) // label: four odd longs, then four even longs
            s.label[i] = decode_long(words, p + 4 + 2 * i, p + 12 + 2 * i);
        uint32_t header_sum = decode_long(words, p + 20, p + 22);
        uint32_t data_sum = decode_long(words, p + 24, p + 26);
        s.header_sum_ok = header_sum == area_checksum(words, p, 10);
        s.data_sum_ok = data_sum == area_checksum(words, p + 28, 256);
        for (int i = 0; i < 128; i++) {
            uint32_t value = decode_long(words, p + 28 + 2 * i, p + 28 + 256 + 2 * i);
            for (int b = 3; b >= 0; b--)
                s.data.push_back((uint8_t)(value >> (8 * b)));
        }
        sectors.push_back(s);
        pos++; // the second sync word starts no sector
    }
    return sectors;
}

static bool bit_at(const uint16_t* words, long bit)
{
    long n = (long)MFM_TRACK_WORDS * 16;
    bit = ((bit % n) + n) % n;
    return words[bit / 16] >> (15 - bit % 16) & 1;
}

static std::vector<uint16_t> build(const std::vector<uint8_t>& image, int track)
{
    std::vector<uint16_t> words(MFM_TRACK_WORDS);
    mfm_build_track(image.data() + track * TRACK_BYTES, track, words.data());
    return words;
}

TEST(Mfm, SectorsDecodeToTheImageWithValidHeadersAndChecksums)
{
    for (uint32_t seed : {0u, 0x5Au}) {
        std::vector<uint8_t> image = adf_pattern(ADF_SIZE, seed);
        for (int track : {0, 1, 2, 77, 158, 159}) {
            std::vector<uint16_t> words = build(image, track);
            std::vector<DecodedSector> sectors = decode_track(words.data());
            ASSERT_EQ(sectors.size(), 11u) << "track " << track;
            for (int n = 0; n < 11; n++) {
                const DecodedSector& s = sectors[n];
                SCOPED_TRACE(testing::Message() << "seed " << seed << " track " << track << " sector " << n);
                EXPECT_EQ(s.position, 544 * n + 2);
                EXPECT_EQ(s.header, 0xFF000000u | (uint32_t)track << 16 | (uint32_t)n << 8 | (11u - n));
                for (uint32_t l : s.label)
                    EXPECT_EQ(l, 0u);
                EXPECT_TRUE(s.header_sum_ok);
                EXPECT_TRUE(s.data_sum_ok);
                const uint8_t* expected = image.data() + track * TRACK_BYTES + 512 * n;
                EXPECT_EQ(s.data, std::vector<uint8_t>(expected, expected + 512));
            }
        }
    }
}

TEST(Mfm, NoTwoOneBitsTouchAndEveryClockBitFollowsItsNeighbours)
{
    std::vector<uint8_t> image = adf_pattern(ADF_SIZE, 3);
    for (int track : {0, 5, 159}) {
        std::vector<uint16_t> words = build(image, track);
        const long bits = (long)MFM_TRACK_WORDS * 16;
        // Across every word join and the join of the last word with word 0.
        for (long b = 0; b < bits; b++)
            ASSERT_FALSE(bit_at(words.data(), b) && bit_at(words.data(), b + 1))
                << "track " << track << " bit " << b;
        // Clock bits sit in the odd bit positions of each word (0xAAAA); the
        // sync words break the rule on purpose and are left out.
        for (long b = 0; b < bits; b += 2) {
            int word = (int)(b / 16);
            if (words[word] == MFM_SYNC)
                continue;
            bool expected = !bit_at(words.data(), b - 1) && !bit_at(words.data(), b + 1);
            ASSERT_EQ(bit_at(words.data(), b), expected) << "track " << track << " word " << word;
        }
    }
}

TEST(Mfm, GapWordsAfterASectorFollowItsLastDataBit)
{
    std::vector<uint8_t> image = adf_pattern(ADF_SIZE, 0);
    const int track = 4;
    // Sectors 1, 3, 5, 7 and 9 end with a data bit of 1, the others with 0.
    for (int n = 0; n < 11; n++) {
        uint8_t& last = image[track * TRACK_BYTES + 512 * n + 511];
        last = (uint8_t)((last & 0xFE) | (n & 1));
    }
    std::vector<uint16_t> words = build(image, track);
    for (int n = 0; n <= 11; n++) {
        // The word after sector n - 1: the next sector's first word, or the track gap.
        int pos = 544 * n;
        bool last_bit = n > 0 && ((n - 1) & 1);
        EXPECT_EQ(words[pos], last_bit ? 0x2AAA : 0xAAAA) << n;
        EXPECT_EQ(words[pos + 1], 0xAAAA) << n;
    }
    for (int pos = 5985; pos < MFM_TRACK_WORDS; pos++)
        ASSERT_EQ(words[pos], 0xAAAA) << pos;
}
