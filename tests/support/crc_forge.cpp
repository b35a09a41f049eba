// CRC-32 (reflected, polynomial 0xEDB88320) run backwards: each table entry
// has a distinct top byte, so the register before a step follows from the
// register after it. Running four steps back from the wanted register gives
// the four bytes that lead there from the register after the prefix.
#include "tests/support/crc_forge.h"

#include "core/machine/amiga.h"

static uint32_t crc_table_entry(uint32_t index)
{
    uint32_t c = index;
    for (int bit = 0; bit < 8; bit++)
        c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    return c;
}

void crc_forge(uint8_t* data, uint32_t length, uint32_t target)
{
    uint32_t prefix = length - 4;
    // Register after the prefix: the CRC of the prefix without its final
    // inversion (the CRC of nothing is 0, whose register is 0xFFFFFFFF).
    uint32_t reg = prefix ? ~amiga_crc32(data, prefix) : 0xFFFFFFFFu;
    uint32_t want = ~target;
    for (int step = 0; step < 4; step++) {
        uint32_t index = 0;
        while ((crc_table_entry(index) >> 24) != (want >> 24))
            index++;
        want = ((want ^ crc_table_entry(index)) << 8) | index;
    }
    uint32_t bytes = reg ^ want;
    for (int i = 0; i < 4; i++)
        data[prefix + i] = uint8_t(bytes >> (8 * i));
}
