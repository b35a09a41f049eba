// Builders of disk files for tests of the host: marked ADF images, gzip
// streams with chosen header fields and ZIP archives.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"

using Bytes = std::vector<uint8_t>;

// A 901,120-byte image: mostly zero (so that it compresses well), with a
// pattern drawn from seed at the start of every block, and the four bytes
// of mark (when given) at offset 1020, where the test games look for it.
Bytes adf_image(const char* mark, uint32_t seed);
// The same image with its last four bytes rewritten so that its CRC-32 is
// crc.
Bytes adf_image_crc(const char* mark, uint32_t seed, uint32_t crc);
// A Disk 1 of the test game (adf_image "TST1", seed 1) whose bootblock is
// the given 1,024 bytes.
Bytes boot_disk(const unsigned char* bootblock, size_t size);

// Header fields of a built gzip stream (RFC 1952).
struct GzipFields {
    const char* name = nullptr;    // FNAME, or none
    const char* comment = nullptr; // FCOMMENT, or none
    Bytes extra;                   // FEXTRA data; used when extra_flag is set
    bool extra_flag = false;       // FEXTRA
    bool header_crc = false;       // FHCRC (the two bytes are written as zero)
};
// data deflated into one gzip member with its CRC-32 and ISIZE trailer.
Bytes gzip_bytes(const Bytes& data, const GzipFields& fields = {});
// Offset of the first deflate byte of a stream built by gzip_bytes.
size_t gzip_data_offset(const Bytes& gzip);

// One member of a built ZIP archive.
struct ZipMember {
    std::string name; // ends in "/" for a directory entry (data unused)
    Bytes data;       // the member's bytes
    bool store;       // stored rather than deflated
};
// A ZIP archive of members, in order.
Bytes zip_bytes(const std::vector<ZipMember>& members);
// Rewrites the uncompressed size that the central directory states for
// member index (0-based, in directory order).
void zip_set_stated_size(Bytes& zip, int index, uint32_t size);
// Offset of the data of member index, from its local header.
size_t zip_data_offset(const Bytes& zip, int index);

// A std::malloc copy of data, as the image expansion takes it over.
uint8_t* heap_copy(const Bytes& data);
