// graphics.library (page 1 of the reserved range): its vector table, and
// the display side's initialisers, colours, colour maps, rasters and the
// beam. The drawing, region and sprite vectors live beside their work.
#include "core/machine/amiga.h"
#include "core/machine/sched.h"
#include "core/os/draw.h"
#include "core/os/gfx.h"
#include "core/os/hle.h"
#include "core/os/vectors.h"

// RastPort fields set by InitRastPort besides the drawing's; its last 22
// bytes are reserved.
constexpr uint32_t RP_AOLPEN = 27;    // AOlPen
constexpr uint32_t RP_CLEARED = 78;   // bytes cleared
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
    amiga_log_once(m, LOG_RASTPORT_FONT, "InitRastPort: rp_Font left 0, there is no ROM font");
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

static void load_rgb4_vector(Machine& m)
{
    load_rgb4(m, m.cpu.a[0], m.cpu.a[1], (int16_t)m.cpu.d[0]);
}

static void set_rgb4(Machine& m)
{
    CpuState& cpu = m.cpu;
    gfx_set_color(m, cpu.a[0], cpu.d[0] & 31,
                  (uint16_t)((cpu.d[1] & 15) << 8 | (cpu.d[2] & 15) << 4 | (cpu.d[3] & 15)));
}

static int wait_tof(Machine& m)
{
    m.hle.tof_frame = m.frame_count + 1;
    m.cpu.pc = HLE_WAIT_TOF;
    return 1;
}

static void init_bitmap_vector(Machine& m)
{
    init_bitmap(m, m.cpu.a[0], m.cpu.d[0], m.cpu.d[1], m.cpu.d[2]);
}

// The region vectors that return 1 do so whatever the region holds.
static void or_rect_region(Machine& m)
{
    draw_region_op(m, m.cpu.a[0], m.cpu.a[1], 'o');
    m.cpu.d[0] = 1;
}

static void clear_rect_region(Machine& m)
{
    draw_region_op(m, m.cpu.a[0], m.cpu.a[1], 'c');
    m.cpu.d[0] = 1;
}

// WaitBlit, OwnBlitter and DisownBlitter have nothing to wait for: the
// blits of this system finish within the call. The jump table reaches down
// to SetChipRev through free room of the system image below it.
static const HleVector gfx_vectors[] = {
    {30, "BltBitMap", [](Machine& m) { m.cpu.d[0] = gfx_blt_bitmap(m); return 0; }},
    {54, "TextLength", hle_done<draw_vec_text_length>},
    {60, "Text", hle_done<draw_vec_text>},
    {66, "SetFont", hle_done<draw_vec_set_font>},
    {192, "LoadRGB4", hle_done<load_rgb4_vector>},
    {198, "InitRastPort", [](Machine& m) { hle_gfx_init_rastport(m, m.cpu.a[1]); return 0; }},
    {204, "InitVPort", [](Machine& m) { hle_gfx_init_vport(m, m.cpu.a[0]); return 0; }},
    {210, "MrgCop", [](Machine& m) { hle_gfx_mrgcop(m, m.cpu.a[1]); return 0; }},
    {216, "MakeVPort", [](Machine& m) { hle_gfx_make_vport(m, m.cpu.a[0], m.cpu.a[1]); return 0; }},
    {222, "LoadView", [](Machine& m) { hle_gfx_load_view(m, m.cpu.a[1]); return 0; }},
    {228, "WaitBlit", hle_nothing},
    {234, "SetRast", hle_done<draw_vec_set_rast>},
    {240, "Move", hle_done<draw_vec_move>},
    {246, "Draw", hle_done<draw_vec_draw>},
    {270, "WaitTOF", wait_tof},
    {288, "SetRGB4", hle_done<set_rgb4>},
    {300, "BltClear", hle_done<draw_vec_blt_clear>},
    {306, "RectFill", hle_done<draw_vec_rect_fill>},
    {318, "ReadPixel", hle_done<draw_vec_read_pixel>},
    {324, "WritePixel", hle_done<draw_vec_write_pixel>},
    {342, "SetAPen", hle_done<draw_vec_set_apen>},
    {348, "SetBPen", hle_done<draw_vec_set_bpen>},
    {354, "SetDrMd", hle_done<draw_vec_set_drmd>},
    {360, "InitView", [](Machine& m) { hle_gfx_init_view(m, m.cpu.a[1]); return 0; }},
    {366, "CBump", hle_done<draw_vec_cbump>},
    {372, "CMove", hle_done<draw_vec_cmove>},
    {378, "CWait", hle_done<draw_vec_cwait>},
    {384, "VBeamPos", [](Machine& m) { m.cpu.d[0] = (uint32_t)sched_line(m, amiga_now(m)); return 0; }},
    {390, "InitBitMap", hle_done<init_bitmap_vector>},
    {408, "GetSprite", hle_done<gfx_vec_get_sprite>},
    {414, "FreeSprite", hle_done<gfx_vec_free_sprite>},
    {420, "ChangeSprite", hle_done<gfx_vec_change_sprite>},
    {426, "MoveSprite", hle_done<gfx_vec_move_sprite>},
    {456, "OwnBlitter", hle_nothing},
    {462, "DisownBlitter", hle_nothing},
    {492, "AllocRaster",
     [](Machine& m) {
         m.cpu.d[0] = hle_gfx_alloc_raster(m, m.cpu.d[0], m.cpu.d[1]);
         return 0;
     }},
    {498, "FreeRaster",
     [](Machine& m) {
         hle_gfx_free_raster(m, m.cpu.a[0], m.cpu.d[0], m.cpu.d[1]);
         return 0;
     }},
    {504, "AndRectRegion", [](Machine& m) { draw_region_op(m, m.cpu.a[0], m.cpu.a[1], 'a'); return 0; }},
    {510, "OrRectRegion", hle_done<or_rect_region>},
    {516, "NewRegion", hle_done<draw_vec_new_region>},
    {522, "ClearRectRegion", hle_done<clear_rect_region>},
    {528, "ClearRegion", hle_done<draw_vec_clear_region>},
    {534, "DisposeRegion", hle_done<draw_vec_dispose_region>},
    {540, "FreeVPortCopLists", [](Machine& m) { hle_gfx_free_vport_coplists(m, m.cpu.a[0]); return 0; }},
    {570, "GetColorMap", [](Machine& m) { m.cpu.d[0] = hle_gfx_color_map(m, m.cpu.d[0]); return 0; }},
    {576, "FreeColorMap", [](Machine& m) { hle_gfx_free_color_map(m, m.cpu.a[0]); return 0; }},
    {582, "GetRGB4", [](Machine& m) { m.cpu.d[0] = get_rgb4(m, m.cpu.a[0], m.cpu.d[0]); return 0; }},
    {606, "BltBitMapRastPort", hle_done<draw_vec_blt_bitmap_rastport>},
    {888, "SetChipRev", [](Machine& m) { set_chip_rev(m, m.cpu.d[0]); return 0; }},
};

const HleVectorTable hle_gfx_vectors = {"graphics.library", HLE_PAGE_GRAPHICS, HLE_GFX_BASE, 888,
                                        gfx_vectors};
