// Disk image files: raw ADF, gzip members inflated with zlib, ZIP archives
// read from memory with libzip; and identification by CRC-32 and by the
// game's identifier functions.
#include "sdl/image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <strings.h>
#include <zip.h>
#include <zlib.h>

#include "core/machine/amiga.h"
#include "core/hooks/game.h"
#include "sdl/files.h"

// Turns the bytes of one file, already in memory, into disk images of ADF_SIZE bytes, and matches
// such an image to a role of the game. Expansion chooses by the suffix of the path and takes over
// the input buffer: it is either freed or, for a raw ADF, handed on as the image itself. An image
// that fails still fills its slot, with a message and no data, while -1 and the error text stand
// for a file that could not be taken as a whole. Identification is a separate later step that
// trusts the caller for a full ADF_SIZE buffer.
static const char* const msg_not_adf = "not an 880 KB double-density ADF";
static const char* const msg_not_gzip = "not a readable gzip stream";
static const char* const msg_no_memory = "out of memory";

enum MemberKind { MEMBER_NONE, MEMBER_RAW, MEMBER_GZIP };

// Ignores case. The length test comes first, so that the pointer never starts before text: "gz"
// against ".gz" is 2 < 3 and gives false.
static bool ends_with(const char* text, const char* end)
{
    size_t length = std::strlen(text);
    size_t end_length = std::strlen(end);
    return length >= end_length && strcasecmp(text + length - end_length, end) == 0;
}

// Judges by the last suffix alone, so "disk.adf.gz" is gzip; the contents are checked only on
// extraction. A ZIP inside a ZIP gives MEMBER_NONE and is passed over.
static MemberKind kind_of(const char* name)
{
    if (ends_with(name, ".adf"))
        return MEMBER_RAW;
    if (ends_with(name, ".adz") || ends_with(name, ".gz"))
        return MEMBER_GZIP;
    return MEMBER_NONE;
}

static uint32_t le32(const uint8_t* p)
{
    // The casts keep the shifts unsigned, as a top byte of 0x80 or more would not fit a shifted
    // int. Bytes 00 C0 0D 00 give 0xDC000, which is 901,120.
    return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void set_message(char* message, const char* text)
{
    // The size comes from the struct's field because message is only a pointer here, so callers
    // must pass the message of an ExpandedImage. Longer text is cut and still terminated.
    std::snprintf(message, sizeof ExpandedImage::message, "%s", text);
}

// Inflates the first member of a gzip stream (RFC 1952) straight into a new
// 901,120-byte buffer; none, with message set, when the bytes are not
// exactly one gzipped disk image. The trailer (CRC-32, then ISIZE) is the
// last 8 bytes, so header and deflate data lie before n - 8.
static uint8_t* gunzip(const uint8_t* p, size_t n, char* message)
{
    enum { FHCRC = 2, FEXTRA = 4, FNAME = 8, FCOMMENT = 16 };
    // A 10-byte header and an 8-byte trailer make 18 the least length, which also keeps n - 8 from
    // wrapping and every fixed header byte readable. Method 8 is deflate.
    if (n <= 17 || p[0] != 0x1F || p[1] != 0x8B || p[2] != 8) {
        set_message(message, msg_not_gzip);
        return nullptr;
    }
    size_t end = n - 8;
    size_t start = 10;
    uint8_t flags = p[3];
    if (flags & FEXTRA) {
        // The two length bytes at 10 and 11 must lie before the trailer.
        if (end <= 11) {
            set_message(message, msg_not_gzip);
            return nullptr;
        }
        // An extra field of 6 bytes puts start at 12 + 6 = 18. Landing exactly on end passes here
        // and is refused by the test after the optional fields.
        start = 12 + (p[10] | (size_t)p[11] << 8);
        if (start > end) {
            set_message(message, msg_not_gzip);
            return nullptr;
        }
    }
    // The name comes before the comment in the header, so this order matters. Each search stops at
    // the trailer, and a terminator found there leaves start no greater than end.
    for (int field : {FNAME, FCOMMENT}) {
        if (!(flags & field))
            continue;
        const void* nul = std::memchr(p + start, 0, end - start);
        if (!nul) {
            set_message(message, msg_not_gzip);
            return nullptr;
        }
        start = (size_t)(static_cast<const uint8_t*>(nul) - p) + 1;
    }
    if (flags & FHCRC)
        start += 2;
    // The header CRC step above can carry start past end; this must be caught before end - start
    // is taken, which would wrap. Equality means there is no deflate data.
    if (start >= end) {
        set_message(message, msg_not_gzip);
        return nullptr;
    }
    // ISIZE is checked before anything is inflated.
    if (le32(p + n - 4) != ADF_SIZE) {
        set_message(message, msg_not_adf);
        return nullptr;
    }
    auto* image = static_cast<uint8_t*>(std::malloc(ADF_SIZE));
    if (!image) {
        set_message(message, msg_no_memory);
        return nullptr;
    }
    z_stream z{};
    // Negative window bits select raw deflate, since the header was parsed above. zlib then
    // verifies no checksum itself, hence the crc32 call below.
    bool ok = inflateInit2(&z, -MAX_WBITS) == Z_OK;
    if (ok) {
        // The output room is the image and no more: a stream that would
        // give more stops there and is refused.
        z.next_in = const_cast<Bytef*>(p + start);
        z.avail_in = (uInt)(end - start);
        z.next_out = image;
        z.avail_out = ADF_SIZE;
        // ISIZE holds the length only modulo 2^32, so the real output is counted too. The order
        // matters: the CRC runs over the buffer only once all of it has been written.
        ok = inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == ADF_SIZE
             && crc32(0L, image, ADF_SIZE) == le32(p + end);
        inflateEnd(&z);
    }
    if (!ok) {
        std::free(image);
        set_message(message, msg_not_gzip);
        return nullptr;
    }
    return image;
}

static void member_error(char* message, const char* reason)
{
    // Copies the reason at once, because libzip's text belongs to the archive or error object and
    // must be taken before that is closed or finished.
    std::snprintf(message, sizeof ExpandedImage::message, "not a readable ZIP member (%s)",
                  reason);
}

// Extracts member index into out, which has room for exactly its stated
// length; fails when the member gives fewer or more bytes, or its CRC-32
// does not match.
static bool extract_member(zip_t* archive, zip_uint64_t index, uint8_t* out, size_t length,
                           char* message)
{
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) {
        member_error(message, zip_strerror(archive));
        return false;
    }
    uint8_t extra;
    // The second read reaches the end of the member, where libzip checks
    // the CRC-32.
    bool ok = zip_fread(file, out, length) == (zip_int64_t)length
              && zip_fread(file, &extra, 1) == 0;
    if (!ok) {
        zip_error_t* error = zip_file_get_error(file);
        // No libzip error here means that only the length was wrong, so the text for an
        // inconsistent archive is borrowed. The error lives in file and has to be read before
        // zip_fclose.
        if (zip_error_code_zip(error) != ZIP_ER_OK) {
            member_error(message, zip_error_strerror(error));
        } else {
            zip_error_t size_error;
            zip_error_init_with_code(&size_error, ZIP_ER_INCONS);
            member_error(message, zip_error_strerror(&size_error));
            zip_error_fini(&size_error);
        }
    }
    // The close stands first in the test so that it runs after a failure as well; the check of ok
    // then keeps the earlier message.
    if (zip_fclose(file) != 0 && ok) {
        ok = false;
        member_error(message, zip_strerror(archive));
    }
    return ok;
}

static void take_raw_member(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat,
                            ExpandedImage& image)
{
    // The stated size is checked before anything is inflated, so a member
    // that claims to be larger than a disk costs nothing.
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size != ADF_SIZE) {
        set_message(image.message, msg_not_adf);
        return;
    }
    auto* data = static_cast<uint8_t*>(std::malloc(ADF_SIZE));
    if (!data) {
        set_message(image.message, msg_no_memory);
        return;
    }
    if (!extract_member(archive, index, data, ADF_SIZE, image.message)) {
        std::free(data);
        return;
    }
    // Set only after full success, so a slot with data always holds a whole image, which the
    // caller now owns.
    image.data = data;
}

static void take_gzip_member(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat,
                             ExpandedImage& image)
{
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size <= 17) {
        set_message(image.message, msg_not_gzip);
        return;
    }
    // A compressed disk is never near this size; a member that claims it
    // is not extracted.
    if (stat.size > SDL_FILE_LIMIT) {
        set_message(image.message, msg_not_adf);
        return;
    }
    // The limit above makes this cast lossless and keeps the input length within zlib's uInt in
    // gunzip.
    size_t length = (size_t)stat.size;
    auto* member = static_cast<uint8_t*>(std::malloc(length));
    if (!member) {
        set_message(image.message, msg_no_memory);
        return;
    }
    // Whichever step fails has already set the message, and data stays null.
    if (extract_member(archive, index, member, length, image.message))
        image.data = gunzip(member, length, image.message);
    std::free(member);
}

// Frees what was extracted so far and resets the slots, so that no stale pointer is left; unused
// slots hold null, which free accepts.
static void clear_images(ExpandedImage images[IMAGE_MAX])
{
    for (int i = 0; i < IMAGE_MAX; i++) {
        std::free(images[i].data);
        images[i] = ExpandedImage{};
    }
}

static int expand_zip(const char* path, uint8_t* bytes, size_t size,
                      ExpandedImage images[IMAGE_MAX], char* error, size_t error_size)
{
    zip_error_t open_error;
    zip_error_init(&open_error);
    // The 0 tells libzip not to free bytes, so they must outlive the archive and are freed here on
    // every way out.
    zip_source_t* source = zip_source_buffer_create(bytes, size, 0, &open_error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &open_error) : nullptr;
    if (!archive) {
        std::snprintf(error, error_size, "not a readable ZIP (%s)",
                      zip_error_strerror(&open_error));
        zip_error_fini(&open_error);
        // The archive takes over the source only when the open succeeds; after a failure it is
        // still ours to free.
        if (source)
            zip_source_free(source);
        std::free(bytes);
        return -1;
    }
    zip_error_fini(&open_error);

    int count = 0;
    zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; i++) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, (zip_uint64_t)i, 0, &stat) != 0
            || !(stat.valid & ZIP_STAT_NAME))
            continue;
        size_t name_length = std::strlen(stat.name);
        if (name_length && stat.name[name_length - 1] == '/')
            continue;
        MemberKind kind = kind_of(stat.name);
        if (kind == MEMBER_NONE)
            continue;
        // Tested before a slot is taken: exactly IMAGE_MAX images are fine, and one more matching
        // name drops them all rather than returning a partial set.
        if (count == IMAGE_MAX) {
            clear_images(images);
            std::snprintf(error, error_size, "more than %d images", IMAGE_MAX);
            zip_discard(archive);
            std::free(bytes);
            return -1;
        }
        // The slot counts before extraction, so a damaged member is reported in its place instead
        // of vanishing.
        ExpandedImage& image = images[count++];
        std::snprintf(image.name, sizeof image.name, "%s:%.200s", path, stat.name);
        if (kind == MEMBER_RAW)
            take_raw_member(archive, (zip_uint64_t)i, stat, image);
        else
            take_gzip_member(archive, (zip_uint64_t)i, stat, image);
    }
    // Closes without writing and releases the source, which still refers to bytes, so it must come
    // before the free.
    zip_discard(archive);
    std::free(bytes);
    if (count == 0) {
        std::snprintf(error, error_size, "holds no .adf, .adz or .gz");
        return -1;
    }
    return count;
}

int sdl_image_expand(const char* path, uint8_t* bytes, size_t size,
                     ExpandedImage images[IMAGE_MAX], char* error, size_t error_size)
{
    // Old contents are overwritten, not freed; the caller must have released them.
    for (int i = 0; i < IMAGE_MAX; i++)
        images[i] = ExpandedImage{};
    if (error_size)
        error[0] = 0;
    if (ends_with(path, ".adf")) {
        std::snprintf(images[0].name, sizeof images[0].name, "%s", path);
        if (size == ADF_SIZE) {
            // No copy is made: the input buffer becomes the image, so the caller must not free
            // both.
            images[0].data = bytes;
        } else {
            set_message(images[0].message, msg_not_adf);
            std::free(bytes);
        }
        return 1;
    }
    if (ends_with(path, ".adz") || ends_with(path, ".gz")) {
        std::snprintf(images[0].name, sizeof images[0].name, "%s", path);
        images[0].data = gunzip(bytes, size, images[0].message);
        std::free(bytes);
        return 1;
    }
    if (ends_with(path, ".zip"))
        return expand_zip(path, bytes, size, images, error, error_size);
    std::snprintf(error, error_size, "not an ADF, ADZ, GZ or ZIP");
    std::free(bytes);
    return -1;
}

// Compares the CRC-32 alone and gives the first matching row, or nullptr. The row belongs to the
// table and is not to be freed.
const KnownDump* sdl_image_known_dump(const uint8_t* image)
{
    uint32_t crc = amiga_crc32(image, ADF_SIZE);
    for (uint32_t i = 0; i < sdl_dump_count; i++)
        if (sdl_dumps[i].crc == crc)
            return &sdl_dumps[i];
    return nullptr;
}

void sdl_image_identify(const uint8_t* image, ImageIdentity& identity)
{
    identity = ImageIdentity{};
    // Every early return below relies on this: a role of -1 with a message means that the image
    // was not accepted.
    identity.role = -1;
    const KnownDump* row = sdl_image_known_dump(image);
    uint32_t roles = game_def.disk_count < MAX_ROLES ? game_def.disk_count : MAX_ROLES;
    if (!row) {
        for (uint32_t r = 0; r < roles; r++) {
            const GameDisk& disk = game_def.disk_table[r];
            // Only roles that are not writable and have an identifier are asked, in table order,
            // and the first to accept wins. This runs only for an image whose CRC is not in the
            // table.
            if (!disk.writable && disk.identify && disk.identify(image, ADF_SIZE)) {
                identity.role = (int32_t)r;
                identity.kind = DUMP_KIND_IDENTIFIED;
                return;
            }
        }
        std::snprintf(identity.message, sizeof identity.message, "not a disk of %s",
                      game_def.title);
        return;
    }
    // A rejected dump ends here, so no identifier function can accept it; the row's name serves as
    // the message.
    if (row->status == DUMP_REJECTED) {
        std::snprintf(identity.message, sizeof identity.message, "%s", row->name);
        return;
    }
    for (uint32_t r = 0; r < roles; r++) {
        const GameDisk& disk = game_def.disk_table[r];
        if (!disk.writable && std::strcmp(disk.id, row->role) == 0) {
            identity.role = (int32_t)r;
            // Rejected rows have already left, so any status but verified counts as known.
            identity.kind = row->status == DUMP_VERIFIED ? DUMP_KIND_VERIFIED : DUMP_KIND_KNOWN;
            identity.name = row->name;
            identity.set = row->set;
            return;
        }
    }
    // Reached when the row's role matches no disk id among the roles searched, or only a writable
    // one; role is still -1.
    std::snprintf(identity.message, sizeof identity.message,
                  "dumps.txt names %s, which is not a read-only role of %s", row->role,
                  game_def.title);
}
