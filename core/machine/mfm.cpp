// The AmigaDOS MFM track format.
//
// Every sector is written as: two gap words, two sync words, then the header,
// label, checksums and data, each long split into its odd bits and its even
// bits so that every MFM long carries 16 data bits in the 0x55555555
// positions and 16 clock bits in the 0xAAAAAAAA positions. A clock bit is 1
// only between two data bits of 0, so two 1 bits never touch.
#include "core/machine/mfm.h"

constexpr uint32_t DATA_BITS = 0x55555555;
constexpr uint32_t CLOCK_BITS = 0xAAAAAAAA;
constexpr int SECTOR_LONGS = 128; // data longs of a 512-byte sector

// The MFM long of the data bits `data` (only 0x55555555 positions set),
// following the data bit `previous`, which becomes this long's last data bit.
static uint32_t mfm_long(uint32_t data, uint32_t& previous)
{
    uint32_t clocks = ~((data << 1) | (data >> 1) | (previous << 31)) & CLOCK_BITS;
    previous = data & 1;
    return data | clocks;
}

static void put_long(uint16_t* words, int& pos, uint32_t mfm)
{
    words[pos++] = (uint16_t)(mfm >> 16);
    words[pos++] = (uint16_t)mfm;
}

// A long as two MFM longs: its odd bits, then its even bits.
static void put_odd_even(uint16_t* words, int& pos, uint32_t value, uint32_t& previous)
{
    put_long(words, pos, mfm_long((value >> 1) & DATA_BITS, previous));
    put_long(words, pos, mfm_long(value & DATA_BITS, previous));
}

// A gap word of zero data bits; its first clock bit is 0 after a data bit of 1.
static uint16_t gap_word(uint32_t previous)
{
    return previous ? 0x2AAA : 0xAAAA;
}

static uint32_t checksum_of(uint32_t value)
{
    return ((value >> 1) ^ value) & DATA_BITS;
}

static uint32_t big_endian_long(const uint8_t* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

void mfm_build_track(const uint8_t* track_data, int track, uint16_t words[MFM_TRACK_WORDS])
{
    uint32_t previous = 0;
    int pos = 0;
    for (int sector = 0; sector < TRACK_SECTORS; sector++) {
        const uint8_t* data = track_data + sector * 512;
        words[pos++] = gap_word(previous);
        words[pos++] = 0xAAAA;
        words[pos++] = MFM_SYNC;
        words[pos++] = MFM_SYNC;
        previous = 1; // the sync word ends with a data bit of 1

        // Header: format byte 0xFF, track, sector, sectors until the track gap.
        uint32_t header = 0xFF000000u | (uint32_t)(track & 0xFF) << 16 | (uint32_t)sector << 8 |
                          (uint32_t)(TRACK_SECTORS - sector);
        put_odd_even(words, pos, header, previous);
        for (int i = 0; i < 4; i++) // the label: 16 zero bytes, unused by AmigaDOS
            put_odd_even(words, pos, 0, previous);
        put_odd_even(words, pos, checksum_of(header), previous);

        uint32_t data_sum = 0;
        for (int i = 0; i < SECTOR_LONGS; i++)
            data_sum ^= checksum_of(big_endian_long(data + 4 * i));
        put_odd_even(words, pos, data_sum, previous);
        for (int i = 0; i < SECTOR_LONGS; i++)
            put_long(words, pos, mfm_long((big_endian_long(data + 4 * i) >> 1) & DATA_BITS, previous));
        for (int i = 0; i < SECTOR_LONGS; i++)
            put_long(words, pos, mfm_long(big_endian_long(data + 4 * i) & DATA_BITS, previous));
    }
    words[pos++] = gap_word(previous);
    while (pos < MFM_TRACK_WORDS)
        words[pos++] = 0xAAAA;
}
