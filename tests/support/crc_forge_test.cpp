// The test-data helper that gives data a chosen CRC-32.
#include <gtest/gtest.h>

#include <vector>

#include "core/machine/amiga.h"
#include "tests/support/crc_forge.h"

TEST(CrcForge, GivesTheTargetForShortAndLongData)
{
    // Length 4 has no prefix, so the forged bytes are the whole data; length 5 puts them at the
    // odd offset 1.
    for (uint32_t length : {4u, 5u, 1024u, 5632u}) {
        for (uint32_t target : {0u, 1u, 0xCBF43926u, 0xFFFFFFFFu, 0x80000000u}) {
            std::vector<uint8_t> data(length);
            for (uint32_t i = 0; i < length; i++)
                data[i] = uint8_t(i * 7 + 3);
            crc_forge(data.data(), length, target);
            EXPECT_EQ(amiga_crc32(data.data(), length), target) << length << " " << target;
            // Only the last four bytes may differ; writing i + 4 < length avoids an unsigned
            // subtraction, and for length 4 nothing is compared.
            for (uint32_t i = 0; i + 4 < length; i++)
                ASSERT_EQ(data[i], uint8_t(i * 7 + 3)) << "byte " << i << " of the prefix changed";
        }
    }
}
