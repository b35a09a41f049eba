#include "tests/support/adf_builder.h"

#include <algorithm>
#include <stdexcept>

// Byte offsets inside a 512-byte block.
namespace {
constexpr uint32_t TYPE = 0;          // primary type
constexpr uint32_t HEADER_KEY = 4;    // the block's own number
constexpr uint32_t HIGH_SEQ = 8;      // pointers used in the table
constexpr uint32_t HT_SIZE = 12;      // root: hash-table size; OFS data: bytes held
constexpr uint32_t FIRST_DATA = 16;   // file header: first data block; OFS data: next data block
constexpr uint32_t CHECKSUM = 20;     // makes the block's longs sum to 0
constexpr uint32_t TABLE = 24;        // 72 longs: hash table or data-block pointers (from the end)
constexpr uint32_t BM_FLAG = 312;     // root: -1 while the bitmap is valid
constexpr uint32_t BM_PAGES = 316;    // root: bitmap block pointers
constexpr uint32_t PROTECT = 320;
constexpr uint32_t BYTE_SIZE = 324;
constexpr uint32_t COMMENT = 328;     // length byte, then the characters
constexpr uint32_t DATE = 420;        // days, minutes, ticks
constexpr uint32_t NAME = 432;        // length byte, then the characters
constexpr uint32_t DISK_DATE = 472;   // root: last alteration of the disk
constexpr uint32_t CREATE_DATE = 484; // root: creation of the file system
constexpr uint32_t HASH_CHAIN = 496;
constexpr uint32_t PARENT = 500;
constexpr uint32_t EXTENSION = 504;
constexpr uint32_t SEC_TYPE = 508;

constexpr uint32_t T_HEADER = 2;
constexpr uint32_t T_DATA = 8;
constexpr uint32_t T_LIST = 16;
constexpr uint32_t ST_ROOT = 1;
constexpr uint32_t ST_USERDIR = 2;
constexpr uint32_t ST_FILE = (uint32_t)-3;

constexpr uint32_t BLOCK = 512;
constexpr uint32_t SLOTS = 72;        // hash slots, and data pointers per table block
constexpr uint32_t OFS_PAYLOAD = 488; // data bytes of an OFS data block
constexpr uint32_t OFS_HEADER = 24;   // header bytes of an OFS data block
} // namespace

uint32_t adf_get32(std::span<const uint8_t> image, uint32_t block, uint32_t offset)
{
    const uint8_t* p = &image[block * BLOCK + offset];
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

void adf_put32(std::span<uint8_t> image, uint32_t block, uint32_t offset, uint32_t value)
{
    uint8_t* p = &image[block * BLOCK + offset];
    p[0] = (uint8_t)(value >> 24);
    p[1] = (uint8_t)(value >> 16);
    p[2] = (uint8_t)(value >> 8);
    p[3] = (uint8_t)value;
}

uint32_t adf_hash(const std::string& name)
{
    uint32_t hash = (uint32_t)name.size();
    for (unsigned char c : name) {
        unsigned char upper = (c >= 'a' && c <= 'z') ? (unsigned char)(c - 'a' + 'A') : c;
        hash = (hash * 13 + upper) & 0x7FF;
    }
    return hash % SLOTS;
}

uint32_t adf_block_checksum(std::span<const uint8_t> block, uint32_t checksum_offset)
{
    uint32_t sum = 0;
    for (uint32_t offset = 0; offset < BLOCK; offset += 4)
        if (offset != checksum_offset)
            sum += adf_get32(block, 0, offset);
    return 0u - sum;
}

uint32_t adf_boot_checksum(std::span<const uint8_t> image)
{
    uint32_t sum = 0;
    for (uint32_t offset = 0; offset < 2 * BLOCK; offset += 4) {
        if (offset == 4)
            continue;
        uint32_t before = sum;
        sum += adf_get32(image, 0, offset);
        if (sum < before)
            sum++;
    }
    return ~sum;
}

// Bitmap block: a checksum long, then one bit per block from block 2 on,
// 32 blocks to a long, the lowest bit first; a set bit is a free block.
bool adf_bitmap_free(std::span<const uint8_t> image, uint32_t bitmap, uint32_t block)
{
    uint32_t bit = block - 2;
    return (adf_get32(image, bitmap, 4 + 4 * (bit / 32)) >> (bit % 32) & 1) != 0;
}

std::vector<uint8_t> adf_pattern(uint32_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 0x9E3779B9u;
    for (uint32_t i = 0; i < size; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = (uint8_t)(x >> 24);
    }
    return bytes;
}

static void put_string(AdfBuilder& b, uint32_t block, uint32_t offset, const std::string& text,
                       size_t limit, const char* what)
{
    if (text.size() > limit)
        throw std::invalid_argument(std::string(what) + " too long: " + text);
    b.image[block * BLOCK + offset] = (uint8_t)text.size();
    for (size_t i = 0; i < text.size(); i++)
        b.image[block * BLOCK + offset + 1 + i] = (uint8_t)text[i];
}

static void put_date(AdfBuilder& b, uint32_t block, uint32_t offset, const AdfDate& date)
{
    adf_put32(b.image, block, offset, date.days);
    adf_put32(b.image, block, offset + 4, date.minutes);
    adf_put32(b.image, block, offset + 8, date.ticks);
}

AdfBuilder adf_create(AdfFs fs, const AdfVolume& volume)
{
    AdfBuilder b;
    b.image.assign(ADF_BYTES, 0);
    b.fs = fs;
    b.kinds.assign(ADF_BLOCKS, AdfBlock::free);
    b.kinds[0] = b.kinds[1] = AdfBlock::boot;
    b.kinds[ADF_ROOT] = AdfBlock::root;
    b.kinds[ADF_BITMAP] = AdfBlock::bitmap;
    b.cursor = ADF_BITMAP + 1;

    b.image[0] = 'D';
    b.image[1] = 'O';
    b.image[2] = 'S';
    b.image[3] = (uint8_t)fs;
    adf_put32(b.image, 0, 8, ADF_ROOT);

    adf_put32(b.image, ADF_ROOT, TYPE, T_HEADER);
    adf_put32(b.image, ADF_ROOT, HT_SIZE, SLOTS);
    adf_put32(b.image, ADF_ROOT, BM_FLAG, 0xFFFFFFFF);
    adf_put32(b.image, ADF_ROOT, BM_PAGES, ADF_BITMAP);
    put_date(b, ADF_ROOT, DATE, volume.root_date);
    put_string(b, ADF_ROOT, NAME, volume.name, 30, "volume name");
    put_date(b, ADF_ROOT, DISK_DATE, volume.altered);
    put_date(b, ADF_ROOT, CREATE_DATE, volume.created);
    adf_put32(b.image, ADF_ROOT, SEC_TYPE, ST_ROOT);
    return b;
}

// Blocks are handed out upward from the bitmap, then from the start of the
// disk, as AmigaDOS fills a floppy outward from its middle.
static uint32_t allocate(AdfBuilder& b, AdfBlock kind)
{
    for (uint32_t tried = 0; tried < ADF_BLOCKS; tried++) {
        uint32_t block = b.cursor;
        b.cursor = b.cursor + 1 < ADF_BLOCKS ? b.cursor + 1 : 2;
        if (b.kinds[block] == AdfBlock::free) {
            b.kinds[block] = kind;
            return block;
        }
    }
    throw std::length_error("disk full");
}

static bool same_name(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        auto fold = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
        if (fold((unsigned char)a[i]) != fold((unsigned char)b[i]))
            return false;
    }
    return true;
}

static std::string stored_name(const AdfBuilder& b, uint32_t block)
{
    const uint8_t* field = &b.image[block * BLOCK + NAME];
    return std::string((const char*)field + 1, field[0]);
}

// Writes the common part of a new header and links it at the end of its
// hash chain in the parent directory.
static uint32_t new_header(AdfBuilder& b, uint32_t parent, const std::string& name,
                           const AdfEntry& entry, uint32_t sec_type)
{
    if (parent >= ADF_BLOCKS || (b.kinds[parent] != AdfBlock::root &&
                                 (b.kinds[parent] != AdfBlock::header ||
                                  adf_get32(b.image, parent, SEC_TYPE) != ST_USERDIR)))
        throw std::invalid_argument("parent is no directory");
    if (name.empty())
        throw std::invalid_argument("empty name");
    uint32_t slot = TABLE + 4 * adf_hash(name);
    uint32_t link_block = parent, link_offset = slot;
    for (uint32_t at = adf_get32(b.image, parent, slot); at != 0;
         at = adf_get32(b.image, at, HASH_CHAIN)) {
        if (same_name(stored_name(b, at), name))
            throw std::invalid_argument("name already in the directory: " + name);
        link_block = at;
        link_offset = HASH_CHAIN;
    }

    uint32_t block = allocate(b, AdfBlock::header);
    adf_put32(b.image, block, TYPE, T_HEADER);
    adf_put32(b.image, block, HEADER_KEY, block);
    adf_put32(b.image, block, PROTECT, entry.protection);
    put_string(b, block, COMMENT, entry.comment, 79, "comment");
    put_date(b, block, DATE, entry.date);
    put_string(b, block, NAME, name, 31, "name");
    adf_put32(b.image, block, PARENT, parent);
    adf_put32(b.image, block, SEC_TYPE, sec_type);
    adf_put32(b.image, link_block, link_offset, block);
    return block;
}

uint32_t adf_add_dir(AdfBuilder& b, uint32_t parent, const std::string& name, const AdfEntry& entry)
{
    return new_header(b, parent, name, entry, ST_USERDIR);
}

uint32_t adf_add_file(AdfBuilder& b, uint32_t parent, const std::string& name,
                      std::span<const uint8_t> data, const AdfEntry& entry)
{
    uint32_t header = new_header(b, parent, name, entry, ST_FILE);
    adf_put32(b.image, header, BYTE_SIZE, (uint32_t)data.size());

    bool ofs = b.fs == AdfFs::ofs;
    uint32_t payload = ofs ? OFS_PAYLOAD : BLOCK;
    uint32_t count = (uint32_t)((data.size() + payload - 1) / payload);
    uint32_t table = header;    // header or extension block holding the pointers
    uint32_t in_table = 0;      // pointers written to it
    uint32_t previous = 0;      // the OFS data block before this one
    for (uint32_t i = 0; i < count; i++) {
        if (in_table == SLOTS) {
            uint32_t extension = allocate(b, AdfBlock::extension);
            adf_put32(b.image, extension, TYPE, T_LIST);
            adf_put32(b.image, extension, HEADER_KEY, extension);
            adf_put32(b.image, extension, PARENT, header);
            adf_put32(b.image, extension, SEC_TYPE, ST_FILE);
            adf_put32(b.image, table, EXTENSION, extension);
            table = extension;
            in_table = 0;
        }
        uint32_t block = allocate(b, ofs ? AdfBlock::ofs_data : AdfBlock::ffs_data);
        size_t start = (size_t)i * payload;
        size_t length = std::min<size_t>(payload, data.size() - start);
        uint8_t* target = &b.image[block * BLOCK + (ofs ? OFS_HEADER : 0)];
        std::copy(data.begin() + start, data.begin() + start + length, target);
        if (ofs) {
            adf_put32(b.image, block, TYPE, T_DATA);
            adf_put32(b.image, block, HEADER_KEY, header);
            adf_put32(b.image, block, HIGH_SEQ, i + 1); // seq_num, counted from 1
            adf_put32(b.image, block, HT_SIZE, (uint32_t)length);
            if (previous)
                adf_put32(b.image, previous, FIRST_DATA, block); // next_data
            previous = block;
        }
        if (i == 0)
            adf_put32(b.image, header, FIRST_DATA, block);
        adf_put32(b.image, table, TABLE + 4 * (SLOTS - 1 - in_table), block);
        in_table++;
        adf_put32(b.image, table, HIGH_SEQ, in_table);
    }
    return header;
}

void adf_finish(AdfBuilder& b)
{
    for (uint32_t block = 2; block < ADF_BLOCKS; block++) {
        if (b.kinds[block] != AdfBlock::free)
            continue;
        uint32_t bit = block - 2;
        uint32_t offset = 4 + 4 * (bit / 32);
        adf_put32(b.image, ADF_BITMAP, offset,
                  adf_get32(b.image, ADF_BITMAP, offset) | 1u << (bit % 32));
    }
    for (uint32_t block = 2; block < ADF_BLOCKS; block++) {
        std::span<const uint8_t> bytes(&b.image[block * BLOCK], BLOCK);
        switch (b.kinds[block]) {
        case AdfBlock::root:
        case AdfBlock::header:
        case AdfBlock::extension:
        case AdfBlock::ofs_data:
            adf_put32(b.image, block, CHECKSUM, adf_block_checksum(bytes, CHECKSUM));
            break;
        case AdfBlock::bitmap:
            adf_put32(b.image, block, 0, adf_block_checksum(bytes, 0));
            break;
        default:
            break;
        }
    }
    adf_put32(b.image, 0, 4, adf_boot_checksum(b.image));
}

namespace {
struct Walker {
    std::span<const uint8_t> image;
    std::vector<AdfWalked>& found;
    std::vector<uint32_t>* blocks;
    uint32_t steps = 0; // bounds the walk on a looped disk

    bool in_range(uint32_t block) { return block >= 2 && block < ADF_BLOCKS && steps++ < 100000; }

    void note(uint32_t block)
    {
        if (blocks)
            blocks->push_back(block);
    }

    // Directory-cache blocks hang off a directory's extension field and
    // link on at offset 16.
    void cache_blocks(uint32_t dir)
    {
        if (!(image[3] & 4))
            return;
        for (uint32_t at = adf_get32(image, dir, EXTENSION); in_range(at);
             at = adf_get32(image, at, FIRST_DATA))
            note(at);
    }

    void file_blocks(uint32_t header)
    {
        for (uint32_t table = header; in_range(table); table = adf_get32(image, table, EXTENSION)) {
            if (table != header)
                note(table);
            uint32_t count = std::min(adf_get32(image, table, HIGH_SEQ), SLOTS);
            for (uint32_t i = 0; i < count; i++)
                note(adf_get32(image, table, TABLE + 4 * (SLOTS - 1 - i)));
        }
    }

    void dir(uint32_t block, const std::string& path)
    {
        cache_blocks(block);
        for (uint32_t slot = 0; slot < SLOTS; slot++) {
            for (uint32_t at = adf_get32(image, block, TABLE + 4 * slot); in_range(at);
                 at = adf_get32(image, at, HASH_CHAIN)) {
                const uint8_t* name = &image[at * BLOCK + NAME];
                std::string full = path + std::string((const char*)name + 1, std::min<uint8_t>(name[0], 31));
                bool is_dir = adf_get32(image, at, SEC_TYPE) == ST_USERDIR;
                found.push_back({full, at, block, is_dir});
                note(at);
                if (is_dir)
                    dir(at, full + "/");
                else
                    file_blocks(at);
            }
        }
    }
};
} // namespace

std::vector<AdfWalked> adf_walk(std::span<const uint8_t> image, std::vector<uint32_t>* blocks)
{
    // An image that could not be read is empty; the walk reads any block
    // a link names, so it needs all of them.
    if (image.size() != ADF_BYTES)
        throw std::invalid_argument("adf_walk: an image of " + std::to_string(image.size()) +
                                    " bytes, not " + std::to_string(ADF_BYTES));
    std::vector<AdfWalked> found;
    Walker walker{image, found, blocks};
    walker.note(ADF_ROOT);
    for (uint32_t i = 0; i < 25; i++) {
        uint32_t bitmap = adf_get32(image, ADF_ROOT, BM_PAGES + 4 * i);
        if (walker.in_range(bitmap))
            walker.note(bitmap);
    }
    walker.dir(ADF_ROOT, "");
    return found;
}
