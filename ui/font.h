// Fonts through FreeType: faces loaded from the file interface, glyphs
// rasterised per size into one texture atlas, text measured and turned
// into textured quads.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ui/core.h"
#include "ui/style.h"

namespace ui {

// One face at one pixel size; -1 for none.
using FontId = int;

struct FontMetrics {
    float ascent = 0;              // above the baseline, pixels
    float descent = 0;             // below the baseline, pixels (positive)
    float line_height = 0;         // the face's line spacing, pixels
    float x_height = 0;            // height of a lower-case x
    float underline_position = 0;  // centre of the underline below the baseline
    float underline_thickness = 1; // pixels
};

bool font_initialise();
void font_shutdown();
bool font_load_face(const std::string& path, FontWeight weight, int face_index);
// Whether every loaded face maps the character to a glyph of its own rather
// than to the missing-glyph box; false before any face is loaded.
bool font_has_glyph(uint32_t character);
// The face of the family (bold or not, the other weight when the family has
// only one) at the size; -1 when no face of the family is loaded.
FontId font_find(const std::string& family, bool bold, float pixel_size);
const FontMetrics& font_metrics(FontId font);
// The advance width of the UTF-8 text, with kerning.
float font_width(FontId font, std::string_view text);
// Appends the glyph quads of the text starting at (x, baseline); colour is
// premultiplied.
void font_quads(FontId font, std::string_view text, float x, float baseline, const uint8_t colour[4],
                std::vector<Vertex>& vertices, std::vector<int>& indices);
// Starts a drawing pass (one frame's painting): an atlas that the pass's
// own glyphs fill grows, one that older glyphs fill starts anew.
void font_begin_pass();
// Changes whenever placed glyphs move in the atlas: geometry built before
// the change must be built again.
unsigned font_atlas_generation();
// The atlas's texture, made again from its pixels when glyphs were added;
// 0 before any glyph or without a render interface.
TextureHandle font_atlas_texture();
// A texture coordinate inside the atlas that is fully opaque white, so that
// plain shapes share the text's texture and draw calls.
void font_white_texel(float& u, float& v);
// Decodes one character of UTF-8 at s[i], moving i past it; bad bytes give U+FFFD.
uint32_t utf8_next(std::string_view s, size_t& i);

} // namespace ui
