// graphics.library's drawing vectors: pens and modes, pixels, lines,
// filled rectangles, whole-RastPort fills, memory clears, bitmap blits into
// a RastPort and user copper lists. Everything is drawn natively, pixel by
// pixel, into the bitplanes in emulated memory, through the clip context.
#include <algorithm>
#include <cstdlib>

#include "core/machine/amiga.h"
#include "core/machine/mem.h"
#include "core/os/draw.h"
#include "core/os/hle.h"

// The windows of the address space in which the CPU sees RAM: chip RAM
// (four times over) below 2 MB, and slow RAM.
struct RamWindow {
    int64_t start; // first address
    int64_t end;   // first address past it
};
static const RamWindow ram_windows[2] = {
    {0, 0x200000},
    {SLOW_BASE, SLOW_BASE + SLOW_SIZE},
};
constexpr int64_t ADDRESS_END = 0x1000000; // the 68000 drives 24 address lines

// UCopList: CopList +8, the block being filled. A user CopList's CopPtr is
// the next CopIns to fill; MaxCount +30 (u16). CopIns: OpCode u16, then two
// u16 arguments.
constexpr uint32_t UCL_COPLIST = 8;
constexpr uint32_t CL_MAXCOUNT = 30;
constexpr uint16_t COPPER_MOVE = 0;
constexpr uint16_t COPPER_WAIT = 1;
constexpr uint32_t COPINS_SIZE = 6;

// BltClear flags.
constexpr uint32_t BLTCLEAR_ROWS = 2; // the count holds rows << 16 | bytes per row
constexpr uint32_t BLTCLEAR_FILL = 4; // a fill value in the upper half of the flags

static int32_t arg16(uint32_t reg)
{
    return (int16_t)reg;
}

static uint32_t plane_pointer(Machine& m, uint32_t bitmap, int plane)
{
    return hle_r32(m, bitmap + BM_PLANES + 4 * (uint32_t)plane);
}

uint8_t* draw_plane_byte(Machine& m, uint32_t plane, int64_t offset)
{
    int64_t address = (int64_t)(plane & 0xFFFFFF) + offset;
    if (address < 0 || address >= ADDRESS_END)
        return nullptr;
    return mem_ram(m, (uint32_t)address);
}

// Widens [first, last] to take in the rows of one plane whose bytes touch
// the window.
static void rows_in_window(int64_t base, int64_t stride, int64_t rows, const RamWindow& w, int64_t& first,
                           int64_t& last)
{
    if (base >= w.end)
        return;
    int64_t lo = w.start > base ? (w.start - base) / stride : 0;
    int64_t hi = std::min((w.end - 1 - base) / stride, rows - 1);
    if (lo > hi)
        return;
    first = std::min(first, lo);
    last = std::max(last, hi);
}

bool draw_reach(Machine& m, const DrawContext& c, DrawBox& box)
{
    if (c.bytes_per_row <= 0)
        return false;
    int64_t first = INT64_MAX;
    int64_t last = -1;
    for (int i = 0; i < c.depth; i++) {
        int64_t base = plane_pointer(m, c.bitmap, i) & 0xFFFFFF;
        for (const RamWindow& w : ram_windows)
            rows_in_window(base, c.bytes_per_row, c.rows, w, first, last);
    }
    box.min_x = (int64_t)c.clip_min_x - c.origin_x;
    box.max_x = (int64_t)c.clip_max_x - c.origin_x;
    box.min_y = std::max<int64_t>(c.clip_min_y, first) - c.origin_y;
    box.max_y = std::min<int64_t>(c.clip_max_y, last) - c.origin_y;
    return box.min_x <= box.max_x && box.min_y <= box.max_y;
}

void draw_set(Machine& m, const DrawContext& c, int32_t x, int32_t y, uint8_t pen, bool complement)
{
    uint8_t bit = (uint8_t)(0x80 >> (x & 7));
    int64_t offset = (int64_t)y * c.bytes_per_row + (x >> 3);
    for (int i = 0; i < c.depth; i++) {
        if (!(c.mask >> i & 1))
            continue;
        uint8_t* p = draw_plane_byte(m, plane_pointer(m, c.bitmap, i), offset);
        if (!p)
            continue;
        if (complement)
            *p ^= bit;
        else if (pen >> i & 1)
            *p |= bit;
        else
            *p &= (uint8_t)~bit;
    }
}

void draw_pixel(Machine& m, const DrawContext& c, int64_t x, int64_t y, uint8_t pen, bool complement)
{
    if (draw_visible(c, x, y))
        draw_set(m, c, (int32_t)(x + c.origin_x), (int32_t)(y + c.origin_y), pen, complement);
}

void draw_fill(Machine& m, const DrawContext& c, const DrawBox& area, uint8_t pen, bool complement)
{
    DrawBox reach;
    if (!draw_reach(m, c, reach))
        return;
    int64_t min_x = std::max(area.min_x, reach.min_x);
    int64_t max_x = std::min(area.max_x, reach.max_x);
    for (int64_t y = std::max(area.min_y, reach.min_y); y <= std::min(area.max_y, reach.max_y); y++)
        for (int64_t x = min_x; x <= max_x; x++)
            draw_pixel(m, c, x, y, pen, complement);
}

static uint8_t draw_mode(Machine& m, uint32_t rastport)
{
    return hle_r8(m, rastport + RP_DRAWMODE);
}

static bool complemented(uint8_t mode)
{
    return mode & COMPLEMENT;
}

bool draw_refuse_inversvid(Machine& m, uint8_t mode, const char* vector)
{
    if (!(mode & INVERSVID))
        return true;
    amiga_fatal(m, "graphics %s in draw mode 0x%02X (INVERSVID) is not implemented", vector, mode);
    return false;
}

// SetRast(A1 rastport, D0 pen): the layer's whole box in every plane, with
// neither the clip region nor the Mask applied.
void draw_vec_set_rast(Machine& m)
{
    DrawContext c;
    DrawBox box;
    if (draw_open(m, m.cpu.a[1], c) < 0 || !draw_reach(m, c, box))
        return;
    uint8_t pen = (uint8_t)m.cpu.d[0];
    int64_t min_x = box.min_x + c.origin_x;
    int64_t max_x = box.max_x + c.origin_x;
    for (int64_t y = box.min_y + c.origin_y; y <= box.max_y + c.origin_y; y++) {
        for (int i = 0; i < c.depth; i++) {
            uint32_t plane = plane_pointer(m, c.bitmap, i);
            for (int64_t column = min_x >> 3; column <= max_x >> 3; column++) {
                uint8_t* p = draw_plane_byte(m, plane, y * c.bytes_per_row + column);
                if (!p)
                    continue;
                int64_t left = std::max(min_x, column * 8) - column * 8;
                int64_t right = std::min(max_x, column * 8 + 7) - column * 8;
                uint8_t bits = (uint8_t)((0xFF >> left) & (0xFF << (7 - right)));
                *p = pen >> i & 1 ? (uint8_t)(*p | bits) : (uint8_t)(*p & ~bits);
            }
        }
    }
}

// Move(A1 rastport, D0 x, D1 y)
void draw_vec_move(Machine& m)
{
    hle_w16(m, m.cpu.a[1] + RP_CP_X, (uint16_t)m.cpu.d[0]);
    hle_w16(m, m.cpu.a[1] + RP_CP_Y, (uint16_t)m.cpu.d[1]);
}

// Draw(A1 rastport, D0 x, D1 y): a line from the pen position, both end
// points drawn, each pixel once.
void draw_vec_draw(Machine& m)
{
    uint32_t rp = m.cpu.a[1];
    uint16_t pattern = hle_r16(m, rp + RP_LINEPTRN);
    if (pattern != 0xFFFF) {
        amiga_fatal(m, "graphics Draw with a line pattern (0x%04X) is not implemented", pattern);
        return;
    }
    uint8_t mode = draw_mode(m, rp);
    DrawContext c;
    if (!draw_refuse_inversvid(m, mode, "Draw") || draw_open(m, rp, c) < 0)
        return;
    uint8_t pen = hle_r8(m, rp + RP_FGPEN);
    int32_t x = (int16_t)hle_r16(m, rp + RP_CP_X);
    int32_t y = (int16_t)hle_r16(m, rp + RP_CP_Y);
    int32_t x1 = arg16(m.cpu.d[0]);
    int32_t y1 = arg16(m.cpu.d[1]);
    int32_t dx = std::abs(x1 - x);
    int32_t dy = std::abs(y1 - y);
    int32_t sx = x < x1 ? 1 : -1;
    int32_t sy = y < y1 ? 1 : -1;
    int32_t err = dx - dy;
    for (;;) {
        draw_pixel(m, c, x, y, pen, complemented(mode));
        if (x == x1 && y == y1)
            break;
        int32_t e = 2 * err;
        if (e > -dy) {
            err -= dy;
            x += sx;
        }
        if (e < dx) {
            err += dx;
            y += sy;
        }
    }
    hle_w16(m, rp + RP_CP_X, (uint16_t)x1);
    hle_w16(m, rp + RP_CP_Y, (uint16_t)y1);
}

// RectFill(A1 rastport, D0 min x, D1 min y, D2 max x, D3 max y): JAM1 and
// JAM2 both fill with FgPen.
void draw_vec_rect_fill(Machine& m)
{
    uint32_t rp = m.cpu.a[1];
    if (hle_r32(m, rp + RP_AREAPTRN)) {
        amiga_fatal(m, "graphics RectFill with an area pattern is not implemented");
        return;
    }
    uint8_t mode = draw_mode(m, rp);
    DrawContext c;
    if (!draw_refuse_inversvid(m, mode, "RectFill") || draw_open(m, rp, c) < 0)
        return;
    DrawBox area = {arg16(m.cpu.d[0]), arg16(m.cpu.d[1]), arg16(m.cpu.d[2]), arg16(m.cpu.d[3])};
    if (area.max_x >= area.min_x && area.max_y >= area.min_y)
        draw_fill(m, c, area, hle_r8(m, rp + RP_FGPEN), complemented(mode));
}

// The bit of a plane at bitmap position x, y; 0 outside RAM.
static int plane_bit(Machine& m, uint32_t plane, int64_t stride, int64_t x, int64_t y)
{
    uint8_t* p = draw_plane_byte(m, plane, y * stride + (x >> 3));
    return p ? *p >> (7 - (x & 7)) & 1 : 0;
}

// ReadPixel(A1 rastport, D0 x, D1 y): D0 = the pen of every plane below the
// depth, or -1 for a clipped pixel.
void draw_vec_read_pixel(Machine& m)
{
    DrawContext c;
    if (draw_open(m, m.cpu.a[1], c) < 0)
        return;
    int32_t x = arg16(m.cpu.d[0]);
    int32_t y = arg16(m.cpu.d[1]);
    if (!draw_visible(c, x, y)) {
        m.cpu.d[0] = 0xFFFFFFFF;
        return;
    }
    uint32_t pen = 0;
    for (int i = 0; i < c.depth; i++)
        pen |= (uint32_t)plane_bit(m, plane_pointer(m, c.bitmap, i), c.bytes_per_row, x + c.origin_x,
                                   y + c.origin_y)
               << i;
    m.cpu.d[0] = pen;
}

// WritePixel(A1 rastport, D0 x, D1 y): D0 = 0, or -1 for a clipped pixel.
void draw_vec_write_pixel(Machine& m)
{
    uint32_t rp = m.cpu.a[1];
    uint8_t mode = draw_mode(m, rp);
    DrawContext c;
    if (!draw_refuse_inversvid(m, mode, "WritePixel") || draw_open(m, rp, c) < 0)
        return;
    int32_t x = arg16(m.cpu.d[0]);
    int32_t y = arg16(m.cpu.d[1]);
    if (!draw_visible(c, x, y)) {
        m.cpu.d[0] = 0xFFFFFFFF;
        return;
    }
    draw_set(m, c, x + c.origin_x, y + c.origin_y, hle_r8(m, rp + RP_FGPEN), complemented(mode));
    m.cpu.d[0] = 0;
}

// BltClear(A1 memory, D0 count, D1 flags), finished within the call. The
// clear stops where the RAM that holds its start ends, so that a wild count
// neither runs through the whole address space nor reaches the chips'
// registers.
void draw_vec_blt_clear(Machine& m)
{
    uint32_t flags = m.cpu.d[1];
    if (flags & BLTCLEAR_FILL) {
        amiga_fatal(m, "BltClear with a fill value (V36) is not implemented");
        return;
    }
    uint32_t count = m.cpu.d[0];
    int64_t size = flags & BLTCLEAR_ROWS ? (int64_t)(count >> 16) * (count & 0xFFFF) : count;
    int64_t start = m.cpu.a[1] & 0xFFFFFF;
    for (const RamWindow& w : ram_windows) {
        if (start < w.start || start >= w.end)
            continue;
        int64_t end = std::min(start + size, w.end);
        for (int64_t a = start; a < end; a++)
            hle_w8(m, (uint32_t)a, 0);
    }
}

// Whether a blit from source pixel sx, sy to bitmap pixel x, y of the
// context goes last pixel first: when the source lies before the
// destination in memory with the same stride, as when an area moves onto
// itself, so that no source pixel is overwritten before it is read.
static bool blit_backwards(Machine& m, uint32_t source, int64_t stride, int64_t sx, int64_t sy,
                           const DrawContext& c, int64_t x, int64_t y)
{
    if (stride != c.bytes_per_row)
        return false;
    int64_t from = ((int64_t)(plane_pointer(m, source, 0) & 0xFFFFFF) + sy * stride) * 8 + sx;
    int64_t to = ((int64_t)(plane_pointer(m, c.bitmap, 0) & 0xFFFFFF) + y * stride) * 8 + x;
    return from < to;
}

// BltBitMapRastPort(A0 source, D0 sx, D1 sy, A1 rastport, D2 x, D3 y,
// D4 width, D5 height, D6 minterm): D0 = 1. Each destination bit becomes the
// minterm's bit for its source and destination bits; planes the source
// lacks read as 0.
void draw_vec_blt_bitmap_rastport(Machine& m)
{
    CpuState& cpu = m.cpu;
    uint32_t source = cpu.a[0];
    int32_t sx = arg16(cpu.d[0]), sy = arg16(cpu.d[1]);
    int32_t x = arg16(cpu.d[2]), y = arg16(cpu.d[3]);
    int32_t w = arg16(cpu.d[4]), h = arg16(cpu.d[5]);
    uint8_t minterm = (uint8_t)cpu.d[6];
    DrawContext c;
    int opened = draw_open(m, cpu.a[1], c);
    cpu.d[0] = 1;
    DrawBox reach;
    if (opened < 0 || w <= 0 || h <= 0 || !draw_reach(m, c, reach))
        return;
    int64_t source_stride = hle_r16(m, source + BM_BYTES_PER_ROW);
    int source_depth = hle_r8(m, source + BM_DEPTH);
    int64_t i0 = std::max<int64_t>(0, reach.min_x - x), i1 = std::min<int64_t>(w - 1, reach.max_x - x);
    int64_t j0 = std::max<int64_t>(0, reach.min_y - y), j1 = std::min<int64_t>(h - 1, reach.max_y - y);
    bool backwards = blit_backwards(m, source, source_stride, sx, sy, c, x + c.origin_x, y + c.origin_y);
    for (int64_t row = j0; row <= j1; row++) {
        int64_t j = backwards ? j1 + j0 - row : row;
        for (int64_t column = i0; column <= i1; column++) {
            int64_t i = backwards ? i1 + i0 - column : column;
            if (!draw_visible(c, x + i, y + j))
                continue;
            int64_t bx = x + i + c.origin_x;
            int64_t by = y + j + c.origin_y;
            uint8_t bit = (uint8_t)(0x80 >> (bx & 7));
            for (int p = 0; p < c.depth; p++) {
                if (!(c.mask >> p & 1))
                    continue;
                uint8_t* d = draw_plane_byte(m, plane_pointer(m, c.bitmap, p), by * c.bytes_per_row + (bx >> 3));
                if (!d)
                    continue;
                int s = p < source_depth ? plane_bit(m, plane_pointer(m, source, p), source_stride, sx + i, sy + j)
                                         : 0;
                int old = *d & bit ? 1 : 0;
                int term = s ? (old ? 7 : 6) : (old ? 5 : 4);
                *d = minterm >> term & 1 ? (uint8_t)(*d | bit) : (uint8_t)(*d & ~bit);
            }
        }
    }
}

// CMove and CWait fill the CopIns at the current CopList's CopPtr; CBump
// moves on to the next.
static void copper_instruction(Machine& m, uint16_t opcode)
{
    uint32_t ins = hle_r32(m, hle_r32(m, m.cpu.a[1] + UCL_COPLIST) + CL_COPPTR);
    hle_w16(m, ins, opcode);
    hle_w16(m, ins + 2, (uint16_t)m.cpu.d[0]);
    hle_w16(m, ins + 4, (uint16_t)m.cpu.d[1]);
}

void draw_vec_cbump(Machine& m)
{
    uint32_t list = hle_r32(m, m.cpu.a[1] + UCL_COPLIST);
    uint16_t count = (uint16_t)(hle_r16(m, list + CL_COUNT) + 1);
    uint16_t max = hle_r16(m, list + CL_MAXCOUNT);
    if (count >= max) {
        amiga_fatal(m, "CBump past a CopList block's MaxCount (%u) is not implemented", max);
        return;
    }
    hle_w16(m, list + CL_COUNT, count);
    hle_w32(m, list + CL_COPPTR, hle_r32(m, list + CL_COPPTR) + COPINS_SIZE);
}

void draw_vec_cmove(Machine& m)
{
    copper_instruction(m, COPPER_MOVE);
}

void draw_vec_cwait(Machine& m)
{
    copper_instruction(m, COPPER_WAIT);
}

// SetAPen, SetBPen and SetDrMd(A1 rastport, D0 pen or mode)
void draw_vec_set_apen(Machine& m)
{
    hle_w8(m, m.cpu.a[1] + RP_FGPEN, (uint8_t)m.cpu.d[0]);
}

void draw_vec_set_bpen(Machine& m)
{
    hle_w8(m, m.cpu.a[1] + RP_BGPEN, (uint8_t)m.cpu.d[0]);
}

void draw_vec_set_drmd(Machine& m)
{
    hle_w8(m, m.cpu.a[1] + RP_DRAWMODE, (uint8_t)m.cpu.d[0]);
}
