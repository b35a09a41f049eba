// graphics.library's drawing half inside the emulated system: the clip
// context that every drawing vector builds from its RastPort, the pixel
// rule, regions, and the routines that the drawing, text and region
// vectors share.
#pragma once
#include <cstdint>

#include "core/os/gfx.h"

struct Machine;

// RastPort fields read and written by the drawing vectors.
constexpr uint32_t RP_LAYER = 0;       // Layer, 0 for a plain bitmap
constexpr uint32_t RP_BITMAP = 4;      // BitMap
constexpr uint32_t RP_AREAPTRN = 8;    // AreaPtrn, 0 for solid fills
constexpr uint32_t RP_MASK = 24;       // Mask (u8): planes that may be written
constexpr uint32_t RP_FGPEN = 25;      // FgPen (u8)
constexpr uint32_t RP_BGPEN = 26;      // BgPen (u8)
constexpr uint32_t RP_DRAWMODE = 28;   // DrawMode (u8)
constexpr uint32_t RP_LINEPTRN = 34;   // LinePtrn (u16), 0xFFFF for solid lines
constexpr uint32_t RP_CP_X = 36;       // cp_x (i16): the pen position
constexpr uint32_t RP_CP_Y = 38;       // cp_y (i16)
constexpr uint32_t RP_FONT = 52;       // Font: the TextFont, 0 for none
constexpr uint32_t RP_ALGOSTYLE = 56;  // AlgoStyle (u8)
constexpr uint32_t RP_TXHEIGHT = 58;   // TxHeight (u16)
constexpr uint32_t RP_TXWIDTH = 60;    // TxWidth (u16)
constexpr uint32_t RP_TXBASELINE = 62; // TxBaseline (u16)
constexpr uint32_t RP_TXSPACING = 64;  // TxSpacing (i16)

// DrawMode: the low two bits choose how set bits are drawn.
constexpr uint8_t JAM1 = 0;       // set bits in FgPen
constexpr uint8_t JAM2 = 1;       // text also fills its box with BgPen
constexpr uint8_t COMPLEMENT = 2; // set bits invert the destination
constexpr uint8_t INVERSVID = 4;  // refused wherever it is tested

constexpr int DRAW_MAX_RECTS = 64; // rectangles of a Region at most

// The clip context of one drawing call, rebuilt from emulated memory every
// time so that a changed layer or clip region applies to the next call.
struct DrawContext {
    uint32_t bitmap;        // emulated address of the RastPort's BitMap
    int32_t bytes_per_row;  // the bitmap's BytesPerRow
    int32_t rows;           // the bitmap's Rows
    int32_t depth;          // the bitmap's Depth, at most 8
    int32_t origin_x;       // bitmap column of RastPort column 0 (the layer's MinX)
    int32_t origin_y;       // bitmap row of RastPort row 0 (the layer's MinY)
    int32_t clip_min_x;     // inclusive box in bitmap coordinates that may be written
    int32_t clip_min_y;
    int32_t clip_max_x;
    int32_t clip_max_y;
    int32_t region_count;   // -1 without a clip region, else rectangles in region_rects
    int32_t region_rects[DRAW_MAX_RECTS][4]; // clip rectangles (min x, min y, max x, max y), RastPort coordinates
    uint8_t mask;           // the RastPort's Mask: planes whose bit is clear stay untouched
};

// An inclusive rectangle in RastPort coordinates, wide enough for sums of
// 16-bit coordinates and advances.
struct DrawBox {
    int64_t min_x; // left column
    int64_t min_y; // top row
    int64_t max_x; // right column
    int64_t max_y; // bottom row
};

// Fills the context: 0, or -1 when the RastPort has no BitMap or the run
// has ended (a drawing call then draws nothing).
int draw_open(Machine& m, uint32_t rastport, DrawContext& c);
// The rectangles of a Region in absolute coordinates; more than
// DRAW_MAX_RECTS ends the run and the first DRAW_MAX_RECTS are returned.
int draw_region_read(Machine& m, uint32_t region, int32_t rects[DRAW_MAX_RECTS][4]);
// AndRectRegion ('a'), OrRectRegion ('o') or ClearRectRegion ('c').
void draw_region_op(Machine& m, uint32_t region, uint32_t rectangle, char op);
// The region vectors that take no rectangle.
void draw_vec_new_region(Machine& m);
void draw_vec_clear_region(Machine& m);
void draw_vec_dispose_region(Machine& m);

// Whether RastPort pixel x, y passes the clip rule.
bool draw_visible(const DrawContext& c, int64_t x, int64_t y);
// The RAM byte of a bitmap plane at offset bytes from its start, or none
// when that byte lies outside RAM: planes and rows that point past RAM
// are clipped, never wrapped round the address space.
uint8_t* draw_plane_byte(Machine& m, uint32_t plane, int64_t offset);
// The smallest box, in RastPort coordinates, outside which the context
// cannot write a pixel: the clip box cut to the rows that lie in RAM in
// some plane. False when it is empty. Area loops iterate only inside it.
bool draw_reach(Machine& m, const DrawContext& c, DrawBox& box);
// One pixel at bitmap position X, Y in every plane below depth whose
// mask bit is set: inverted, or set to its bit of pen.
void draw_set(Machine& m, const DrawContext& c, int32_t x, int32_t y, uint8_t pen, bool complement);
// One pixel at RastPort position x, y through the clip rule.
void draw_pixel(Machine& m, const DrawContext& c, int64_t x, int64_t y, uint8_t pen, bool complement);
// Every pixel of an inclusive RastPort rectangle through the clip rule.
void draw_fill(Machine& m, const DrawContext& c, const DrawBox& area, uint8_t pen, bool complement);
// False after ending the run when mode asks for inverse video, which the
// named vector does not draw.
bool draw_refuse_inversvid(Machine& m, uint8_t mode, const char* vector);
// One glyph of a TextFont: location (first bit << 16 | width), kern and
// space (also the result). Characters the font lacks take its extra glyph.
int32_t draw_glyph(Machine& m, uint32_t font, uint8_t character, uint32_t& location, int32_t& kern,
                   int32_t& space);

// The drawing vectors of graphics.library, with the registers of their
// vectors.
void draw_vec_set_rast(Machine& m);
void draw_vec_move(Machine& m);
void draw_vec_draw(Machine& m);
void draw_vec_rect_fill(Machine& m);
void draw_vec_read_pixel(Machine& m);
void draw_vec_write_pixel(Machine& m);
void draw_vec_blt_clear(Machine& m);
void draw_vec_blt_bitmap_rastport(Machine& m);
void draw_vec_set_apen(Machine& m);
void draw_vec_set_bpen(Machine& m);
void draw_vec_set_drmd(Machine& m);
// The user copper list vectors: CBump, CMove and CWait.
void draw_vec_cbump(Machine& m);
void draw_vec_cmove(Machine& m);
void draw_vec_cwait(Machine& m);
// The text vectors: TextLength, Text and SetFont.
void draw_vec_text_length(Machine& m);
void draw_vec_text(Machine& m);
void draw_vec_set_font(Machine& m);
