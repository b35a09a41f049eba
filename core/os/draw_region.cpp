// The clip context of graphics' drawing vectors, the pixel clip rule, and
// the Region structures that layers attach as clip regions: reading them,
// the three rectangle operations and the region vectors.
#include <algorithm>

#include "core/machine/amiga.h"
#include "core/os/draw.h"
#include "core/os/hle.h"

// Layer fields.
constexpr uint32_t LR_BOUNDS = 16;      // bounds: MinX, MinY, MaxX, MaxY (i16) in bitmap coordinates
constexpr uint32_t LR_CLIPREGION = 126; // ClipRegion, 0 for none

// Region (12 bytes): bounds (a Rectangle), then the first RegionRectangle.
constexpr uint32_t RG_RECTANGLE = 8;
constexpr uint32_t RG_SIZE = 12;
// RegionRectangle (16 bytes): Next, Prev, bounds relative to the region's
// MinX and MinY.
constexpr uint32_t RR_PREV = 4;
constexpr uint32_t RR_BOUNDS = 8;
constexpr uint32_t RR_SIZE = 16;

constexpr uint32_t REGION_MEMF = MEMF_PUBLIC | MEMF_CLEAR;
// The most rectangles a rectangle operation can build before its limit is
// checked: every rectangle of a full region split into four, and the new one.
constexpr int OP_MAX_RECTS = 4 * DRAW_MAX_RECTS + 1;

static void too_many_rectangles(Machine& m)
{
    amiga_fatal(m, "graphics: a Region of more than %d rectangles", DRAW_MAX_RECTS);
}

int draw_open(Machine& m, uint32_t rastport, DrawContext& c)
{
    c.bitmap = hle_r32(m, rastport + RP_BITMAP);
    if (!c.bitmap) {
        amiga_fatal(m, "graphics: a RastPort with no BitMap");
        return -1;
    }
    c.bytes_per_row = hle_r16(m, c.bitmap + BM_BYTES_PER_ROW);
    c.rows = hle_r16(m, c.bitmap + BM_ROWS);
    c.depth = std::min<int32_t>(hle_r8(m, c.bitmap + BM_DEPTH), 8);
    c.mask = hle_r8(m, rastport + RP_MASK);
    c.region_count = -1;
    c.origin_x = c.origin_y = 0;
    c.clip_min_x = c.clip_min_y = 0;
    c.clip_max_x = 8 * c.bytes_per_row - 1;
    c.clip_max_y = c.rows - 1;
    uint32_t layer = hle_r32(m, rastport + RP_LAYER);
    if (!layer)
        return 0;
    c.origin_x = hle_r16s(m, layer + LR_BOUNDS);
    c.origin_y = hle_r16s(m, layer + LR_BOUNDS + 2);
    c.clip_min_x = std::max(0, c.origin_x);
    c.clip_min_y = std::max(0, c.origin_y);
    c.clip_max_x = std::min(c.clip_max_x, hle_r16s(m, layer + LR_BOUNDS + 4));
    c.clip_max_y = std::min(c.clip_max_y, hle_r16s(m, layer + LR_BOUNDS + 6));
    if (uint32_t region = hle_r32(m, layer + LR_CLIPREGION))
        c.region_count = draw_region_read(m, region, c.region_rects);
    return m.fatal ? -1 : 0;
}

// The RegionRectangles of a region in chain order; false after ending the
// run when there are more than DRAW_MAX_RECTS (a chain that loops round
// meets this too).
static bool region_nodes(Machine& m, uint32_t region, uint32_t nodes[DRAW_MAX_RECTS], int& count)
{
    count = 0;
    for (uint32_t n = hle_r32(m, region + RG_RECTANGLE); n; n = hle_r32(m, n)) {
        if (count == DRAW_MAX_RECTS) {
            too_many_rectangles(m);
            return false;
        }
        nodes[count++] = n;
    }
    return true;
}

int draw_region_read(Machine& m, uint32_t region, int32_t rects[DRAW_MAX_RECTS][4])
{
    uint32_t nodes[DRAW_MAX_RECTS];
    int count;
    region_nodes(m, region, nodes, count);
    int32_t ox = hle_r16s(m, region);
    int32_t oy = hle_r16s(m, region + 2);
    for (int i = 0; i < count; i++) {
        uint32_t b = nodes[i] + RR_BOUNDS;
        rects[i][0] = ox + hle_r16s(m, b);
        rects[i][1] = oy + hle_r16s(m, b + 2);
        rects[i][2] = ox + hle_r16s(m, b + 4);
        rects[i][3] = oy + hle_r16s(m, b + 6);
    }
    return count;
}

bool draw_visible(const DrawContext& c, int64_t x, int64_t y)
{
    int64_t bx = x + c.origin_x;
    int64_t by = y + c.origin_y;
    if (bx < c.clip_min_x || bx > c.clip_max_x || by < c.clip_min_y || by > c.clip_max_y)
        return false;
    if (c.region_count < 0)
        return true;
    for (int i = 0; i < c.region_count; i++) {
        const int32_t* r = c.region_rects[i];
        if (r[0] <= x && x <= r[2] && r[1] <= y && y <= r[3])
            return true;
    }
    return false;
}

// Frees every RegionRectangle and leaves the region without any; false
// (nothing freed) when the chain is too long to be a region's.
static bool free_rectangles(Machine& m, uint32_t region)
{
    uint32_t nodes[DRAW_MAX_RECTS];
    int count;
    if (!region_nodes(m, region, nodes, count))
        return false;
    for (int i = 0; i < count; i++)
        hle_free(m, nodes[i], RR_SIZE);
    hle_w32(m, region + RG_RECTANGLE, 0);
    return true;
}

static void set_bounds(Machine& m, uint32_t address, const int32_t r[4])
{
    for (int i = 0; i < 4; i++)
        hle_w16(m, address + 2 * i, (uint16_t)r[i]);
}

// The rectangles of a rectangle operation, in the order they are built.
struct RectList {
    int32_t rects[OP_MAX_RECTS][4]; // min x, min y, max x, max y
    int count;                      // rectangles in rects
};

static void add_rect(RectList& list, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y)
{
    int32_t* r = list.rects[list.count++];
    r[0] = min_x;
    r[1] = min_y;
    r[2] = max_x;
    r[3] = max_y;
}

// The pieces of p outside r: above, below, then left and right of what is
// left between them.
static void add_outside(RectList& list, const int32_t p[4], const int32_t r[4])
{
    int32_t top = p[1];
    int32_t bottom = p[3];
    if (p[1] < r[1]) {
        add_rect(list, p[0], p[1], p[2], r[1] - 1);
        top = r[1];
    }
    if (r[3] < p[3]) {
        add_rect(list, p[0], r[3] + 1, p[2], p[3]);
        bottom = r[3];
    }
    if (p[0] < r[0])
        add_rect(list, p[0], top, r[0] - 1, bottom);
    if (r[2] < p[2])
        add_rect(list, r[2] + 1, top, p[2], bottom);
}

// Replaces the region's rectangles with the list, in list order.
static void store_region(Machine& m, uint32_t region, const RectList& list)
{
    if (!free_rectangles(m, region))
        return;
    int32_t bounds[4] = {0, 0, 0, 0};
    if (list.count) {
        bounds[0] = bounds[1] = INT32_MAX;
        bounds[2] = bounds[3] = INT32_MIN;
        for (int i = 0; i < list.count; i++) {
            const int32_t* r = list.rects[i];
            bounds[0] = std::min(bounds[0], r[0]);
            bounds[1] = std::min(bounds[1], r[1]);
            bounds[2] = std::max(bounds[2], r[2]);
            bounds[3] = std::max(bounds[3], r[3]);
        }
    }
    set_bounds(m, region, bounds);
    uint32_t prev = 0;
    for (int i = 0; i < list.count; i++) {
        uint32_t node = hle_alloc(m, RR_SIZE, REGION_MEMF, 0);
        if (!node) {
            amiga_fatal(m, "graphics: no memory for a RegionRectangle");
            return;
        }
        const int32_t* r = list.rects[i];
        int32_t relative[4] = {r[0] - bounds[0], r[1] - bounds[1], r[2] - bounds[0], r[3] - bounds[1]};
        set_bounds(m, node + RR_BOUNDS, relative);
        hle_w32(m, node + RR_PREV, prev);
        hle_w32(m, prev ? prev : region + RG_RECTANGLE, node);
        prev = node;
    }
}

void draw_region_op(Machine& m, uint32_t region, uint32_t rectangle, char op)
{
    int32_t old[DRAW_MAX_RECTS][4];
    int count = draw_region_read(m, region, old);
    if (m.fatal)
        return;
    const int32_t r[4] = {hle_r16s(m, rectangle), hle_r16s(m, rectangle + 2), hle_r16s(m, rectangle + 4),
                          hle_r16s(m, rectangle + 6)};
    RectList list;
    list.count = 0;
    // An empty rectangle covers nothing; split around, it would give
    // rectangles that overlap.
    bool empty = r[2] < r[0] || r[3] < r[1];
    for (int i = 0; i < count; i++) {
        const int32_t* p = old[i];
        if (op == 'a') {
            int32_t min_x = std::max(p[0], r[0]);
            int32_t min_y = std::max(p[1], r[1]);
            int32_t max_x = std::min(p[2], r[2]);
            int32_t max_y = std::min(p[3], r[3]);
            if (min_x <= max_x && min_y <= max_y)
                add_rect(list, min_x, min_y, max_x, max_y);
        } else if (empty || p[2] < r[0] || r[2] < p[0] || r[3] < p[1] || p[3] < r[1]) {
            add_rect(list, p[0], p[1], p[2], p[3]);
        } else {
            add_outside(list, p, r);
        }
    }
    if (op == 'o' && !empty)
        add_rect(list, r[0], r[1], r[2], r[3]);
    if (list.count > DRAW_MAX_RECTS) {
        too_many_rectangles(m);
        return;
    }
    store_region(m, region, list);
}

// NewRegion(): D0 = a cleared Region, 0 when memory is short.
void draw_vec_new_region(Machine& m)
{
    m.cpu.d[0] = hle_alloc(m, RG_SIZE, REGION_MEMF, 0);
}

// ClearRegion(A0 region)
void draw_vec_clear_region(Machine& m)
{
    uint32_t region = m.cpu.a[0];
    static const int32_t zero[4] = {0, 0, 0, 0};
    if (free_rectangles(m, region))
        set_bounds(m, region, zero);
}

// DisposeRegion(A0 region)
void draw_vec_dispose_region(Machine& m)
{
    uint32_t region = m.cpu.a[0];
    if (free_rectangles(m, region))
        hle_free(m, region, RG_SIZE);
}
