// Recognising the game's disks by their contents, for images whose CRC-32 is
// not in the known-dump table. The expected values come from game/dumps.txt.
#include "game/vorthane.h"

#include "core/machine/amiga.h"
#include "game_dumps.h"

// The third track of a DD disk: cylinder 1, head 0, 11 sectors of 512 bytes.
constexpr uint32_t DISK1_TRACK_OFFSET = 2 * 11 * 512;
constexpr uint32_t DISK1_TRACK_LENGTH = 11 * 512;
// The bootblock: the first two sectors.
constexpr uint32_t BOOTBLOCK_LENGTH = 2 * 512;

static int crc_listed(uint32_t crc, const uint32_t* list, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        if (list[i] == crc)
            return 1;
    return 0;
}

int vorthane_match_disk1(const uint8_t* image, uint32_t length, const uint32_t* crcs,
                         uint32_t count)
{
    if (!image || length != ADF_SIZE)
        return 0;
    uint32_t crc = amiga_crc32(image + DISK1_TRACK_OFFSET, DISK1_TRACK_LENGTH);
    return crc_listed(crc, crcs, count);
}

int vorthane_match_disk2(const uint8_t* image, uint32_t length, const uint32_t* crcs,
                         uint32_t count)
{
    if (!image || length != ADF_SIZE)
        return 0;
    uint32_t crc = amiga_crc32(image, BOOTBLOCK_LENGTH);
    return crc_listed(crc, crcs, count);
}

int vorthane_identify_disk1(const uint8_t* image, uint32_t length)
{
    return vorthane_match_disk1(image, length, expected_disk1_track, expected_disk1_track_count);
}

int vorthane_identify_disk2(const uint8_t* image, uint32_t length)
{
    return vorthane_match_disk2(image, length, expected_disk2_boot, expected_disk2_boot_count);
}
