// Views as copper lists: MakeVPort turns one ViewPort into its display list,
// MrgCop joins the lists of a View in chip RAM, LoadView makes that list the
// one the vertical blank hands to the copper.
//
// A ViewPort's list, slot by slot:
//   WAIT Y-2 | COLORi moves | DIWSTRT BPLCON0 BPLCON2 DIWSTOP DDFSTRT DDFSTOP
//   BPLCON1 BPL1MOD BPL2MOD | BPLxPT moves | WAIT Y, BPLCON0 with the planes |
//   user lists | WAIT Y+H, BPLCON0 without planes
// with the WAIT that crosses line 255 before the first WAIT below it.
// The display window always spans lines 5 to 320: the two WAITs around the
// plane count give the picture its vertical extent.
#include "core/machine/amiga.h"
#include "core/os/gfx.h"
#include "core/os/hle.h"

constexpr uint32_t MODE_SPRITES = 0x4000;
constexpr uint32_t MODE_EXTRA_HALFBRITE = 0x0080;
constexpr uint32_t COP_END = 0xFFFFFFFE;       // a WAIT no beam reaches
constexpr uint32_t COP_NOP = 0x01FE0000;       // a MOVE to NO-OP, which does nothing
constexpr uint16_t COPPER_MOVE = 0;
constexpr uint16_t COPPER_WAIT = 1;
constexpr uint32_t COP2LCH = 0xDFF084;
constexpr uint32_t COP2LCL = 0xDFF086;
// A guest chain longer than these is taken for a loop in its links.
constexpr int MAX_VIEWPORTS = 64;
constexpr int MAX_USER_LIST_NODES = 256;

// Assembles one ViewPort's instructions; slots past the buffer are counted
// but not stored, so that the overflow can be reported.
static uint32_t gfx_ins[GFX_MAX_INS];

struct ListBuilder {
    int slots;        // instructions written, stored or not
    bool crossed_255; // the line-255 WAIT has been written
};

static void emit(ListBuilder& b, uint32_t ins)
{
    if (b.slots < GFX_MAX_INS)
        gfx_ins[b.slots] = ins;
    b.slots++;
}

static void emit_move(ListBuilder& b, uint32_t reg, uint32_t data)
{
    emit(b, reg << 16 | (data & 0xFFFF));
}

// The copper compares only 8 bits of the line: a WAIT below line 255 needs
// the beam to have passed line 255 first, whichever WAIT of the list is the
// first to lie below it.
static void emit_wait(ListBuilder& b, int line)
{
    if (line > 255 && !b.crossed_255) {
        emit(b, COP_WAIT_255);
        b.crossed_255 = true;
    }
    emit(b, ((uint32_t)line & 0xFF) << 24 | 0x0001FFFE);
}

// One user CopList's instructions; false when the user lists end here.
static bool user_block(Machine& m, ListBuilder& b, uint32_t block, int y, int h)
{
    uint32_t ins = hle_r32(m, block + CL_COPINS);
    uint16_t count = hle_r16(m, block + CL_COUNT);
    for (uint32_t i = 0; i < count; i++, ins += 6) {
        uint16_t op = hle_r16(m, ins);
        uint16_t first = hle_r16(m, ins + 2);
        uint16_t second = hle_r16(m, ins + 4);
        if (op == COPPER_MOVE) {
            emit_move(b, first & 0x1FE, second);
            continue;
        }
        if (op != COPPER_WAIT) {
            amiga_fatal(m, "MakeVPort: user copper instruction %u is not implemented", op);
            return false;
        }
        int v = (int16_t)first;
        if (v >= h)
            return false; // below the ViewPort: no line of it is left to wait for
        if (second != 0) {
            amiga_fatal(m, "MakeVPort: a user copper WAIT at horizontal position %u is not "
                           "implemented", second);
            return false;
        }
        emit_wait(b, y + v);
    }
    return true;
}

// Counts one more node of the user lists; true, with the run ended, once
// there are more than a chain without a loop in its links would hold.
static bool past_bound(Machine& m, int& nodes)
{
    if (++nodes <= MAX_USER_LIST_NODES)
        return false;
    amiga_fatal(m, "MakeVPort: user copper lists chained past %d nodes", MAX_USER_LIST_NODES);
    return true;
}

// The user copper lists of a ViewPort whose first line is y and height h.
static void user_lists(Machine& m, ListBuilder& b, uint32_t viewport, int y, int h)
{
    int nodes = 0;
    for (uint32_t u = hle_r32(m, viewport + VP_UCOPINS); u; u = hle_r32(m, u + UCL_NEXT)) {
        if (past_bound(m, nodes))
            return;
        for (uint32_t c = hle_r32(m, u + UCL_FIRSTCOPLIST); c; c = hle_r32(m, c + CL_NEXT))
            if (past_bound(m, nodes) || !user_block(m, b, c, y, h))
                return;
    }
}

// The ViewPort's DspIns, made on first use; 0 when memory ran out.
static uint32_t display_list(Machine& m, uint32_t viewport)
{
    uint32_t list = hle_r32(m, viewport + VP_DSPINS);
    if (list)
        return list;
    list = hle_alloc(m, COPLIST_SIZE, MEMF_PUBLIC | MEMF_CLEAR, 0);
    uint32_t buffer = list ? hle_alloc(m, GFX_INS_BUFFER, MEMF_PUBLIC, 0) : 0;
    if (!buffer) {
        if (list)
            hle_free(m, list, COPLIST_SIZE);
        amiga_fatal(m, "MakeVPort: out of memory");
        return 0;
    }
    hle_w32(m, list + CL_COPLSTART, buffer);
    hle_w32(m, viewport + VP_DSPINS, list);
    return list;
}

void hle_gfx_make_vport(Machine& m, uint32_t view, uint32_t viewport)
{
    int x = hle_r16s(m, view + V_DXOFFSET) + hle_r16s(m, viewport + VP_DXOFFSET);
    int y = hle_r16s(m, view + V_DYOFFSET) + hle_r16s(m, viewport + VP_DYOFFSET);
    int w = hle_r16s(m, viewport + VP_DWIDTH);
    int h = hle_r16s(m, viewport + VP_DHEIGHT);
    uint16_t modes = hle_r16(m, viewport + VP_MODES);
    uint32_t rasinfo = hle_r32(m, viewport + VP_RASINFO);
    uint32_t bitmap = hle_r32(m, rasinfo + RI_BITMAP);
    int rx = hle_r16s(m, rasinfo + RI_RXOFFSET);
    int ry = hle_r16s(m, rasinfo + RI_RYOFFSET);
    int depth = hle_r8(m, bitmap + BM_DEPTH);
    int bpr = hle_r16(m, bitmap + BM_BYTES_PER_ROW);
    if (modes & ~(MODE_SPRITES | MODE_EXTRA_HALFBRITE)) {
        amiga_fatal(m, "MakeVPort: ViewPort modes 0x%04X are not implemented", modes);
        return;
    }
    if ((modes & MODE_EXTRA_HALFBRITE) && depth != 6) {
        amiga_fatal(m, "MakeVPort: EXTRA_HALFBRITE with %d bitplanes", depth);
        return;
    }
    if (rx % 16) {
        amiga_fatal(m, "MakeVPort: a horizontal RxOffset of %d is not implemented", rx);
        return;
    }

    ListBuilder b{};
    emit_wait(b, y - 2);
    if (uint32_t map = hle_r32(m, viewport + VP_COLORMAP)) {
        uint32_t table = hle_r32(m, map + CM_COLORTABLE);
        uint32_t count = hle_r16(m, map + CM_COUNT);
        for (uint32_t i = 0; i < count && i < 32; i++)
            emit_move(b, 0x180 + 2 * i, hle_r16(m, table + 2 * i));
    }
    int fetch = ((x - 17) / 2) & 0xF8;
    int words = (w + 15) / 16; // fetched each row: those that cover the width
    emit_move(b, 0x08E, 0x0500 | (x & 0xFF));       // DIWSTRT
    emit_move(b, 0x100, 0x0200);                    // BPLCON0
    emit_move(b, 0x104, hle_r8(m, viewport + VP_SPRITE_PRIORITIES)); // BPLCON2
    emit_move(b, 0x090, 0x4000 | ((x + w) & 0xFF)); // DIWSTOP
    emit_move(b, 0x092, (uint32_t)fetch);           // DDFSTRT
    emit_move(b, 0x094, (uint32_t)(fetch + 8 * words - 8)); // DDFSTOP
    emit_move(b, 0x102, 0);                         // BPLCON1
    uint32_t modulo = (uint32_t)(bpr - 2 * words);  // the rest of the row after the fetch
    emit_move(b, 0x108, modulo);                    // BPL1MOD
    emit_move(b, 0x10A, modulo);                    // BPL2MOD
    for (int i = 0; i < depth && i < 6; i++) {
        uint32_t plane = hle_r32(m, bitmap + BM_PLANES + 4 * (uint32_t)i);
        uint32_t a = plane + (uint32_t)(bpr * ry + rx / 8);
        emit_move(b, 0x0E0 + 4 * (uint32_t)i, a >> 16); // BPLxPTH
        emit_move(b, 0x0E2 + 4 * (uint32_t)i, a);       // BPLxPTL
    }
    emit_wait(b, y);
    emit_move(b, 0x100, 0x0200 | (uint32_t)depth << 12); // BPLCON0: the planes on
    user_lists(m, b, viewport, y, h);
    emit_wait(b, y + h);
    emit_move(b, 0x100, 0x0200);                    // BPLCON0: the planes off
    if (b.slots > GFX_MAX_INS)
        amiga_fatal(m, "MakeVPort: more than %d copper instructions", GFX_MAX_INS);
    if (m.fatal)
        return;

    uint32_t list = display_list(m, viewport);
    if (!list)
        return;
    uint32_t buffer = hle_r32(m, list + CL_COPLSTART);
    for (int i = 0; i < b.slots; i++)
        hle_w32(m, buffer + 4 * (uint32_t)i, gfx_ins[i]);
    hle_w16(m, list + CL_COUNT, (uint16_t)b.slots);
}

// The ViewPorts of a View's chain, at most MAX_VIEWPORTS; the count, or -1
// when the chain is longer (the run has ended).
static int viewports(Machine& m, uint32_t view, uint32_t out[MAX_VIEWPORTS])
{
    int n = 0;
    for (uint32_t vp = hle_r32(m, view + V_VIEWPORT); vp; vp = hle_r32(m, vp + VP_NEXT)) {
        if (n == MAX_VIEWPORTS) {
            amiga_fatal(m, "MrgCop: more than %d ViewPorts in the View's chain", MAX_VIEWPORTS);
            return -1;
        }
        out[n++] = vp;
    }
    return n;
}

void hle_gfx_mrgcop(Machine& m, uint32_t view)
{
    uint32_t chain[MAX_VIEWPORTS];
    int count = viewports(m, view, chain);
    if (count < 0)
        return;
    uint32_t n = 1; // the closing WAIT
    for (int i = 0; i < count; i++)
        if (uint32_t list = hle_r32(m, chain[i] + VP_DSPINS))
            n += hle_r16(m, list + CL_COUNT);

    uint32_t cpr = hle_r32(m, view + V_LOFCPRLIST);
    if (!cpr) {
        cpr = hle_alloc(m, CPRLIST_SIZE, MEMF_PUBLIC | MEMF_CLEAR, 0);
        if (!cpr) {
            amiga_fatal(m, "MrgCop: out of memory");
            return;
        }
        hle_w32(m, view + V_LOFCPRLIST, cpr);
    }
    uint32_t start = hle_r32(m, cpr + CPR_START);
    uint32_t capacity = hle_r16(m, cpr + CPR_MAXCOUNT);
    if (!start || capacity < n + 3) {
        if (start)
            hle_free(m, start, capacity * 4);
        if (m.fatal)
            return;
        start = hle_alloc(m, (n + 3) * 4, MEMF_CHIP, 0);
        if (!start) {
            amiga_fatal(m, "MrgCop: out of chip memory");
            return;
        }
        hle_w32(m, cpr + CPR_START, start);
        hle_w16(m, cpr + CPR_MAXCOUNT, (uint16_t)(n + 3));
    }

    // Each ViewPort's list crosses line 255 on its own; in the merged list
    // only the first crossing may stay, since a second one would wait for a
    // line 255 that the beam has already passed. A no-op takes its place,
    // so that every instruction keeps its position for the colour moves.
    uint32_t at = start;
    bool crossed_255 = false;
    for (int i = 0; i < count; i++) {
        uint32_t list = hle_r32(m, chain[i] + VP_DSPINS);
        if (!list)
            continue;
        hle_w32(m, list + CL_COPPTR, at);
        uint32_t buffer = hle_r32(m, list + CL_COPLSTART);
        uint16_t ins = hle_r16(m, list + CL_COUNT);
        for (uint32_t k = 0; k < ins; k++, at += 4) {
            uint32_t word = hle_r32(m, buffer + 4 * k);
            if (word == COP_WAIT_255 && crossed_255)
                word = COP_NOP;
            crossed_255 = crossed_255 || word == COP_WAIT_255;
            hle_w32(m, at, word);
        }
    }
    hle_w32(m, at, COP_END);
}

void hle_gfx_load_view(Machine& m, uint32_t view)
{
    hle_w32(m, HLE_GFX_BASE + GFX_ACTIVIEW, view);
    if (!view) {
        amiga_log_once(m, LOG_LOADVIEW_NULL, "LoadView(NULL): ActiView cleared, copper left alone");
        return;
    }
    if (uint32_t cpr = hle_r32(m, view + V_LOFCPRLIST))
        hle_w32(m, HLE_GFX_BASE + GFX_LOFLIST, hle_r32(m, cpr + CPR_START));
}

// The system copper list jumps to COP2LC every frame, so the loaded View's
// list runs from the frame after LoadView on.
void hle_gfx_vblank(Machine& m)
{
    uint32_t list = hle_r32(m, HLE_GFX_BASE + GFX_LOFLIST);
    if (!list)
        return;
    hle_w16(m, COP2LCH, (uint16_t)(list >> 16));
    hle_w16(m, COP2LCL, (uint16_t)list);
}

void hle_gfx_free_vport_coplists(Machine& m, uint32_t viewport)
{
    uint32_t list = hle_r32(m, viewport + VP_DSPINS);
    if (!list)
        return;
    if (uint32_t buffer = hle_r32(m, list + CL_COPLSTART))
        hle_free(m, buffer, GFX_INS_BUFFER);
    hle_free(m, list, COPLIST_SIZE);
    hle_w32(m, viewport + VP_DSPINS, 0);
}
