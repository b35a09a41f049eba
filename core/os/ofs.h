// Read-only access to an Amiga floppy's file system (OFS or FFS) straight from
// the image bytes in host memory. Every function is stateless and gets the
// image again; nothing is written, cached or allocated. The image is outside
// input: every block number taken from it is range-checked before use.
#pragma once
#include <cstdint>

constexpr uint32_t OFS_BLOCK_BYTES = 512;      // bytes per floppy block
constexpr uint32_t OFS_BLOCKS = 1760;          // blocks of an 880 KB floppy
constexpr uint32_t OFS_ROOT_BLOCK = 880;       // the root block of a floppy
constexpr uint32_t OFS_HASH_SIZE = 72;         // hash-table slots; also data pointers per table block
constexpr uint32_t OFS_NOT_FOUND = 0xFFFFFFFF; // lookup result when there is no such entry

// One directory entry of a disk, as hle_ofs_entry fills it.
struct OfsEntryInfo {
    int32_t type;        // sec_type: 1 root, 2 directory, negative file
    uint32_t size;       // byte_size: file size in bytes; 0 for directories
    uint32_t blocks;     // data blocks of the file (488 bytes each on OFS, 512 on FFS)
    uint32_t protection; // protect: protection bits as stored
    uint32_t parent;     // parent: header block of the parent directory
    uint32_t days;       // days: date, days since 1 January 1978
    uint32_t minutes;    // mins: time, minutes since midnight
    uint32_t ticks;      // ticks: time, 1/50 s within the minute
    char name[32];       // file name, NUL-terminated, at most 31 characters
    char comment[80];    // file comment, NUL-terminated, at most 79 characters
};
static_assert(sizeof(OfsEntryInfo) == 144);

// Hash bucket 0..71 of a name in a directory's hash table (ASCII letters
// folded to upper case; other bytes taken as they are).
uint32_t hle_ofs_hash(const char* name);

// The volume name into name (32 bytes, NUL-terminated): 0, or -1 when the
// image holds no DOS\0 or DOS\1 volume.
int hle_ofs_volume(const uint8_t* image, char* name);

// The volume's last alteration date from the root block.
void hle_ofs_volume_date(const uint8_t* image, uint32_t& days, uint32_t& minutes, uint32_t& ticks);

// The header block of the entry called name in the directory whose header
// is dir (880 for the root), or OFS_NOT_FOUND.
uint32_t hle_ofs_lookup(const uint8_t* image, uint32_t dir, const char* name);

// Describes the entry whose header is block: 0, or -1 when it is no header.
int hle_ofs_entry(const uint8_t* image, uint32_t block, OfsEntryInfo& info);

// Copies up to length bytes of the file whose header is header, from byte
// offset on, into buffer; returns the bytes copied. A damaged file gives a
// short read.
uint32_t hle_ofs_read(const uint8_t* image, uint32_t header, uint32_t offset, uint8_t* buffer,
                      uint32_t length);
