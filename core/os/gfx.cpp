// graphics.library (page 1 of the reserved range): the vector switch of the
// display side, the initialisers, colours, colour maps, rasters and the
// beam. Vectors it does not answer are the drawing and region vectors.
#include "core/machine/amiga.h"
#include "core/os/gfx.h"
#include "core/os/hle.h"

enum GfxVector : uint32_t {
    LVO_BLT_BITMAP = 30,
    LVO_LOAD_RGB4 = 192,
    LVO_INIT_RASTPORT = 198,
    LVO_INIT_VPORT = 204,
    LVO_MRGCOP = 210,
    LVO_MAKE_VPORT = 216,
    LVO_LOAD_VIEW = 222,
    LVO_WAIT_BLIT = 228,
    LVO_WAIT_TOF = 270,
    LVO_SET_RGB4 = 288,
    LVO_INIT_VIEW = 360,
    LVO_VBEAM_POS = 384,
    LVO_INIT_BITMAP = 390,
    LVO_OWN_BLITTER = 456,
    LVO_DISOWN_BLITTER = 462,
    LVO_ALLOC_RASTER = 492,
    LVO_FREE_RASTER = 498,
    LVO_FREE_VPORT_COPLISTS = 540,
    LVO_GET_COLOR_MAP = 570,
    LVO_FREE_COLOR_MAP = 576,
    LVO_GET_RGB4 = 582,
    LVO_SET_CHIP_REV = 888,
};

// RastPort fields set by InitRastPort; its last 22 bytes are reserved.
constexpr uint32_t RP_MASK = 24;      // Mask: planes written
constexpr uint32_t RP_FGPEN = 25;     // FgPen
constexpr uint32_t RP_AOLPEN = 27;    // AOlPen
constexpr uint32_t RP_DRAWMODE = 28;  // DrawMode
constexpr uint32_t RP_LINEPTRN = 34;  // LinePtrn
constexpr uint32_t RP_CLEARED = 78;   // bytes cleared
constexpr uint8_t JAM2 = 1;
constexpr uint32_t SETCHIPREV_BEST = 0xFFFFFFFF;

static void clear(Machine& m, uint32_t address, uint32_t size)
{
    for (uint32_t i = 0; i < size; i++)
        hle_w8(m, address + i, 0);
}

// View: the offsets put the top-left of a default display where a PAL Amiga
// shows it.
void hle_gfx_init_view(Machine& m, uint32_t view)
{
    clear(m, view, VIEW_SIZE);
    hle_w16(m, view + V_DYOFFSET, 44);
    hle_w16(m, view + V_DXOFFSET, 129);
}

// BPLCON2 0x24: every sprite pair in front of the playfield.
void hle_gfx_init_vport(Machine& m, uint32_t viewport)
{
    clear(m, viewport, VIEWPORT_SIZE);
    hle_w8(m, viewport + VP_SPRITE_PRIORITIES, 0x24);
}

void hle_gfx_init_rastport(Machine& m, uint32_t rastport)
{
    clear(m, rastport, RP_CLEARED);
    hle_w8(m, rastport + RP_MASK, 0xFF);
    hle_w8(m, rastport + RP_FGPEN, 0xFF);
    hle_w8(m, rastport + RP_AOLPEN, 0xFF);
    hle_w8(m, rastport + RP_DRAWMODE, JAM2);
    hle_w16(m, rastport + RP_LINEPTRN, 0xFFFF);
    amiga_log_once(m, 0xC1000000, "InitRastPort: rp_Font left 0, there is no ROM font");
}

static void init_bitmap(Machine& m, uint32_t bitmap, uint32_t depth, uint32_t width,
                        uint32_t height)
{
    hle_w16(m, bitmap + BM_BYTES_PER_ROW, (uint16_t)(((width & 0xFFFF) + 15) >> 3 & 0xFFFE));
    hle_w16(m, bitmap + BM_ROWS, (uint16_t)height);
    hle_w8(m, bitmap + BM_FLAGS, 0);
    hle_w8(m, bitmap + BM_DEPTH, (uint8_t)depth);
    hle_w16(m, bitmap + BM_PAD, 0);
}

// The colour's copper moves follow the first WAIT of the ViewPort's list,
// as MakeVPort writes them from its ColorMap: from instruction 1, or from 2
// when the list begins below line 255 and crosses it first. A move is
// rewritten only where the list holds that instruction, so that a list made
// without the colour map is never written past its end.
void gfx_set_color(Machine& m, uint32_t viewport, uint32_t index, uint16_t colour)
{
    uint32_t map = hle_r32(m, viewport + VP_COLORMAP);
    if (!map || index >= hle_r16(m, map + CM_COUNT))
        return;
    hle_w16(m, hle_r32(m, map + CM_COLORTABLE) + 2 * index, colour);
    uint32_t list = hle_r32(m, viewport + VP_DSPINS);
    if (!list)
        return;
    uint32_t buffer = hle_r32(m, list + CL_COPLSTART);
    uint32_t slot = (hle_r32(m, buffer) == COP_WAIT_255 ? 2 : 1) + index;
    if (slot >= hle_r16(m, list + CL_COUNT))
        return;
    uint32_t move = (0x180 + 2 * index) << 16 | colour;
    hle_w32(m, buffer + 4 * slot, move);
    if (uint32_t merged = hle_r32(m, list + CL_COPPTR))
        hle_w32(m, merged + 4 * slot, move);
}

static void load_rgb4(Machine& m, uint32_t viewport, uint32_t colours, int16_t count)
{
    for (uint32_t j = 0; j < (uint16_t)count && j < 32; j++)
        gfx_set_color(m, viewport, j, hle_r16(m, colours + 2 * j));
}

static uint32_t get_rgb4(Machine& m, uint32_t map, uint32_t entry)
{
    if (!map || entry >= hle_r16(m, map + CM_COUNT))
        return 0xFFFFFFFF;
    return hle_r16(m, hle_r32(m, map + CM_COLORTABLE) + 2 * entry);
}

// Both blocks or neither: a ColorMap whose table could not be had is given
// back rather than lost to the program.
uint32_t hle_gfx_color_map(Machine& m, uint32_t entries)
{
    uint16_t count = (uint16_t)entries;
    uint32_t map = hle_alloc(m, COLORMAP_SIZE, MEMF_PUBLIC | MEMF_CLEAR, 0);
    if (!map)
        return 0;
    uint32_t table = hle_alloc(m, 2u * count, MEMF_PUBLIC | MEMF_CLEAR, 0);
    if (!table) {
        hle_free(m, map, COLORMAP_SIZE);
        return 0;
    }
    hle_w16(m, map + CM_COUNT, count);
    hle_w32(m, map + CM_COLORTABLE, table);
    return map;
}

void hle_gfx_free_color_map(Machine& m, uint32_t map)
{
    if (!map)
        return;
    if (uint32_t table = hle_r32(m, map + CM_COLORTABLE))
        hle_free(m, table, 2u * hle_r16(m, map + CM_COUNT));
    hle_free(m, map, COLORMAP_SIZE);
}

// A raster's rows are whole words.
static uint32_t raster_size(uint32_t width, uint32_t height)
{
    return (((width & 0xFFFF) + 15) >> 3 & 0xFFFE) * (height & 0xFFFF);
}

uint32_t hle_gfx_alloc_raster(Machine& m, uint32_t width, uint32_t height)
{
    return hle_alloc(m, raster_size(width, height), MEMF_CHIP, 0);
}

void hle_gfx_free_raster(Machine& m, uint32_t address, uint32_t width, uint32_t height)
{
    if (address)
        hle_free(m, address, raster_size(width, height));
}

static void set_chip_rev(Machine& m, uint32_t want)
{
    if (want != SETCHIPREV_BEST) {
        amiga_fatal(m, "graphics SetChipRev(0x%08X) is not implemented; only SETCHIPREV_BEST is",
                    want);
        return;
    }
    hle_w8(m, HLE_GFX_BASE + GFX_CHIP_REV_BITS0, 31);
    hle_w8(m, HLE_GFX_BASE + GFX_MEM_TYPE, 3);
    m.cpu.d[0] = 31;
}

int hle_gfx_call(Machine& m, uint32_t lvo)
{
    CpuState& cpu = m.cpu;
    switch (lvo) {
    case LVO_BLT_BITMAP:
        cpu.d[0] = gfx_blt_bitmap(m);
        return 0;
    case LVO_LOAD_RGB4:
        load_rgb4(m, cpu.a[0], cpu.a[1], (int16_t)cpu.d[0]);
        return 0;
    case LVO_INIT_RASTPORT:
        hle_gfx_init_rastport(m, cpu.a[1]);
        return 0;
    case LVO_INIT_VPORT:
        hle_gfx_init_vport(m, cpu.a[0]);
        return 0;
    case LVO_MRGCOP:
        hle_gfx_mrgcop(m, cpu.a[1]);
        return 0;
    case LVO_MAKE_VPORT:
        hle_gfx_make_vport(m, cpu.a[0], cpu.a[1]);
        return 0;
    case LVO_LOAD_VIEW:
        hle_gfx_load_view(m, cpu.a[1]);
        return 0;
    case LVO_WAIT_BLIT:
    case LVO_OWN_BLITTER:
    case LVO_DISOWN_BLITTER:
        return 0;
    case LVO_WAIT_TOF:
        m.hle.tof_frame = m.frame_count + 1;
        cpu.pc = HLE_WAIT_TOF;
        return 1;
    case LVO_SET_RGB4:
        gfx_set_color(m, cpu.a[0], cpu.d[0] & 31,
                      (uint16_t)((cpu.d[1] & 15) << 8 | (cpu.d[2] & 15) << 4 | (cpu.d[3] & 15)));
        return 0;
    case LVO_INIT_VIEW:
        hle_gfx_init_view(m, cpu.a[1]);
        return 0;
    case LVO_VBEAM_POS:
        cpu.d[0] = (uint32_t)sched_line(m, amiga_now(m));
        return 0;
    case LVO_INIT_BITMAP:
        init_bitmap(m, cpu.a[0], cpu.d[0], cpu.d[1], cpu.d[2]);
        return 0;
    case LVO_ALLOC_RASTER:
        cpu.d[0] = hle_gfx_alloc_raster(m, cpu.d[0], cpu.d[1]);
        return 0;
    case LVO_FREE_RASTER:
        hle_gfx_free_raster(m, cpu.a[0], cpu.d[0], cpu.d[1]);
        return 0;
    case LVO_FREE_VPORT_COPLISTS:
        hle_gfx_free_vport_coplists(m, cpu.a[0]);
        return 0;
    case LVO_GET_COLOR_MAP:
        cpu.d[0] = hle_gfx_color_map(m, cpu.d[0]);
        return 0;
    case LVO_FREE_COLOR_MAP:
        hle_gfx_free_color_map(m, cpu.a[0]);
        return 0;
    case LVO_GET_RGB4:
        cpu.d[0] = get_rgb4(m, cpu.a[0], cpu.d[0]);
        return 0;
    case LVO_SET_CHIP_REV:
        set_chip_rev(m, cpu.d[0]);
        return 0;
    default:
        if (gfx_sprite_call(m, lvo) == 0)
            return 0;
        return hle_draw_call(m, lvo);
    }
}
