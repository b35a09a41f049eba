/*
 * Builds ADF images, gzip streams and ZIP archives in memory, and finds or patches fields inside
 * them. The gzip header and trailer are written by hand around a raw deflate stream from zlib, so
 * that tests can choose the optional fields, while libzip writes the archives. The offset helpers
 * rely on the layout these builders produce, such as a ZIP without an archive comment.
 */
#include "tests/support/disk_files.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/machine/amiga.h"
#include "tests/support/crc_forge.h"

Bytes adf_image(const char* mark, uint32_t seed)
{
    Bytes image(ADF_SIZE, 0);
    for (uint32_t block = 0; block < ADF_SIZE / 512; block++) {
        // The product wraps modulo 2^32. The value sits at bytes 4 to 7 of its block, clear of the
        // mark, which takes the last four bytes of block 1.
        uint32_t value = seed * 2654435761u + block * 40503u;
        std::memcpy(&image[block * 512 + 4], &value, 4);
    }
    if (mark)
        std::memcpy(&image[1020], mark, 4);
    return image;
}

Bytes adf_image_crc(const char* mark, uint32_t seed, uint32_t crc)
{
    Bytes image = adf_image(mark, seed);
    crc_forge(image.data(), ADF_SIZE, crc);
    return image;
}

Bytes boot_disk(const unsigned char* bootblock, size_t size)
{
    Bytes image = adf_image("TST1", 1);
    // A failed EXPECT_EQ does not stop the function, so the copy below limits the size itself. A
    // full bootblock also covers offset 1020 and replaces the mark there.
    EXPECT_EQ(size, 1024u);
    std::copy(bootblock, bootblock + std::min<size_t>(size, 1024), image.begin());
    return image;
}

static void put_le32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        out.push_back((uint8_t)(value >> (8 * i)));
}

Bytes gzip_bytes(const Bytes& data, const GzipFields& fields)
{
    // Each optional field has its own flag bit: extra data and a name together give 4 | 8 = 12.
    uint8_t flags = (fields.header_crc ? 2 : 0) | (fields.extra_flag ? 4 : 0)
                    | (fields.name ? 8 : 0) | (fields.comment ? 16 : 0);
    Bytes out = {0x1F, 0x8B, 8, flags, 0, 0, 0, 0, 0, 3};
    if (fields.extra_flag) {
        out.push_back((uint8_t)fields.extra.size());
        out.push_back((uint8_t)(fields.extra.size() >> 8));
        out.insert(out.end(), fields.extra.begin(), fields.extra.end());
    }
    // The format fixes the order: extra data, name, comment, header CRC. The + 1 copies the
    // terminating zero, which is how a reader finds the end of the text.
    for (const char* text : {fields.name, fields.comment})
        if (text)
            out.insert(out.end(), text, text + std::strlen(text) + 1);
    if (fields.header_crc) {
        out.push_back(0);
        out.push_back(0);
    }
    z_stream z{};
    // Negative window bits make zlib emit raw deflate data without its own header and trailer,
    // which would not belong inside a gzip member.
    if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // With deflateBound's worst-case size as output space, the single Z_FINISH call below can
    // complete the stream.
    Bytes deflated(deflateBound(&z, (uLong)data.size()));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = (uInt)data.size();
    z.next_out = deflated.data();
    z.avail_out = (uInt)deflated.size();
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate");
    deflated.resize(z.total_out);
    deflateEnd(&z);
    out.insert(out.end(), deflated.begin(), deflated.end());
    put_le32(out, (uint32_t)crc32(0L, data.data(), (uInt)data.size()));
    put_le32(out, (uint32_t)data.size());
    return out;
}

size_t gzip_data_offset(const Bytes& gzip)
{
    // Ten fixed bytes come first. With three bytes of extra data and the name "a", the result is
    // 10 + 2 + 3 + 2 = 17.
    size_t at = 10;
    uint8_t flags = gzip[3];
    if (flags & 4)
        at += 2 + (gzip[10] | (size_t)gzip[11] << 8);
    for (int field : {8, 16})
        if (flags & field)
            while (gzip[at++] != 0) {
            }
    if (flags & 2)
        at += 2;
    return at;
}

Bytes zip_bytes(const std::vector<ZipMember>& members)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open_from_source");
    // zip_close releases the archive's reference to target; this extra one keeps the buffer alive
    // to be read back afterwards.
    zip_source_keep(target);
    for (const ZipMember& member : members) {
        if (!member.name.empty() && member.name.back() == '/') {
            zip_dir_add(archive, member.name.c_str(), 0);
            continue;
        }
        // The final 0 leaves ownership with the caller, and libzip reads the bytes only in
        // zip_close, so members must stay unchanged until then.
        zip_source_t* source =
            zip_source_buffer(archive, member.data.data(), member.data.size(), 0);
        zip_int64_t index = zip_file_add(archive, member.name.c_str(), source, 0);
        if (index < 0)
            throw std::runtime_error("zip_file_add");
        zip_set_file_compression(archive, (zip_uint64_t)index,
                                 member.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close");
    Bytes out;
    if (zip_source_open(target) == 0) {
        zip_source_seek(target, 0, SEEK_END);
        out.resize((size_t)zip_source_tell(target));
        zip_source_seek(target, 0, SEEK_SET);
        zip_source_read(target, out.data(), out.size());
        zip_source_close(target);
    }
    zip_source_free(target);
    zip_error_fini(&error);
    return out;
}

static uint32_t le(const Bytes& b, size_t at, int bytes)
{
    uint32_t value = 0;
    // Goes from the highest byte down, so the bytes 0x34 0x12 give 0x1234; at() throws when the
    // field runs past the end.
    for (int i = bytes - 1; i >= 0; i--)
        value = value << 8 | b.at(at + i);
    return value;
}

// Offset of the central directory header of member index.
static size_t central_header(const Bytes& zip, int index)
{
    size_t end = zip.size() - 22; // the end record, with no archive comment
    if (le(zip, end, 4) != 0x06054B50)
        throw std::runtime_error("zip end record");
    size_t at = le(zip, end + 16, 4);
    // A central header is 46 bytes plus its name, extra field and comment. An index one past the
    // last member lands on the end record, whose signature fails the check below.
    for (int i = 0; i < index; i++)
        at += 46 + le(zip, at + 28, 2) + le(zip, at + 30, 2) + le(zip, at + 32, 2);
    if (le(zip, at, 4) != 0x02014B50)
        throw std::runtime_error("zip central header");
    return at;
}

void zip_set_stated_size(Bytes& zip, int index, uint32_t size)
{
    // Only the central directory's copy of the size changes; the local header and the data stay as
    // they were.
    size_t at = central_header(zip, index) + 24;
    for (int i = 0; i < 4; i++)
        zip[at + i] = (uint8_t)(size >> (8 * i));
}

size_t zip_data_offset(const Bytes& zip, int index)
{
    // The name and extra lengths come from the local header, since its extra field may differ in
    // length from the central one.
    size_t local = le(zip, central_header(zip, index) + 42, 4);
    return local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
}

uint8_t* heap_copy(const Bytes& data)
{
    // Empty data still gets one byte, because malloc(0) may return null. The caller owns the copy
    // and releases it with std::free.
    auto* copy = static_cast<uint8_t*>(std::malloc(data.empty() ? 1 : data.size()));
    if (!data.empty())
        std::memcpy(copy, data.data(), data.size());
    return copy;
}


