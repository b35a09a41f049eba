// Builds data with a chosen CRC-32, for testing code that recognises data by
// its CRC.
#pragma once
#include <cstdint>

// Rewrites the last four of `length` bytes (length >= 4) so that
// amiga_crc32(data, length) equals `target`.
void crc_forge(uint8_t* data, uint32_t length, uint32_t target);
