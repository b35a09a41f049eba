// graphics.library's text vectors. There is no ROM font: text is drawn only
// in a TextFont that the program has loaded and set into its RastPort.
#include <algorithm>

#include "core/machine/amiga.h"
#include "core/os/draw.h"
#include "core/os/hle.h"

// TextFont fields.
constexpr uint32_t TF_YSIZE = 20;     // tf_YSize (u16): rows of every glyph
constexpr uint32_t TF_FLAGS = 23;     // tf_Flags (u8)
constexpr uint32_t TF_XSIZE = 24;     // tf_XSize (u16): advance of a fixed-width glyph
constexpr uint32_t TF_BASELINE = 26;  // tf_Baseline (u16): rows above the base line
constexpr uint32_t TF_LOCHAR = 32;    // tf_LoChar (u8): first character
constexpr uint32_t TF_HICHAR = 33;    // tf_HiChar (u8): last character
constexpr uint32_t TF_CHARDATA = 34;  // tf_CharData: the glyph rows side by side
constexpr uint32_t TF_MODULO = 38;    // tf_Modulo (i16): bytes from one glyph row to the next
constexpr uint32_t TF_CHARLOC = 40;   // tf_CharLoc: u32 per glyph, first bit << 16 | width
constexpr uint32_t TF_CHARSPACE = 44; // tf_CharSpace: i16 advance per glyph, or 0
constexpr uint32_t TF_CHARKERN = 48;  // tf_CharKern: i16 kern per glyph, or 0
constexpr uint8_t FPF_PROPORTIONAL = 0x20;

int32_t draw_glyph(Machine& m, uint32_t font, uint8_t character, uint32_t& location, int32_t& kern,
                   int32_t& space)
{
    int32_t lo = hle_r8(m, font + TF_LOCHAR);
    int32_t hi = hle_r8(m, font + TF_HICHAR);
    int32_t g = lo <= character && character <= hi ? character - lo : hi - lo + 1;
    location = hle_r32(m, hle_r32(m, font + TF_CHARLOC) + (uint32_t)(4 * g));
    uint32_t kerns = hle_r32(m, font + TF_CHARKERN);
    kern = kerns ? (int16_t)hle_r16(m, kerns + (uint32_t)(2 * g)) : 0;
    uint32_t spaces = hle_r32(m, font + TF_CHARSPACE);
    if (hle_r8(m, font + TF_FLAGS) & FPF_PROPORTIONAL && spaces)
        space = (int16_t)hle_r16(m, spaces + (uint32_t)(2 * g));
    else
        space = hle_r16(m, font + TF_XSIZE);
    return space;
}

static int32_t tx_spacing(Machine& m, uint32_t rastport)
{
    return (int16_t)hle_r16(m, rastport + RP_TXSPACING);
}

// How far the first count characters of the string move the pen.
static int64_t text_width(Machine& m, uint32_t font, uint32_t string, int32_t count, int32_t spacing)
{
    int64_t width = 0;
    for (int32_t i = 0; i < count; i++) {
        uint32_t location;
        int32_t kern, space;
        draw_glyph(m, font, hle_r8(m, string + (uint32_t)i), location, kern, space);
        width += kern + space + spacing;
    }
    return width;
}

// TextLength(A1 rastport, A0 string, D0 count): D0 = the width as a u16;
// 0 without a font.
void draw_vec_text_length(Machine& m)
{
    uint32_t rp = m.cpu.a[1];
    uint32_t font = hle_r32(m, rp + RP_FONT);
    int32_t count = (int16_t)m.cpu.d[0];
    m.cpu.d[0] = font ? (uint16_t)text_width(m, font, m.cpu.a[0], count, tx_spacing(m, rp)) : 0;
}

// Whether bit k of the glyph row at address is set.
static bool glyph_bit(Machine& m, uint32_t row, int64_t bit)
{
    return hle_r8(m, row + (uint32_t)(bit >> 3)) & 0x80 >> (bit & 7);
}

// The set bits of one glyph with its top-left corner at gx, top; only the
// part inside the reach can be drawn, so only that part is read.
static void draw_glyph_bits(Machine& m, const DrawContext& c, const DrawBox& reach, uint32_t font,
                            uint32_t location, int64_t gx, int64_t top, uint8_t pen, bool complement)
{
    int64_t height = hle_r16(m, font + TF_YSIZE);
    uint32_t data = hle_r32(m, font + TF_CHARDATA);
    int64_t modulo = (int16_t)hle_r16(m, font + TF_MODULO);
    int64_t offset = location >> 16;
    int64_t width = location & 0xFFFF;
    int64_t r1 = std::min(height - 1, reach.max_y - top);
    int64_t k0 = std::max<int64_t>(0, reach.min_x - gx);
    int64_t k1 = std::min(width - 1, reach.max_x - gx);
    for (int64_t r = std::max<int64_t>(0, reach.min_y - top); r <= r1; r++) {
        uint32_t row = data + (uint32_t)(r * modulo);
        for (int64_t k = k0; k <= k1; k++)
            if (glyph_bit(m, row, offset + k))
                draw_pixel(m, c, gx + k, top + r, pen, complement);
    }
}

// Text(A1 rastport, A0 string, D0 count): glyphs from the pen position on
// the base line; cp_x moves on by the text's width.
void draw_vec_text(Machine& m)
{
    uint32_t rp = m.cpu.a[1];
    uint32_t font = hle_r32(m, rp + RP_FONT);
    if (!font) {
        amiga_fatal(m, "graphics Text with no font: Kickstart's ROM font (topaz) is not in this runtime");
        return;
    }
    uint8_t style = hle_r8(m, rp + RP_ALGOSTYLE);
    if (style) {
        amiga_fatal(m, "graphics Text with algorithmic style 0x%02X is not implemented", style);
        return;
    }
    uint8_t mode = hle_r8(m, rp + RP_DRAWMODE);
    DrawContext c;
    if (!draw_refuse_inversvid(m, mode, "Text") || draw_open(m, rp, c) < 0)
        return;
    uint32_t string = m.cpu.a[0];
    int32_t count = (int16_t)m.cpu.d[0];
    int32_t spacing = tx_spacing(m, rp);
    int64_t x = (int16_t)hle_r16(m, rp + RP_CP_X);
    int64_t top = (int16_t)hle_r16(m, rp + RP_CP_Y) - (int64_t)hle_r16(m, font + TF_BASELINE);
    int64_t height = hle_r16(m, font + TF_YSIZE);
    if (count > 0) {
        if ((mode & 3) == JAM2) {
            int64_t width = text_width(m, font, string, count, spacing);
            if (height > 0 && width > 0)
                draw_fill(m, c, {x, top, x + width - 1, top + height - 1}, hle_r8(m, rp + RP_BGPEN), false);
        }
        DrawBox reach;
        bool visible = draw_reach(m, c, reach);
        uint8_t pen = hle_r8(m, rp + RP_FGPEN);
        for (int32_t i = 0; i < count; i++) {
            uint32_t location;
            int32_t kern, space;
            draw_glyph(m, font, hle_r8(m, string + (uint32_t)i), location, kern, space);
            int64_t gx = x + kern;
            if (visible)
                draw_glyph_bits(m, c, reach, font, location, gx, top, pen, mode & COMPLEMENT);
            x = gx + space + spacing;
        }
    }
    hle_w16(m, rp + RP_CP_X, (uint16_t)x);
}

// SetFont(A1 rastport, A0 font)
void draw_vec_set_font(Machine& m)
{
    uint32_t rp = m.cpu.a[1];
    uint32_t font = m.cpu.a[0];
    hle_w32(m, rp + RP_FONT, font);
    if (font) {
        hle_w16(m, rp + RP_TXHEIGHT, hle_r16(m, font + TF_YSIZE));
        hle_w16(m, rp + RP_TXWIDTH, hle_r16(m, font + TF_XSIZE));
        hle_w16(m, rp + RP_TXBASELINE, hle_r16(m, font + TF_BASELINE));
    }
    hle_w8(m, rp + RP_ALGOSTYLE, 0);
}
