// The hunk loader. A segment is one allocation per hunk: its size, then the
// BPTR link to the next segment, then the hunk's contents; a segment list
// is the BPTR of the first link. The hunk table maps the header's slot
// numbers to segments while a file loads (and for the life of a program
// with overlays, whose nodes fill further slots later).
//
// Sizes from the file are taken in 64 bits: a size word of 0x3FFFFFFF is a
// hunk of 4 GB, which no allocation can hold, not one of a few bytes.
#include "core/os/hunk.h"

#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/dos.h"

constexpr uint32_t HUNK_CODE = 0x3E9;
constexpr uint32_t HUNK_DATA = 0x3EA;
constexpr uint32_t HUNK_BSS = 0x3EB;
constexpr uint32_t HUNK_RELOC32 = 0x3EC;
constexpr uint32_t HUNK_SYMBOL = 0x3F0;
constexpr uint32_t HUNK_DEBUG = 0x3F1;
constexpr uint32_t HUNK_END = 0x3F2;
constexpr uint32_t HUNK_HEADER = 0x3F3;
constexpr uint32_t HUNK_OVERLAY = 0x3F5;
constexpr uint32_t HUNK_BREAK = 0x3F6;
constexpr uint32_t HUNK_TYPE_MASK = 0x3FFFFFFF; // the two top bits of a type word are not its type
constexpr uint32_t HUNKF_CHIP = 1u << 30;       // size word: load into chip memory
constexpr uint32_t HUNKF_FAST = 1u << 31;       // size word: load into fast memory
constexpr uint32_t HUNK_LONGS = 0x3FFFFFFF;     // size word: the size in longwords
constexpr uint32_t SEGMENT_HEADER = 8;          // allocation size and link before the contents
// The overlay supervisor's data words in the root's first hunk: the file
// handle, the overlay table, the hunk table and a zero, from byte 8.
constexpr uint32_t OVERLAY_DATA = 8;
constexpr uint32_t OVERLAY_DATA_END = 24;
// Every segment takes at least one 8-byte granule of RAM, so no list of
// real segments is longer.
constexpr uint32_t MAX_SEGMENTS = (CHIP_SIZE + SLOW_SIZE) / 8;
constexpr uint32_t READ_CHUNK = 256; // longwords read at once when skipping or relocating

// How the bodies of a header ended.
enum class HunkEnd { end_of_file, overlay, hunk_break, failed };

// One load, on the host stack.
struct HunkLoad {
    const HunkReader* reader; // where the file comes from
    uint32_t table;           // address of the hunk table, 0 before it exists
    uint32_t slots;           // T: longwords of the hunk table
    uint32_t first;           // F: the header's first slot
    uint32_t last;            // L: its last slot
    bool slots_known;         // first and last have been read and checked
    uint32_t head;            // BPTR of the first segment of the header: the list head
    int32_t error;            // 0, or ERROR_NO_FREE_STORE once an allocation failed
};

static uint32_t read_bytes(Machine& m, HunkLoad& load, uint8_t* buffer, uint32_t count)
{
    return load.reader->read(m, load.reader->user, buffer, count);
}

static uint32_t big_endian(const uint8_t* b)
{
    return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
}

// One longword of the file: false at the end of the file.
static bool read_long(Machine& m, HunkLoad& load, uint32_t& value)
{
    uint8_t b[4];
    if (read_bytes(m, load, b, 4) < 4)
        return false;
    value = big_endian(b);
    return true;
}

static void ends_inside(Machine& m)
{
    amiga_fatal(m, "LoadSeg: the file ends inside a hunk");
}

// A longword that must be there: false after the fatal.
static bool need_long(Machine& m, HunkLoad& load, uint32_t& value)
{
    if (read_long(m, load, value))
        return true;
    ends_inside(m);
    return false;
}

// Skips bytes of the file: false after the fatal.
static bool skip(Machine& m, HunkLoad& load, uint64_t bytes)
{
    uint8_t scratch[READ_CHUNK * 4];
    while (bytes) {
        uint32_t chunk = bytes < sizeof scratch ? (uint32_t)bytes : (uint32_t)sizeof scratch;
        if (read_bytes(m, load, scratch, chunk) < chunk) {
            ends_inside(m);
            return false;
        }
        bytes -= chunk;
    }
    return true;
}

// A public, cleared block of a size from the file; 0 when it cannot be had
// (the load then fails with ERROR_NO_FREE_STORE).
static uint32_t alloc_sized(Machine& m, HunkLoad& load, uint64_t bytes, uint32_t requirements)
{
    uint32_t block = bytes <= UINT32_MAX ? hle_alloc(m, (uint32_t)bytes, requirements, 0) : 0;
    if (!block)
        load.error = ERROR_NO_FREE_STORE;
    return block;
}

static uint32_t table_slot(Machine& m, const HunkLoad& load, uint32_t slot)
{
    return hle_r32(m, load.table + 4 * slot);
}

// HUNK_HEADER after its type word. A file's header makes the hunk table;
// an overlay node's fills slots of the program's table, whose size the
// node's slots must respect as well as its own.
static bool hunk_header(Machine& m, HunkLoad& load)
{
    bool own_table = load.table == 0;
    uint32_t names, slots, first, last;
    if (!need_long(m, load, names))
        return false;
    if (names) {
        amiga_fatal(m, "LoadSeg: resident library names in HUNK_HEADER are not implemented");
        return false;
    }
    if (!need_long(m, load, slots) || !need_long(m, load, first) || !need_long(m, load, last))
        return false;
    uint32_t limit = own_table || slots < load.slots ? slots : load.slots;
    if (last < first || last >= limit) {
        amiga_fatal(m, "LoadSeg: HUNK_HEADER slots %u-%u in a table of %u", first, last, limit);
        return false;
    }
    load.first = first;
    load.last = last;
    load.slots_known = true;
    if (own_table) {
        load.table = alloc_sized(m, load, (uint64_t)slots * 4, DOS_MEMF);
        if (!load.table)
            return false;
        load.slots = slots;
    }
    uint32_t previous_link = 0;
    for (uint64_t slot = first; slot <= last; slot++) {
        uint32_t word;
        if (!need_long(m, load, word))
            return false;
        uint32_t flags = word & (HUNKF_CHIP | HUNKF_FAST);
        if (flags == (HUNKF_CHIP | HUNKF_FAST)) {
            amiga_fatal(m, "LoadSeg: a hunk size with both memory bits (extended attributes) is "
                           "not implemented");
            return false;
        }
        uint32_t requirements = DOS_MEMF | (flags == HUNKF_CHIP ? MEMF_CHIP : 0) |
                                (flags == HUNKF_FAST ? MEMF_FAST : 0);
        uint64_t bytes = (uint64_t)(word & HUNK_LONGS) * 4 + SEGMENT_HEADER;
        uint32_t segment = alloc_sized(m, load, bytes, requirements);
        if (!segment)
            return false;
        hle_w32(m, segment, (uint32_t)bytes);
        hle_w32(m, segment + 4, 0);
        uint32_t bptr = (segment + 4) / 4;
        hle_w32(m, load.table + 4 * (uint32_t)slot, bptr);
        if (previous_link)
            hle_w32(m, previous_link, bptr);
        else
            load.head = bptr;
        previous_link = segment + 4;
    }
    return true;
}

// HUNK_RELOC32 for the hunk whose contents start at address and hold size
// bytes: every offset must leave a whole longword inside the hunk.
static bool relocate(Machine& m, HunkLoad& load, uint32_t hunk, uint32_t address, uint32_t size)
{
    for (;;) {
        uint32_t count, target;
        if (!need_long(m, load, count))
            return false;
        if (!count)
            return true;
        if (!need_long(m, load, target))
            return false;
        uint32_t target_bptr = target < load.slots ? table_slot(m, load, target) : 0;
        if (!target_bptr) {
            amiga_fatal(m, "LoadSeg: RELOC32 against hunk %u, which is not loaded", target);
            return false;
        }
        uint32_t base = target_bptr * 4 + 4;
        uint8_t offsets[READ_CHUNK * 4];
        while (count) {
            uint32_t chunk = count < READ_CHUNK ? count : READ_CHUNK;
            if (read_bytes(m, load, offsets, chunk * 4) < chunk * 4) {
                ends_inside(m);
                return false;
            }
            for (uint32_t i = 0; i < chunk; i++) {
                uint32_t offset = big_endian(offsets + 4 * i);
                if ((uint64_t)offset + 4 > size) {
                    amiga_fatal(m, "LoadSeg: RELOC32 offset %u lies outside hunk %u of %u bytes",
                                offset, hunk, size);
                    return false;
                }
                hle_w32(m, address + offset, hle_r32(m, address + offset) + base);
            }
            count -= chunk;
        }
    }
}

// The blocks after a header, up to the end of the file, HUNK_OVERLAY or
// HUNK_BREAK.
static HunkEnd hunk_bodies(Machine& m, HunkLoad& load)
{
    uint64_t hunk = load.first; // the slot being filled; one past last at the end
    bool open = false;          // a hunk's contents have been read and HUNK_END not yet
    uint32_t address = 0;       // first content byte of the open hunk
    uint32_t size = 0;          // its size in bytes as HUNK_HEADER gave it
    for (;;) {
        uint32_t type;
        if (!read_long(m, load, type)) {
            if (hunk > load.last)
                return HunkEnd::end_of_file;
            amiga_fatal(m, "LoadSeg: the file ends before hunk %u", (uint32_t)hunk);
            return HunkEnd::failed;
        }
        type &= HUNK_TYPE_MASK;
        switch (type) {
        case HUNK_CODE:
        case HUNK_DATA:
        case HUNK_BSS: {
            if (open)
                hunk++; // a body without HUNK_END moves on to the next slot
            if (hunk > load.last) {
                amiga_fatal(m, "LoadSeg: more hunks than HUNK_HEADER lists");
                return HunkEnd::failed;
            }
            uint32_t longs;
            if (!need_long(m, load, longs))
                return HunkEnd::failed;
            uint32_t link = table_slot(m, load, (uint32_t)hunk) * 4;
            uint32_t allocated = hle_r32(m, link - 4);
            size = allocated >= SEGMENT_HEADER ? allocated - SEGMENT_HEADER : 0;
            uint64_t bytes = (uint64_t)longs * 4;
            if (bytes > size) {
                amiga_fatal(m, "LoadSeg: hunk %u holds %llu bytes, HUNK_HEADER gave it %u",
                            (uint32_t)hunk, (unsigned long long)bytes, size);
                return HunkEnd::failed;
            }
            address = link + 4;
            open = true;
            if (type == HUNK_BSS || bytes == 0)
                break; // the memory is already cleared
            uint8_t* contents = dos_ram_range(m, address, (uint32_t)bytes);
            if (!contents || read_bytes(m, load, contents, (uint32_t)bytes) < bytes) {
                amiga_fatal(m, "LoadSeg: the file ends inside hunk %u", (uint32_t)hunk);
                return HunkEnd::failed;
            }
            break;
        }
        case HUNK_RELOC32:
            if (!open) {
                amiga_fatal(m, "LoadSeg: HUNK_RELOC32 before any hunk");
                return HunkEnd::failed;
            }
            if (!relocate(m, load, (uint32_t)hunk, address, size))
                return HunkEnd::failed;
            break;
        case HUNK_SYMBOL:
            for (;;) {
                uint32_t length;
                if (!need_long(m, load, length))
                    return HunkEnd::failed;
                if (!length)
                    break;
                // The name's longwords (the low 24 bits), then the value.
                if (!skip(m, load, ((uint64_t)(length & 0xFFFFFF) + 1) * 4))
                    return HunkEnd::failed;
            }
            break;
        case HUNK_DEBUG: {
            uint32_t longs;
            if (!need_long(m, load, longs) || !skip(m, load, (uint64_t)longs * 4))
                return HunkEnd::failed;
            break;
        }
        case HUNK_END:
            if (!open) {
                amiga_fatal(m, "LoadSeg: HUNK_END before any hunk");
                return HunkEnd::failed;
            }
            hunk++;
            open = false;
            break;
        case HUNK_OVERLAY:
        case HUNK_BREAK:
            if (hunk > load.last)
                return type == HUNK_OVERLAY ? HunkEnd::overlay : HunkEnd::hunk_break;
            amiga_fatal(m, "LoadSeg: block 0x%X before hunk %u", type, (uint32_t)hunk);
            return HunkEnd::failed;
        default:
            amiga_fatal(m, "LoadSeg: hunk type 0x%X is not implemented", type);
            return HunkEnd::failed;
        }
    }
}

// HUNK_OVERLAY after its type word: the overlay table into memory of its
// own, and the supervisor's data words into the root's first hunk, which
// must have room for them.
static bool hunk_overlay(Machine& m, HunkLoad& load, uint32_t fh, OverlayRecord& overlay)
{
    uint32_t longs;
    if (!need_long(m, load, longs))
        return false;
    uint64_t bytes = (uint64_t)longs * 4 + 4;
    uint32_t table = alloc_sized(m, load, bytes, DOS_MEMF);
    if (!table)
        return false;
    uint8_t* contents = dos_ram_range(m, table, (uint32_t)bytes);
    if (!contents || read_bytes(m, load, contents, (uint32_t)bytes) < bytes) {
        amiga_fatal(m, "LoadSeg: the file ends inside HUNK_OVERLAY");
        hle_free(m, table, (uint32_t)bytes);
        return false;
    }
    uint32_t root = table_slot(m, load, load.first) * 4 + 4; // its first content byte
    uint32_t room = hle_r32(m, root - SEGMENT_HEADER) - SEGMENT_HEADER;
    if (room < OVERLAY_DATA_END) {
        amiga_fatal(m, "LoadSeg: hunk %u of %u bytes has no room for the overlay supervisor's data",
                    load.first, room);
        hle_free(m, table, (uint32_t)bytes);
        return false;
    }
    hle_w32(m, root + OVERLAY_DATA, fh);
    hle_w32(m, root + OVERLAY_DATA + 4, table);
    hle_w32(m, root + OVERLAY_DATA + 8, load.table / 4);
    hle_w32(m, root + OVERLAY_DATA + 12, 0);
    overlay.overlay_table = table;
    overlay.overlay_size = (uint32_t)bytes;
    overlay.hunk_table = load.table;
    overlay.hunk_table_size = load.slots * 4;
    overlay.fh = fh;
    return true;
}

// The error a failed load reports: none once the run has ended.
static int32_t load_error(Machine& m, const HunkLoad& load)
{
    return m.fatal ? 0 : load.error;
}

uint32_t hle_hunk_load(Machine& m, const HunkReader& reader, uint32_t fh, int32_t& error,
                       OverlayRecord& overlay)
{
    error = 0;
    overlay = OverlayRecord{};
    HunkLoad load{};
    load.reader = &reader;
    uint32_t word;
    if (!read_long(m, load, word) || (word & HUNK_TYPE_MASK) != HUNK_HEADER) {
        error = ERROR_OBJECT_WRONG_TYPE; // simply not an executable
        return 0;
    }
    HunkEnd end = hunk_header(m, load) ? hunk_bodies(m, load) : HunkEnd::failed;
    if (end == HunkEnd::end_of_file) {
        hle_free(m, load.table, load.slots * 4);
        return load.head;
    }
    if (end == HunkEnd::overlay && hunk_overlay(m, load, fh, overlay))
        return load.head; // the hunk table stays with the program
    if (end == HunkEnd::hunk_break)
        amiga_fatal(m, "LoadSeg: HUNK_BREAK outside an overlay node");
    hle_hunk_unload(m, load.head);
    if (load.table)
        hle_free(m, load.table, load.slots * 4);
    error = load_error(m, load);
    return 0;
}

uint32_t hle_hunk_node(Machine& m, const HunkReader& reader, uint32_t table, uint32_t table_slots,
                       int32_t& error)
{
    HunkLoad load{};
    load.reader = &reader;
    load.table = table;
    load.slots = table_slots;
    uint32_t word = 0;
    bool header = need_long(m, load, word);
    if (header && (word & HUNK_TYPE_MASK) != HUNK_HEADER) {
        amiga_fatal(m, "LoadSeg: an overlay node starts with 0x%X, not HUNK_HEADER", word);
        header = false;
    }
    HunkEnd end = header && hunk_header(m, load) ? hunk_bodies(m, load) : HunkEnd::failed;
    if (end == HunkEnd::hunk_break) {
        error = 0;
        return load.head;
    }
    if (end != HunkEnd::failed)
        amiga_fatal(m, "LoadSeg: an overlay node ends without HUNK_BREAK");
    hle_hunk_unload(m, load.head);
    if (load.slots_known)
        for (uint64_t slot = load.first; slot <= load.last; slot++)
            hle_w32(m, table + 4 * (uint32_t)slot, 0);
    error = load_error(m, load);
    return 0;
}

// The list is walked once before anything is freed, so that a list that
// comes round on itself ends the run instead of freeing its segments again
// and again.
void hle_hunk_unload(Machine& m, uint32_t seglist)
{
    uint32_t count = 0;
    for (uint32_t segment = seglist; segment; segment = hle_r32(m, segment * 4)) {
        if (++count > MAX_SEGMENTS) {
            amiga_fatal(m, "UnLoadSeg: the segment list at 0x%06X does not end",
                        seglist * 4 & 0xFFFFFF);
            return;
        }
    }
    for (uint32_t segment = seglist; segment;) {
        uint32_t link = segment * 4;
        segment = hle_r32(m, link);
        hle_free(m, link - 4, hle_r32(m, link - 4));
    }
}
