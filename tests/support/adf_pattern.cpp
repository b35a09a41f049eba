#include "tests/support/adf_pattern.h"

#include "core/amiga.h"

// Mixes the offset inside its sector with the sector number, so the last
// byte of a sector alternates between odd and even from sector to sector,
// and some longs come out as 0x00000000 or 0xFFFFFFFF.
uint8_t adf_pattern_byte(uint32_t offset, uint32_t seed)
{
    uint32_t sector = offset / 512, in_sector = offset % 512;
    if (in_sector >= 64 && in_sector < 68)
        return 0x00;
    if (in_sector >= 68 && in_sector < 72)
        return 0xFF;
    return (uint8_t)(in_sector * 31 + sector * 7 + (sector >> 5) * 3 + seed);
}

std::vector<uint8_t> adf_pattern_image(uint32_t seed)
{
    std::vector<uint8_t> image(ADF_SIZE);
    for (uint32_t i = 0; i < ADF_SIZE; i++)
        image[i] = adf_pattern_byte(i, seed);
    return image;
}
