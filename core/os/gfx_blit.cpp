// BltBitMap in software: a rectangle of one BitMap combined with one of
// another (or the same) by a blitter minterm of source B and destination C,
// word by word through the chips' view of chip RAM. The blit is finished
// when the call returns, so WaitBlit and the blitter's ownership have
// nothing to wait for.
#include "core/machine/amiga.h"
#include "core/machine/mem.h"
#include "core/os/gfx.h"
#include "core/os/hle.h"

// One plane's rectangle: the first row's start in each BitMap and the strides.
struct PlaneBlit {
    uint32_t src;     // source row start of the first row
    uint32_t dst;     // destination row start of the first row
    uint32_t sstride; // source BytesPerRow
    uint32_t dstride; // destination BytesPerRow
    int sx;           // first source pixel column
    int dx;           // first destination pixel column
    int w;            // width in pixels
    int h;            // height in rows
    uint8_t minterm;  // the minterm: bit 7 B AND C, 6 B AND NOT C, 5 NOT B AND C, 4 NOT B AND NOT C
};

static uint16_t combine(uint8_t minterm, uint16_t b, uint16_t c)
{
    uint16_t f = 0;
    if (minterm & 0x80)
        f |= b & c;
    if (minterm & 0x40)
        f |= b & ~c;
    if (minterm & 0x20)
        f |= ~b & c;
    if (minterm & 0x10)
        f |= ~b & ~c;
    return f;
}

// The 16 source pixels from pixel column x of a source row, x >= any value.
static uint16_t source_word(Machine& m, uint32_t row, int x)
{
    uint32_t at = row + 2 * (uint32_t)(x >> 4);
    uint32_t pair =
        (uint32_t)mem_chip16(m, at & 0x1FFFFE) << 16 | mem_chip16(m, (at + 2) & 0x1FFFFE);
    return (uint16_t)(pair << (x & 15) >> 16);
}

// Destination word column c of row r. The source words are read as the
// destination is written, which the order of the words keeps right for an
// overlapping move within one stride.
static void blit_word(Machine& m, const PlaneBlit& p, int r, int c)
{
    uint32_t at = (p.dst + (uint32_t)r * p.dstride + 2 * (uint32_t)c) & 0x1FFFFE;
    int first = 16 * c;
    uint16_t mask = 0;
    for (int j = 0; j < 16; j++)
        if (first + j >= p.dx && first + j < p.dx + p.w)
            mask |= (uint16_t)(0x8000 >> j);
    uint16_t old = mem_chip16(m, at);
    uint16_t b = source_word(m, p.src + (uint32_t)r * p.sstride, first - p.dx + p.sx);
    uint16_t f = combine(p.minterm, b, old);
    mem_chip_write16(m, at, (uint16_t)((mask & f) | (~mask & old)));
}

// One plane; false when it cannot be blitted (the run has ended).
static bool blit_plane(Machine& m, const PlaneBlit& p)
{
    uint64_t rows = (uint64_t)p.h;
    bool overlap = p.src < p.dst + rows * p.dstride && p.dst < p.src + rows * p.sstride;
    if (p.sstride != p.dstride && overlap) {
        amiga_fatal(m, "BltBitMap between overlapping planes of strides %u and %u", p.sstride,
                    p.dstride);
        return false;
    }
    bool backwards =
        p.sstride == p.dstride && (int64_t)p.src * 8 + p.sx < (int64_t)p.dst * 8 + p.dx;
    int first = p.dx >> 4;
    int last = (p.dx + p.w - 1) >> 4;
    for (int i = 0; i < p.h; i++) {
        int r = backwards ? p.h - 1 - i : i;
        for (int k = 0; k <= last - first; k++)
            blit_word(m, p, r, backwards ? last - k : first + k);
    }
    return true;
}

uint32_t gfx_blt_bitmap(Machine& m)
{
    const CpuState& cpu = m.cpu;
    uint32_t src = cpu.a[0];
    uint32_t dst = cpu.a[1];
    int sx = (int16_t)cpu.d[0];
    int sy = (int16_t)cpu.d[1];
    int dx = (int16_t)cpu.d[2];
    int dy = (int16_t)cpu.d[3];
    int w = (int16_t)cpu.d[4];
    int h = (int16_t)cpu.d[5];
    uint8_t minterm = (uint8_t)cpu.d[6];
    uint8_t planes = (uint8_t)cpu.d[7];
    int depth = hle_r8(m, src + BM_DEPTH);
    int dst_depth = hle_r8(m, dst + BM_DEPTH);
    if (dst_depth < depth)
        depth = dst_depth;
    if (w <= 0 || h <= 0 || depth == 0)
        return 0;
    if (depth > 8)
        depth = 8;
    PlaneBlit p{};
    p.sstride = hle_r16(m, src + BM_BYTES_PER_ROW);
    p.dstride = hle_r16(m, dst + BM_BYTES_PER_ROW);
    p.sx = sx;
    p.dx = dx;
    p.w = w;
    p.h = h;
    p.minterm = minterm;
    uint32_t done = 0;
    for (int i = 0; i < depth; i++) {
        if (!(planes & 1u << i))
            continue;
        p.src = hle_r32(m, src + BM_PLANES + 4 * (uint32_t)i) + (uint32_t)(sy * (int)p.sstride);
        p.dst = hle_r32(m, dst + BM_PLANES + 4 * (uint32_t)i) + (uint32_t)(dy * (int)p.dstride);
        if (!blit_plane(m, p))
            return 0;
        done++;
    }
    return done;
}
