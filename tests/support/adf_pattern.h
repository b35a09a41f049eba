// A 901,120-byte ADF image whose every byte depends on its offset, so that a
// reader that takes a wrong track, sector or byte order sees other data.
#pragma once
#include <cstdint>
#include <vector>

// The byte at image offset `offset` of the pattern with the given seed.
uint8_t adf_pattern_byte(uint32_t offset, uint32_t seed);
// The whole image.
std::vector<uint8_t> adf_pattern_image(uint32_t seed);
