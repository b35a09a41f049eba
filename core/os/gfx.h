// graphics.library's display side: the structure fields it reads and writes
// in emulated memory, and the routines that its files and intuition share.
// Only lowres, non-interlaced, single-playfield displays are made.
#pragma once
#include <cstdint>

struct Machine;

// GfxBase fields.
constexpr uint32_t GFX_ACTIVIEW = 34;        // ActiView: the View last loaded
constexpr uint32_t GFX_LOFLIST = 50;         // LOFlist: the copper list shown from the next frame
constexpr uint32_t GFX_SPRITE_RESERVED = 166; // SpriteReserved: bit n = sprite n taken
constexpr uint32_t GFX_CHIP_REV_BITS0 = 236; // ChipRevBits0
constexpr uint32_t GFX_MEM_TYPE = 237;       // MemType

// View (18 bytes).
constexpr uint32_t V_VIEWPORT = 0;      // ViewPort: the first of the chain
constexpr uint32_t V_LOFCPRLIST = 4;    // LOFCprList: the merged cprlist
constexpr uint32_t V_DYOFFSET = 12;     // DyOffset (i16)
constexpr uint32_t V_DXOFFSET = 14;     // DxOffset (i16)
constexpr uint32_t VIEW_SIZE = 18;

// ViewPort (40 bytes).
constexpr uint32_t VP_NEXT = 0;         // Next
constexpr uint32_t VP_COLORMAP = 4;     // ColorMap
constexpr uint32_t VP_DSPINS = 8;       // DspIns: the display CopList of MakeVPort
constexpr uint32_t VP_UCOPINS = 20;     // UCopIns: the first UCopList
constexpr uint32_t VP_DWIDTH = 24;      // DWidth (i16)
constexpr uint32_t VP_DHEIGHT = 26;     // DHeight (i16)
constexpr uint32_t VP_DXOFFSET = 28;    // DxOffset (i16)
constexpr uint32_t VP_DYOFFSET = 30;    // DyOffset (i16)
constexpr uint32_t VP_MODES = 32;       // Modes (u16)
constexpr uint32_t VP_SPRITE_PRIORITIES = 34; // SpritePriorities (u8): BPLCON2
constexpr uint32_t VP_RASINFO = 36;     // RasInfo
constexpr uint32_t VIEWPORT_SIZE = 40;

// RasInfo.
constexpr uint32_t RI_BITMAP = 4;       // BitMap
constexpr uint32_t RI_RXOFFSET = 8;     // RxOffset (i16)
constexpr uint32_t RI_RYOFFSET = 10;    // RyOffset (i16)

// BitMap.
constexpr uint32_t BM_BYTES_PER_ROW = 0; // BytesPerRow (u16)
constexpr uint32_t BM_ROWS = 2;         // Rows (u16)
constexpr uint32_t BM_FLAGS = 4;        // Flags (u8)
constexpr uint32_t BM_DEPTH = 5;        // Depth (u8)
constexpr uint32_t BM_PAD = 6;          // pad (u16)
constexpr uint32_t BM_PLANES = 8;       // Planes: 8 APTRs

// ColorMap (8 bytes).
constexpr uint32_t CM_COUNT = 2;        // Count (u16)
constexpr uint32_t CM_COLORTABLE = 4;   // ColorTable: Count u16 colours 0x0RGB
constexpr uint32_t COLORMAP_SIZE = 8;

// CopList (34 bytes), the display list of a ViewPort and a user list block.
constexpr uint32_t CL_NEXT = 0;         // Next
constexpr uint32_t CL_COPINS = 12;      // CopIns: the user instructions
constexpr uint32_t CL_COPPTR = 16;      // CopPtr: where MrgCop put the instructions
constexpr uint32_t CL_COPLSTART = 20;   // CopLStart: the instruction buffer
constexpr uint32_t CL_COUNT = 28;       // Count (u16): instructions
constexpr uint32_t COPLIST_SIZE = 34;

// cprlist (12 bytes), the View's merged list.
constexpr uint32_t CPR_START = 4;       // start: the list in chip RAM
constexpr uint32_t CPR_MAXCOUNT = 8;    // MaxCount (u16): capacity in instructions
constexpr uint32_t CPRLIST_SIZE = 12;

// UCopList.
constexpr uint32_t UCL_NEXT = 0;        // Next
constexpr uint32_t UCL_FIRSTCOPLIST = 4; // FirstCopList

// SimpleSprite.
constexpr uint32_t SS_POSCTLDATA = 0;   // posctldata: the sprite's control words
constexpr uint32_t SS_HEIGHT = 4;       // height (u16)
constexpr uint32_t SS_X = 6;            // x (i16)
constexpr uint32_t SS_Y = 8;            // y (i16)
constexpr uint32_t SS_NUM = 10;         // num (u16)

// The WAIT that lets a list's later WAITs reach the lines below 255.
constexpr uint32_t COP_WAIT_255 = 0xFFDFFFFE;

// The instructions of one ViewPort's display list at most, and the bytes of
// the buffer MakeVPort gives it.
constexpr int GFX_MAX_INS = 128;
constexpr uint32_t GFX_INS_BUFFER = 512;

// Functions that intuition calls as well as the vectors.
void hle_gfx_make_vport(Machine& m, uint32_t view, uint32_t viewport);
void hle_gfx_mrgcop(Machine& m, uint32_t view);
void hle_gfx_load_view(Machine& m, uint32_t view);
void hle_gfx_init_vport(Machine& m, uint32_t viewport);
void hle_gfx_init_rastport(Machine& m, uint32_t rastport);
// GetColorMap: the ColorMap, or 0 when memory ran out.
uint32_t hle_gfx_color_map(Machine& m, uint32_t entries);
void hle_gfx_free_color_map(Machine& m, uint32_t color_map);
// AllocRaster: the raster in chip RAM, or 0 when memory ran out.
uint32_t hle_gfx_alloc_raster(Machine& m, uint32_t width, uint32_t height);
void hle_gfx_free_raster(Machine& m, uint32_t address, uint32_t width, uint32_t height);
void hle_gfx_free_vport_coplists(Machine& m, uint32_t viewport);

// Sets colour index of a ViewPort's ColorMap and its copper lists.
void gfx_set_color(Machine& m, uint32_t viewport, uint32_t index, uint16_t colour);
// The sprite vectors: GetSprite, FreeSprite, ChangeSprite and MoveSprite.
void gfx_vec_get_sprite(Machine& m);
void gfx_vec_free_sprite(Machine& m);
void gfx_vec_change_sprite(Machine& m);
void gfx_vec_move_sprite(Machine& m);
// BltBitMap with the registers of its vector; returns the planes blitted.
uint32_t gfx_blt_bitmap(Machine& m);
