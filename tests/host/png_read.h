// PNG files read back through libpng, a reader apart from the program's own
// writer, for the tests that check screenshots.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Decoded {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb; // rows of width RGB triples
    std::string error;        // libpng's complaint, or empty
    // The pixel at column x of row y as 0x00RRGGBB.
    uint32_t at(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = &rgb[((size_t)y * width + x) * 3];
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
};

Decoded png_decode(const std::string& path);
