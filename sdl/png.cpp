// The PNG writer: 8-bit RGB, one IDAT of stored (uncompressed) deflate
// blocks, so it needs no compression library and allocates nothing.
#include <cstdio>
#include <cstring>

#include "core/machine/amiga.h"
#include "sdl/files.h"
#include "sdl/shot.h"

constexpr uint32_t PNG_ROW_MAX = 1 + FRAME_COLUMNS * 3;     // filter byte and RGB pixels
constexpr uint32_t PNG_RAW_SIZE = FRAME_LINES * PNG_ROW_MAX; // 289,728
constexpr uint32_t STORED_MAX = 65535;                        // bytes of one stored block
// The zlib header, five bytes per block, the raw bytes and the Adler-32,
// rounded up.
constexpr uint32_t PNG_Z_SIZE = 289760;

static uint32_t sdl_crc_table[256];
static uint8_t sdl_png_raw[PNG_RAW_SIZE];
static uint8_t sdl_png_z[PNG_Z_SIZE];

static void crc_table_fill()
{
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        sdl_crc_table[n] = c;
    }
}

static uint32_t crc_update(uint32_t crc, const uint8_t* bytes, uint32_t length)
{
    for (uint32_t i = 0; i < length; i++)
        crc = sdl_crc_table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

static void put_be32(uint8_t* out, uint32_t value)
{
    out[0] = (uint8_t)(value >> 24);
    out[1] = (uint8_t)(value >> 16);
    out[2] = (uint8_t)(value >> 8);
    out[3] = (uint8_t)value;
}

static uint32_t adler32(const uint8_t* bytes, uint32_t length)
{
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint32_t i = 0; i < length; i++) {
        a = (a + bytes[i]) % 65521;
        b = (b + a) % 65521;
    }
    return b * 65536 + a;
}

// The zlib stream of the raw bytes in sdl_png_z; its length.
static uint32_t zlib_stored(uint32_t raw_length)
{
    uint32_t out = 0;
    sdl_png_z[out++] = 0x78;
    sdl_png_z[out++] = 0x01;
    uint32_t done = 0;
    do {
        uint32_t n = raw_length - done < STORED_MAX ? raw_length - done : STORED_MAX;
        sdl_png_z[out++] = done + n == raw_length ? 1 : 0;
        sdl_png_z[out++] = (uint8_t)n;
        sdl_png_z[out++] = (uint8_t)(n >> 8);
        sdl_png_z[out++] = (uint8_t)~n;
        sdl_png_z[out++] = (uint8_t)(~n >> 8);
        std::memcpy(sdl_png_z + out, sdl_png_raw + done, n);
        out += n;
        done += n;
    } while (done < raw_length);
    put_be32(sdl_png_z + out, adler32(sdl_png_raw, raw_length));
    return out + 4;
}

// One chunk: length, type, data and the CRC-32 of type and data. False when
// a write fails.
static bool chunk_write(FILE* file, const char* type, const uint8_t* data, uint32_t length)
{
    uint8_t head[8];
    put_be32(head, length);
    std::memcpy(head + 4, type, 4);
    uint8_t tail[4];
    put_be32(tail, crc_update(crc_update(0xFFFFFFFFu, head + 4, 4), data, length) ^ 0xFFFFFFFFu);
    return std::fwrite(head, 1, 8, file) == 8 &&
           (length == 0 || std::fwrite(data, 1, length, file) == length) &&
           std::fwrite(tail, 1, 4, file) == 4;
}

int sdl_png_write(Machine& m, const char* path, const FrameRect& rect)
{
    if (!frame_rect_inside(rect))
        return -1;
    crc_table_fill();
    uint32_t row_length = 1 + (uint32_t)rect.w * 3;
    uint8_t* raw = sdl_png_raw;
    for (int j = 0; j < rect.h; j++) {
        *raw++ = 0;
        for (int k = 0; k < rect.w; k++) {
            uint32_t pixel = denise_capture(m, rect.x + k, rect.y + j - 17);
            *raw++ = (uint8_t)(pixel >> 16);
            *raw++ = (uint8_t)(pixel >> 8);
            *raw++ = (uint8_t)pixel;
        }
    }
    uint32_t z_length = zlib_stored(row_length * (uint32_t)rect.h);

    FILE* file = sdl_file_open_stream(path);
    if (!file)
        return -1;
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    uint8_t ihdr[13];
    put_be32(ihdr, (uint32_t)rect.w);
    put_be32(ihdr + 4, (uint32_t)rect.h);
    ihdr[8] = 8;  // bits per component
    ihdr[9] = 2;  // RGB
    ihdr[10] = 0; // deflate
    ihdr[11] = 0; // filter method 0: each row names its own filter
    ihdr[12] = 0; // not interlaced
    // A full disk shows up in the write that meets it, or only when the
    // buffer is flushed at close: both must fail the screenshot.
    bool written = std::fwrite(signature, 1, 8, file) == 8 &&
                   chunk_write(file, "IHDR", ihdr, sizeof ihdr) &&
                   chunk_write(file, "IDAT", sdl_png_z, z_length) &&
                   chunk_write(file, "IEND", nullptr, 0) && std::fflush(file) == 0 &&
                   !std::ferror(file);
    if (std::fclose(file) != 0)
        written = false;
    return written ? 0 : -1;
}
