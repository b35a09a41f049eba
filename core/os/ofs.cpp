#include "core/os/ofs.h"

#include <cstring>

// Block layout shared by the root, directory, file header and file extension
// blocks (byte offsets; every field is a big-endian long unless noted):
//
//   0    type         2 header, 16 extension (T_LIST), 8 OFS data block
//   8    high_seq     data-block pointers used in this block's table
//   24   table        72 longs: hash table (root, directories) or data-block
//                     pointers (files), the first data block at 308, going down
//   320  protect      protection bits
//   324  byte_size    file size in bytes
//   328  comment      BCPL string: length byte, then up to 79 characters
//   420  date         days since 1978, minutes, ticks of 1/50 s
//   432  name         BCPL string: length byte, then up to 30 characters
//   472  volume date  root only: last alteration of the disk
//   496  hash_chain   next entry with the same hash, 0 at the end
//   500  parent       header block of the parent directory
//   504  extension    next extension block of a file, 0 at the end
//   508  sec_type     1 root, 2 directory, negative file
constexpr uint32_t OFS_TYPE = 0;
constexpr uint32_t OFS_HIGH_SEQ = 8;
constexpr uint32_t OFS_TABLE = 24;
constexpr uint32_t OFS_FIRST_POINTER = 308;
constexpr uint32_t OFS_PROTECT = 320;
constexpr uint32_t OFS_BYTE_SIZE = 324;
constexpr uint32_t OFS_COMMENT = 328;
constexpr uint32_t OFS_DATE = 420;
constexpr uint32_t OFS_NAME = 432;
constexpr uint32_t OFS_VOLUME_DATE = 472;
constexpr uint32_t OFS_HASH_CHAIN = 496;
constexpr uint32_t OFS_PARENT = 500;
constexpr uint32_t OFS_EXTENSION = 504;
constexpr uint32_t OFS_SEC_TYPE = 508;

// OFS data blocks: type 8, the bytes held at offset 12, the data from 24.
constexpr uint32_t OFS_DATA_SIZE = 12;
constexpr uint32_t OFS_DATA = 24;
constexpr uint32_t OFS_DATA_BYTES = 488;

constexpr uint32_t T_HEADER = 2;
constexpr uint32_t T_LIST = 16;
constexpr uint32_t T_DATA = 8;
constexpr int32_t ST_ROOT = 1;

constexpr uint32_t OFS_MAX_NAME = 30;    // longest name a directory can hold
constexpr uint32_t OFS_NAME_READ = 31;   // name bytes read from a block at most
constexpr uint32_t OFS_COMMENT_READ = 79; // comment bytes read at most

// A file on a floppy has fewer than OFS_BLOCKS data blocks, so its extension
// chain is at most this long; a longer walk can only be a corrupt chain.
constexpr uint32_t OFS_MAX_EXTENSIONS = OFS_BLOCKS / OFS_HASH_SIZE + 1;

static uint32_t be32(const uint8_t* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Blocks 0 and 1 are the boot block; nothing else lies outside the image.
static bool ofs_valid(uint32_t block)
{
    return block >= 2 && block < OFS_BLOCKS;
}

// Only for a block that passed ofs_valid.
static uint32_t ofs_long(const uint8_t* image, uint32_t block, uint32_t offset)
{
    return be32(image + block * OFS_BLOCK_BYTES + offset);
}

static bool ofs_is_header(const uint8_t* image, uint32_t block)
{
    return ofs_valid(block) && ofs_long(image, block, OFS_TYPE) == T_HEADER;
}

static bool ofs_is_file(const uint8_t* image, uint32_t block)
{
    return ofs_is_header(image, block) && (int32_t)ofs_long(image, block, OFS_SEC_TYPE) < 0;
}

// Bit 0 of the boot block's file-system flag marks the fast file system in
// every DOS\n variant (1, and 3 and 5 with international names or directory
// caches): its data blocks are 512 plain bytes. Otherwise data blocks carry
// a 24-byte header and 488 bytes of data.
static bool ofs_ffs(const uint8_t* image)
{
    return (image[3] & 1) != 0;
}

static uint8_t ofs_upper(uint8_t c)
{
    return c >= 'a' && c <= 'z' ? (uint8_t)(c - 32) : c;
}

// Copies a BCPL string (length byte, characters) of at most limit bytes and
// ends it with a NUL; out has room for limit + 1 bytes.
static void ofs_string(const uint8_t* field, uint32_t limit, char* out)
{
    uint32_t length = field[0] < limit ? field[0] : limit;
    std::memcpy(out, field + 1, length);
    out[length] = '\0';
}

uint32_t hle_ofs_hash(const char* name)
{
    if (!name)
        return 0;
    uint32_t h = (uint32_t)std::strlen(name);
    for (const char* c = name; *c; c++)
        h = (h * 13 + ofs_upper((uint8_t)*c)) & 0x7FF;
    return h % OFS_HASH_SIZE;
}

int hle_ofs_volume(const uint8_t* image, char* name)
{
    if (!image || image[0] != 'D' || image[1] != 'O' || image[2] != 'S' || image[3] > 1)
        return -1;
    if (ofs_long(image, OFS_ROOT_BLOCK, OFS_TYPE) != T_HEADER ||
        (int32_t)ofs_long(image, OFS_ROOT_BLOCK, OFS_SEC_TYPE) != ST_ROOT)
        return -1;
    ofs_string(image + OFS_ROOT_BLOCK * OFS_BLOCK_BYTES + OFS_NAME, OFS_NAME_READ, name);
    return 0;
}

void hle_ofs_volume_date(const uint8_t* image, uint32_t& days, uint32_t& minutes, uint32_t& ticks)
{
    days = minutes = ticks = 0;
    if (!image)
        return;
    days = ofs_long(image, OFS_ROOT_BLOCK, OFS_VOLUME_DATE);
    minutes = ofs_long(image, OFS_ROOT_BLOCK, OFS_VOLUME_DATE + 4);
    ticks = ofs_long(image, OFS_ROOT_BLOCK, OFS_VOLUME_DATE + 8);
}

// Names compare with ASCII letters folded; a and b are NUL-terminated.
static bool ofs_same_name(const char* a, const char* b)
{
    for (;; a++, b++) {
        if (ofs_upper((uint8_t)*a) != ofs_upper((uint8_t)*b))
            return false;
        if (!*a)
            return true;
    }
}

uint32_t hle_ofs_lookup(const uint8_t* image, uint32_t dir, const char* name)
{
    if (!image || !name || !ofs_is_header(image, dir))
        return OFS_NOT_FOUND;
    // Bounded scan: the name may be anything the guest passed.
    uint32_t length = 0;
    while (length <= OFS_MAX_NAME && name[length])
        length++;
    if (length > OFS_MAX_NAME)
        return OFS_NOT_FOUND;

    uint32_t block = ofs_long(image, dir, OFS_TABLE + 4 * hle_ofs_hash(name));
    // A chain longer than the disk has blocks is a loop.
    for (uint32_t compared = 0; block != 0 && compared < OFS_BLOCKS; compared++) {
        if (!ofs_is_header(image, block))
            return OFS_NOT_FOUND;
        char stored[OFS_NAME_READ + 1];
        ofs_string(image + block * OFS_BLOCK_BYTES + OFS_NAME, OFS_NAME_READ, stored);
        if (ofs_same_name(stored, name))
            return block;
        block = ofs_long(image, block, OFS_HASH_CHAIN);
    }
    return OFS_NOT_FOUND;
}

int hle_ofs_entry(const uint8_t* image, uint32_t block, OfsEntryInfo& info)
{
    if (!image || !ofs_is_header(image, block))
        return -1;
    info = {};
    info.type = (int32_t)ofs_long(image, block, OFS_SEC_TYPE);
    if (info.type < 0) {
        uint32_t per_block = ofs_ffs(image) ? OFS_BLOCK_BYTES : OFS_DATA_BYTES;
        info.size = ofs_long(image, block, OFS_BYTE_SIZE);
        // Rounded up without overflow: a corrupt size may be near 2^32.
        info.blocks = info.size / per_block + (info.size % per_block != 0);
    }
    info.protection = ofs_long(image, block, OFS_PROTECT);
    info.parent = ofs_long(image, block, OFS_PARENT);
    info.days = ofs_long(image, block, OFS_DATE);
    info.minutes = ofs_long(image, block, OFS_DATE + 4);
    info.ticks = ofs_long(image, block, OFS_DATE + 8);
    const uint8_t* header = image + block * OFS_BLOCK_BYTES;
    ofs_string(header + OFS_NAME, OFS_NAME_READ, info.name);
    ofs_string(header + OFS_COMMENT, OFS_COMMENT_READ, info.comment);
    return 0;
}

// The walk along a file's table blocks: the header holds the pointers to data
// blocks 0-71, each extension block the next 72. Reads only go forward, so
// the walk keeps its place; the blocks passed are kept to see a loop.
struct OfsTableWalk {
    uint32_t table;                         // current table block (header or extension)
    uint32_t first;                         // file's data-block number of its first entry
    uint32_t passed[OFS_MAX_EXTENSIONS];    // extension blocks followed so far
    uint32_t passed_count;                  // entries used in passed
};

// Moves the walk to the table block holding data block index; false when the
// chain is broken, wrongly typed, looped or longer than a floppy allows.
static bool ofs_walk_to(const uint8_t* image, uint32_t header, OfsTableWalk& walk, uint32_t index)
{
    while (index - walk.first >= OFS_HASH_SIZE) {
        uint32_t next = ofs_long(image, walk.table, OFS_EXTENSION);
        if (!ofs_valid(next) || ofs_long(image, next, OFS_TYPE) != T_LIST || next == header ||
            walk.passed_count == OFS_MAX_EXTENSIONS)
            return false;
        for (uint32_t k = 0; k < walk.passed_count; k++)
            if (walk.passed[k] == next)
                return false;
        walk.passed[walk.passed_count++] = next;
        walk.table = next;
        walk.first += OFS_HASH_SIZE;
    }
    return true;
}

uint32_t hle_ofs_read(const uint8_t* image, uint32_t header, uint32_t offset, uint8_t* buffer,
                      uint32_t length)
{
    if (!image || !buffer || !ofs_is_file(image, header))
        return 0;
    uint32_t size = ofs_long(image, header, OFS_BYTE_SIZE);
    if (offset >= size)
        return 0;
    uint32_t wanted = length < size - offset ? length : size - offset;
    bool ffs = ofs_ffs(image);
    uint32_t per_block = ffs ? OFS_BLOCK_BYTES : OFS_DATA_BYTES;

    OfsTableWalk walk{};
    walk.table = header;
    uint32_t copied = 0;
    while (copied < wanted) {
        uint32_t p = offset + copied;
        uint32_t index = p / per_block;
        uint32_t pos = p % per_block;
        // No floppy holds that many data blocks; this also bounds the walk.
        if (index >= OFS_BLOCKS || !ofs_walk_to(image, header, walk, index))
            break;
        uint32_t slot = index - walk.first;
        if (slot >= ofs_long(image, walk.table, OFS_HIGH_SEQ))
            break;
        uint32_t data = ofs_long(image, walk.table, OFS_FIRST_POINTER - 4 * slot);
        if (!ofs_valid(data))
            break;
        uint32_t avail;
        const uint8_t* source = image + data * OFS_BLOCK_BYTES;
        if (ffs) {
            uint32_t left = size - index * OFS_BLOCK_BYTES;
            avail = left < OFS_BLOCK_BYTES ? left : OFS_BLOCK_BYTES;
        } else {
            if (ofs_long(image, data, OFS_TYPE) != T_DATA)
                break;
            avail = ofs_long(image, data, OFS_DATA_SIZE);
            if (avail > OFS_DATA_BYTES)
                break;
            source += OFS_DATA;
        }
        if (pos >= avail)
            break;
        uint32_t n = avail - pos < wanted - copied ? avail - pos : wanted - copied;
        std::memcpy(buffer + copied, source + pos, n);
        copied += n;
    }
    return copied;
}
