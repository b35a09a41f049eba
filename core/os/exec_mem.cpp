// exec memory: the MemHeaders on ExecBase's MemList, their free chunks in
// emulated memory, and the allocator that AllocMem, AllocAbs, FreeMem and
// every native part of the system use.
#include "core/machine/amiga.h"
#include "core/os/exec.h"
#include "core/os/hle.h"
#include "core/os/structs.h"

// MemHeader: a Node, then mh_Attributes u16 +14, mh_First +16, mh_Lower +20,
// mh_Upper +24 (first address past the region), mh_Free +28.
constexpr uint32_t MH_ATTRIBUTES = 14;
constexpr uint32_t MH_FIRST = 16;
constexpr uint32_t MH_LOWER = 20;
constexpr uint32_t MH_UPPER = 24;
constexpr uint32_t MH_FREE = 28;
// MemChunk at the start of every free block: mc_Next +0, mc_Bytes +4.
constexpr uint32_t MC_BYTES = 4;
constexpr int MAX_HEADERS = 64;

// Sizes are rounded up to 8-byte granules in 64 bits, so that a size near
// 4 GB cannot wrap to a small one.
static uint64_t round8(uint64_t size)
{
    return (size + 7) & ~(uint64_t)7;
}

// Collects the headers on MemList in order; returns how many.
static int memory_headers(Machine& m, uint32_t headers[MAX_HEADERS])
{
    int count = 0;
    for (uint32_t h = hle_r32(m, EXEC_MEMLIST); hle_r32(m, h); h = hle_r32(m, h)) {
        if (count == MAX_HEADERS) {
            amiga_fatal(m, "exec list at 0x%06X does not end", EXEC_MEMLIST);
            return 0;
        }
        headers[count++] = h;
    }
    return count;
}

// Only MEMF_CHIP and MEMF_FAST choose a header.
static bool qualifies(Machine& m, uint32_t header, uint32_t requirements)
{
    return (requirements & ~(uint32_t)hle_r16(m, header + MH_ATTRIBUTES) & (MEMF_CHIP | MEMF_FAST)) == 0;
}

static bool covers(Machine& m, uint32_t header, uint32_t address)
{
    return hle_r32(m, header + MH_LOWER) <= address && address < hle_r32(m, header + MH_UPPER);
}

// The free chunk after prev (0: the header's first), or 0 at the end. Free
// chunks climb through the header's range without touching; a link that
// breaks this (a guest that wrote over free memory) ends the run instead of
// sending the walk round in circles.
static uint32_t next_chunk(Machine& m, uint32_t header, uint32_t prev)
{
    uint32_t next = hle_r32(m, prev ? prev : header + MH_FIRST);
    if (!next)
        return 0;
    uint64_t floor = prev ? (uint64_t)prev + hle_r32(m, prev + MC_BYTES) : hle_r32(m, header + MH_LOWER);
    uint32_t bytes = hle_r32(m, next + MC_BYTES);
    if (next < floor || bytes == 0 || (uint64_t)next + bytes > hle_r32(m, header + MH_UPPER)) {
        amiga_fatal(m, "MemHeader at 0x%06X has a corrupt free list at 0x%06X", header & 0xFFFFFF,
                    next & 0xFFFFFF);
        return 0;
    }
    return next;
}

static void clear_block(Machine& m, uint32_t block, uint32_t size)
{
    for (uint32_t i = 0; i < size; i += 4)
        hle_w32(m, block + i, 0);
}

static void take_free(Machine& m, uint32_t header, uint32_t size)
{
    hle_w32(m, header + MH_FREE, hle_r32(m, header + MH_FREE) - size);
}

// AllocMem: the first chunk large enough, in MemList order.
static uint32_t alloc_any(Machine& m, uint64_t size, uint32_t requirements)
{
    size = round8(size);
    if (size > 0xFFFFFFFF)
        return 0;
    uint32_t headers[MAX_HEADERS];
    int count = memory_headers(m, headers);
    for (int i = 0; i < count; i++) {
        uint32_t h = headers[i];
        if (!qualifies(m, h, requirements))
            continue;
        uint32_t prev = 0;
        for (uint32_t c = next_chunk(m, h, 0); c; prev = c, c = next_chunk(m, h, c)) {
            uint32_t bytes = hle_r32(m, c + MC_BYTES);
            if (bytes < size)
                continue;
            uint32_t next = hle_r32(m, c);
            if (bytes > size) {
                uint32_t rest = c + (uint32_t)size;
                hle_w32(m, rest, next);
                hle_w32(m, rest + MC_BYTES, bytes - (uint32_t)size);
                next = rest;
            }
            hle_w32(m, prev ? prev : h + MH_FIRST, next);
            take_free(m, h, (uint32_t)size);
            if (requirements & MEMF_CLEAR)
                clear_block(m, c, (uint32_t)size);
            return c;
        }
        if (m.fatal)
            return 0;
    }
    return 0;
}

// AllocAbs: the granules covering [location, location + size) out of the
// one free chunk that holds them all.
static uint32_t alloc_abs(Machine& m, uint32_t size, uint32_t requirements, uint32_t location)
{
    uint64_t total = round8((uint64_t)size + (location & 7));
    location &= ~7u;
    if (location == 0)
        return alloc_any(m, total, requirements);
    if (total > 0xFFFFFFFF)
        return 0;
    uint64_t end = (uint64_t)location + total;
    uint32_t headers[MAX_HEADERS];
    int count = memory_headers(m, headers);
    for (int i = 0; i < count; i++) {
        uint32_t h = headers[i];
        if (!qualifies(m, h, requirements) || !covers(m, h, location))
            continue;
        uint32_t prev = 0;
        for (uint32_t c = next_chunk(m, h, 0); c; prev = c, c = next_chunk(m, h, c)) {
            uint32_t bytes = hle_r32(m, c + MC_BYTES);
            if (c > location || (uint64_t)c + bytes < end)
                continue;
            uint32_t after = hle_r32(m, c);
            uint32_t back = (uint32_t)((uint64_t)c + bytes - end);
            if (back) {
                uint32_t b = (uint32_t)end;
                hle_w32(m, b, after);
                hle_w32(m, b + MC_BYTES, back);
                after = b;
            }
            if (c < location) {
                hle_w32(m, c + MC_BYTES, location - c);
                hle_w32(m, c, after);
            } else {
                hle_w32(m, prev ? prev : h + MH_FIRST, after);
            }
            take_free(m, h, (uint32_t)total);
            if (requirements & MEMF_CLEAR)
                clear_block(m, location, (uint32_t)total);
            return location;
        }
        if (m.fatal)
            return 0;
    }
    return 0;
}

uint32_t hle_alloc(Machine& m, uint32_t size, uint32_t requirements, uint32_t location)
{
    if (size == 0)
        return 0;
    if (location)
        return alloc_abs(m, size, requirements, location);
    return alloc_any(m, size, requirements);
}

void hle_free(Machine& m, uint32_t address, uint32_t size)
{
    if (size == 0)
        return;
    uint32_t address8 = address & ~7u;
    uint64_t size8 = round8((uint64_t)size + (address & 7));
    uint32_t shown = size8 > 0xFFFFFFFF ? size : (uint32_t)size8;
    uint32_t headers[MAX_HEADERS];
    int count = memory_headers(m, headers);
    uint32_t h = 0;
    for (int i = 0; i < count && !h; i++)
        if (covers(m, headers[i], address8))
            h = headers[i];
    // A block reaching past its header's region (a size that fits no
    // header) would hand out memory beyond it.
    if (!h || address8 + size8 > hle_r32(m, h + MH_UPPER)) {
        amiga_fatal(m, "FreeMem(0x%06X, %u) outside every MemHeader", address8 & 0xFFFFFF, shown);
        return;
    }
    // Native code gives its memory back after a fatal error too (a refused
    // file, say); only a free list that this walk finds broken stops it.
    uint32_t fatal_before = m.fatal;
    uint32_t prev = 0;
    uint32_t next = next_chunk(m, h, 0);
    while (next && next < address8) {
        prev = next;
        next = next_chunk(m, h, next);
    }
    if (m.fatal != fatal_before)
        return;
    uint64_t prev_end = prev ? (uint64_t)prev + hle_r32(m, prev + MC_BYTES) : 0;
    if ((next && address8 + size8 > next) || prev_end > address8) {
        amiga_fatal(m, "FreeMem(0x%06X, %u) frees memory that is already free", address8 & 0xFFFFFF,
                    shown);
        return;
    }
    uint32_t bytes = (uint32_t)size8;
    uint32_t after = next;
    if (next && address8 + size8 == next) {
        bytes += hle_r32(m, next + MC_BYTES);
        after = hle_r32(m, next);
    }
    if (prev && prev_end == address8) {
        hle_w32(m, prev + MC_BYTES, hle_r32(m, prev + MC_BYTES) + bytes);
        hle_w32(m, prev, after);
    } else {
        hle_w32(m, address8, after);
        hle_w32(m, address8 + MC_BYTES, bytes);
        hle_w32(m, prev ? prev : h + MH_FIRST, address8);
    }
    hle_w32(m, h + MH_FREE, hle_r32(m, h + MH_FREE) + (uint32_t)size8);
}

uint32_t hle_avail(Machine& m, uint32_t requirements)
{
    uint32_t headers[MAX_HEADERS];
    int count = memory_headers(m, headers);
    uint32_t result = 0;
    for (int i = 0; i < count; i++) {
        uint32_t h = headers[i];
        if (!qualifies(m, h, requirements))
            continue;
        if (!(requirements & MEMF_LARGEST)) {
            result += hle_r32(m, h + MH_FREE);
            continue;
        }
        for (uint32_t c = next_chunk(m, h, 0); c; c = next_chunk(m, h, c)) {
            uint32_t bytes = hle_r32(m, c + MC_BYTES);
            if (bytes > result)
                result = bytes;
        }
    }
    return result;
}

// MemList: a Node, ml_NumEntries u16 +14, then {address, length} pairs from +16.
static void free_entry(Machine& m, uint32_t list)
{
    uint32_t entries = hle_r16(m, list + 14);
    for (uint32_t i = 0; i < entries && !m.fatal; i++) {
        uint32_t address = hle_r32(m, list + 16 + 8 * i);
        uint32_t length = hle_r32(m, list + 20 + 8 * i);
        if (address && length)
            hle_free(m, address, length);
    }
    if (!m.fatal)
        hle_free(m, list, entries * 8 + 16);
}

// AllocVec keeps the size in the longword before the block it returns, so
// even a size of 0 takes a block for it.
static uint32_t alloc_vec(Machine& m, uint32_t size, uint32_t requirements)
{
    uint32_t block = alloc_any(m, (uint64_t)size + 4, requirements);
    if (!block)
        return 0;
    hle_w32(m, block, size + 4);
    return block + 4;
}

// AllocMem(D0 size, D1 requirements)
void exec_vec_alloc_mem(Machine& m)
{
    m.cpu.d[0] = hle_alloc(m, m.cpu.d[0], m.cpu.d[1], 0);
}

// AllocAbs(D0 size, A1 location)
void exec_vec_alloc_abs(Machine& m)
{
    m.cpu.d[0] = hle_alloc(m, m.cpu.d[0], 0, m.cpu.a[1]);
}

// FreeMem(A1 block, D0 size)
void exec_vec_free_mem(Machine& m)
{
    if (m.cpu.a[1] && m.cpu.d[0])
        hle_free(m, m.cpu.a[1], m.cpu.d[0]);
}

// AvailMem(D1 requirements)
void exec_vec_avail_mem(Machine& m)
{
    m.cpu.d[0] = hle_avail(m, m.cpu.d[1]);
}

// FreeEntry(A0 MemList)
void exec_vec_free_entry(Machine& m)
{
    free_entry(m, m.cpu.a[0]);
}

// AllocVec(D0 size, D1 requirements)
void exec_vec_alloc_vec(Machine& m)
{
    m.cpu.d[0] = alloc_vec(m, m.cpu.d[0], m.cpu.d[1]);
}

// FreeVec(A1 block)
void exec_vec_free_vec(Machine& m)
{
    if (m.cpu.a[1])
        hle_free(m, m.cpu.a[1] - 4, hle_r32(m, m.cpu.a[1] - 4));
}

void hle_mem_set(Machine& m, uint32_t header, const HleChunk* chunks, int count)
{
    uint32_t link = header + MH_FIRST;
    uint32_t free = 0;
    for (int i = 0; i < count; i++) {
        hle_w32(m, link, chunks[i].address);
        hle_w32(m, chunks[i].address + MC_BYTES, chunks[i].size);
        link = chunks[i].address;
        free += chunks[i].size;
    }
    hle_w32(m, link, 0);
    hle_w32(m, header + MH_FREE, free);
}

static void init_header(Machine& m, uint32_t header, int8_t pri, uint16_t attributes,
                        uint32_t lower, uint32_t upper)
{
    hle_w8(m, header + LN_TYPE, NT_MEMORY);
    hle_w8(m, header + LN_PRI, (uint8_t)pri);
    hle_w16(m, header + MH_ATTRIBUTES, attributes);
    hle_w32(m, header + MH_LOWER, lower);
    hle_w32(m, header + MH_UPPER, upper);
}

// Everything in the two regions outside these chunks is the system image;
// the supervisor stack lies above slow RAM's mh_Upper.
void hle_mem_init(Machine& m)
{
    static const HleChunk slow[] = {{0xC01808, 16}, {0xC04AD0, 0x79D30}};
    static const HleChunk chip[] = {{0x0059E8, 0x7A618}};
    constexpr uint32_t slow_header = 0xC004C2;
    constexpr uint32_t chip_header = 0x000400;
    init_header(m, slow_header, 0, MEMF_PUBLIC | MEMF_FAST, 0xC004E8, 0xC7E800);
    hle_mem_set(m, slow_header, slow, 2);
    init_header(m, chip_header, -10, MEMF_PUBLIC | MEMF_CHIP, 0x000420, 0x080000);
    hle_mem_set(m, chip_header, chip, 1);
    hle_enqueue(m, EXEC_MEMLIST, slow_header);
    hle_enqueue(m, EXEC_MEMLIST, chip_header);
}
