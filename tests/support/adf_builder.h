// Writes 880 KB Amiga floppy images with an OFS or FFS file system for
// tests: boot block, root block, directories, files with data and extension
// blocks, hash chains, the allocation bitmap and every block checksum, as
// AmigaDOS lays them out. Its output is checked against Debian's unadf, so
// that the reader under test and this builder cannot share a mistake.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class AdfFs : uint8_t {
    ofs = 0, // DOS\0: data blocks with a 24-byte header and 488 data bytes
    ffs = 1, // DOS\1: data blocks of 512 plain bytes
};

// An AmigaDOS DateStamp.
struct AdfDate {
    uint32_t days;    // ds_Days: days since 1 January 1978
    uint32_t minutes; // ds_Minute: minutes since midnight
    uint32_t ticks;   // ds_Tick: 1/50 s within the minute
};

// What the root block says about the volume.
struct AdfVolume {
    std::string name;    // disk name, at most 30 characters
    AdfDate root_date;   // root's own alteration date (offset 420)
    AdfDate altered;     // last alteration of the disk (offset 472)
    AdfDate created;     // creation of the file system (offset 484)
};

// What a directory entry holds besides its name and contents.
struct AdfEntry {
    AdfDate date{5000, 600, 150}; // the entry's date
    std::string comment;          // file note, at most 79 characters
    uint32_t protection = 0;      // protection bits (0: readable, writable, executable, deletable)
};

// Kind of each block, for the bitmap and the checksums written at the end.
enum class AdfBlock : uint8_t { free, boot, root, bitmap, header, extension, ofs_data, ffs_data };

// An image being written. Entries are added in any order; adf_finish writes
// the bitmap and the checksums.
struct AdfBuilder {
    std::vector<uint8_t> image;  // the 901,120-byte image
    AdfFs fs;                    // its file system
    std::vector<AdfBlock> kinds; // per block: what it holds
    uint32_t cursor;             // where the next allocation starts looking
};

constexpr uint32_t ADF_BYTES = 901120;  // bytes of an 880 KB floppy image
constexpr uint32_t ADF_BLOCKS = 1760;   // blocks of 512 bytes
constexpr uint32_t ADF_ROOT = 880;      // the root block
constexpr uint32_t ADF_BITMAP = 881;    // where the builder puts the one bitmap block

AdfBuilder adf_create(AdfFs fs, const AdfVolume& volume);
// Adds a directory to the directory whose header is parent; returns its header.
uint32_t adf_add_dir(AdfBuilder& b, uint32_t parent, const std::string& name,
                     const AdfEntry& entry = {});
// Adds a file; returns its header block. Names of up to 31 characters are
// written (31 only to test readers: AmigaDOS itself stops at 30).
uint32_t adf_add_file(AdfBuilder& b, uint32_t parent, const std::string& name,
                      std::span<const uint8_t> data, const AdfEntry& entry = {});
// Writes the bitmap and every checksum; the image is then complete.
void adf_finish(AdfBuilder& b);

// Hash bucket of a name in a directory table (AmigaDOS without international mode).
uint32_t adf_hash(const std::string& name);

// Big-endian long access to a block of an image, for building and for
// deliberate damage in tests.
uint32_t adf_get32(std::span<const uint8_t> image, uint32_t block, uint32_t offset);
void adf_put32(std::span<uint8_t> image, uint32_t block, uint32_t offset, uint32_t value);

// The value a block's checksum long must hold. Header, extension and OFS data
// blocks keep it at offset 20, bitmap blocks at offset 0; the boot block's
// spans both blocks 0 and 1 with end-around carry and sits at byte 4.
uint32_t adf_block_checksum(std::span<const uint8_t> block, uint32_t checksum_offset);
uint32_t adf_boot_checksum(std::span<const uint8_t> image);
// Whether the bitmap block at bitmap marks block as free.
bool adf_bitmap_free(std::span<const uint8_t> image, uint32_t bitmap, uint32_t block);

// Bytes that differ from block to block, so a misplaced block shows.
std::vector<uint8_t> adf_pattern(uint32_t size, uint32_t seed);

// One entry found by adf_walk.
struct AdfWalked {
    std::string path; // path from the root, "/" between names
    uint32_t block;   // its header block
    uint32_t parent;  // its directory's header block
    bool dir;         // a directory
};

// Every entry below the root, found by following the hash tables and chains
// directly (independently of the reader under test). When blocks is given,
// it receives every block in use that the walk reaches: root, bitmap,
// headers, extension blocks, data blocks and (on directory-cache disks) the
// cache blocks. Throws std::invalid_argument unless the image holds exactly
// ADF_BYTES bytes.
std::vector<AdfWalked> adf_walk(std::span<const uint8_t> image, std::vector<uint32_t>* blocks = nullptr);
