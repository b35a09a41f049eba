// FreeType faces and one glyph atlas. A glyph's metrics are read the first
// time a size needs it; its bitmap is placed on a shelf of the atlas when
// it is first drawn. An atlas that fills starts anew, dropping every
// placed glyph, or, when what one frame draws does not fit, grows; either
// way its generation changes and the documents are drawn again, so that
// no text is drawn with glyphs missing. The atlas texture is made again
// when glyphs were added since the last frame.
#include "ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace ui {

namespace {

constexpr int ATLAS_START = 1024; // pixels square
constexpr int ATLAS_MAX = 4096;
// Larger sizes are refused before any glyph is rasterised: a few of their
// glyphs would fill the atlas.
constexpr int MAX_FONT_PIXELS = 256;

struct Face {
    FT_Face face = nullptr; // the FreeType face
    std::string data;       // the font file, which FreeType reads from
    std::string family;     // family name
    bool bold = false;      // answers font-weight: bold
};

struct Glyph {
    bool ready = false;        // its metrics were read
    FT_UInt index = 0;         // glyph index in the face
    float advance = 0;         // pixels
    int left = 0, top = 0;     // bitmap offset from the pen, pixels (top: above the baseline)
    int width = 0, height = 0; // bitmap size
    unsigned generation = 0;   // the atlas generation it was placed in; 0: never
    int ax = 0, ay = 0;        // bitmap's place in the atlas of that generation
};

struct SizedFont {
    int face;                                   // index into faces
    int pixels;                                 // pixel size
    FontMetrics metrics;                        // at this size
    Glyph latin[256];                           // glyphs below U+0100
    std::unordered_map<uint32_t, Glyph> others; // the rest
};

struct FontState {
    FT_Library library = nullptr;                 // FreeType
    std::vector<std::unique_ptr<Face>> faces;     // loaded faces
    std::vector<std::unique_ptr<SizedFont>> sizes; // faces at sizes, by FontId
    int size = ATLAS_START;                       // the atlas's width and height
    std::vector<uint8_t> atlas;                   // RGBA, premultiplied white
    int shelf_x = 0, shelf_y = 0, shelf_h = 0;    // the shelf being filled
    unsigned generation = 1;                      // changes whenever placed glyphs move
    unsigned pass = 0;                            // the drawing pass (font_begin_pass)
    unsigned started_pass = 0;                    // the pass in which the atlas last started anew
    bool atlas_dirty = false;                     // glyphs added since the texture was made
    bool atlas_full = false;                      // a glyph found no room (logged once)
    bool too_large_logged = false;                // a refused size was logged
    TextureHandle texture = 0;                    // the atlas texture
};

FontState* state;

void set_size(SizedFont& f)
{
    FT_Set_Pixel_Sizes(state->faces[static_cast<size_t>(f.face)]->face, 0, static_cast<FT_UInt>(f.pixels));
}

// An empty atlas of the state's size but for the white texel that plain
// shapes use, with a margin so that filtering never reaches a glyph.
void atlas_clear()
{
    int n = state->size;
    state->atlas.assign(static_cast<size_t>(n) * static_cast<size_t>(n) * 4, 0);
    for (int y = 0; y < 3; y++)
        std::memset(&state->atlas[static_cast<size_t>(y) * static_cast<size_t>(n) * 4], 255, 3 * 4);
    state->shelf_x = 4;
    state->shelf_y = 0;
    state->shelf_h = 3;
    state->atlas_dirty = true;
}

// A place in the atlas for a w x h bitmap with a pixel of space around it.
bool atlas_place(int w, int h, int& x, int& y)
{
    int n = state->size;
    if (state->shelf_x + w + 1 > n) {
        state->shelf_x = 0;
        state->shelf_y += state->shelf_h + 1;
        state->shelf_h = 0;
    }
    if (state->shelf_y + h + 1 > n || w + 1 > n)
        return false;
    x = state->shelf_x;
    y = state->shelf_y;
    state->shelf_x += w + 1;
    state->shelf_h = std::max(state->shelf_h, h);
    return true;
}

// Renders the glyph into the face's slot; false when FreeType cannot.
bool render(SizedFont& f, const Glyph& g)
{
    FT_Face face = state->faces[static_cast<size_t>(f.face)]->face;
    set_size(f);
    return !FT_Load_Glyph(face, g.index, FT_LOAD_DEFAULT) && !FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
}

Glyph& glyph(SizedFont& f, uint32_t c)
{
    Glyph& g = c < 256 ? f.latin[c] : f.others[c];
    if (g.ready)
        return g;
    g.ready = true;
    g.index = FT_Get_Char_Index(state->faces[static_cast<size_t>(f.face)]->face, c);
    if (!render(f, g))
        return g;
    FT_GlyphSlot slot = state->faces[static_cast<size_t>(f.face)]->face->glyph;
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(slot->bitmap.width);
    g.height = static_cast<int>(slot->bitmap.rows);
    return g;
}

// Puts the glyph's bitmap into the atlas of this generation; false when it
// has none or finds no room even in the largest atlas.
bool placed(SizedFont& f, Glyph& g)
{
    if (g.width <= 0 || g.height <= 0)
        return false;
    if (g.generation == state->generation)
        return true;
    int ax, ay;
    while (!atlas_place(g.width, g.height, ax, ay)) {
        // Full. Glyphs of earlier passes may no longer be needed: start
        // anew; when this pass's own glyphs fill it, grow.
        bool grow = state->started_pass == state->pass;
        if (grow && state->size >= ATLAS_MAX) {
            if (!state->atlas_full)
                Log(LogType::Warning, "font atlas full: some glyphs are not drawn");
            state->atlas_full = true;
            return false;
        }
        if (grow)
            state->size *= 2;
        state->started_pass = state->pass;
        state->generation++;
        atlas_clear();
    }
    if (!render(f, g))
        return false;
    const FT_Bitmap& bm = state->faces[static_cast<size_t>(f.face)]->face->glyph->bitmap;
    int w = std::min(g.width, static_cast<int>(bm.width)), h = std::min(g.height, static_cast<int>(bm.rows));
    size_t n = static_cast<size_t>(state->size);
    for (int row = 0; row < h; row++)
        for (int col = 0; col < w; col++) {
            uint8_t a = bm.buffer[row * bm.pitch + col];
            uint8_t* p = &state->atlas[(static_cast<size_t>(ay + row) * n + static_cast<size_t>(ax + col)) * 4];
            p[0] = p[1] = p[2] = p[3] = a;
        }
    g.generation = state->generation;
    g.ax = ax;
    g.ay = ay;
    state->atlas_dirty = true;
    return true;
}

float kerning(SizedFont& f, FT_UInt left, FT_UInt right)
{
    FT_Face face = state->faces[static_cast<size_t>(f.face)]->face;
    if (!left || !right || !FT_HAS_KERNING(face))
        return 0;
    set_size(f);
    FT_Vector k;
    if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &k))
        return 0;
    return static_cast<float>(k.x) / 64.0f;
}

} // namespace

uint32_t utf8_next(std::string_view s, size_t& i)
{
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b = byte(i);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        i++;
        return 0xFFFD;
    }
    uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; k++) {
        uint8_t n = byte(i + static_cast<size_t>(k));
        if ((n & 0xC0) != 0x80) {
            i++;
            return 0xFFFD;
        }
        c = (c << 6) | (n & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return c;
}

bool font_initialise()
{
    if (state)
        return true;
    auto s = std::make_unique<FontState>();
    if (FT_Init_FreeType(&s->library))
        return false;
    state = s.release();
    atlas_clear();
    return true;
}

void font_shutdown()
{
    if (!state)
        return;
    if (state->texture && GetRenderInterface())
        GetRenderInterface()->ReleaseTexture(state->texture);
    state->sizes.clear();
    for (auto& f : state->faces)
        FT_Done_Face(f->face);
    state->faces.clear();
    FT_Done_FreeType(state->library);
    delete state;
    state = nullptr;
}

bool font_load_face(const std::string& path, FontWeight weight, int face_index)
{
    FileInterface* files = GetFileInterface();
    if (!state || !files)
        return false;
    auto f = std::make_unique<Face>();
    if (!files->LoadFile(path, f->data)) {
        Log(LogType::Error, "font %s: cannot be read", path.c_str());
        return false;
    }
    if (FT_New_Memory_Face(state->library, reinterpret_cast<const FT_Byte*>(f->data.data()),
                           static_cast<FT_Long>(f->data.size()), face_index, &f->face)) {
        Log(LogType::Error, "font %s: not a font FreeType reads", path.c_str());
        return false;
    }
    if (!FT_IS_SCALABLE(f->face) || !f->face->family_name) {
        Log(LogType::Error, "font %s: not a scalable font with a family name", path.c_str());
        FT_Done_Face(f->face);
        return false;
    }
    f->family = f->face->family_name;
    f->bold = weight == FontWeight::Bold || (weight == FontWeight::Auto && (f->face->style_flags & FT_STYLE_FLAG_BOLD));
    state->faces.push_back(std::move(f));
    return true;
}

bool font_has_glyph(uint32_t character)
{
    if (!state || state->faces.empty())
        return false;
    // A lookup in each face's character map: no glyph is loaded.
    for (const auto& f : state->faces)
        if (!FT_Get_Char_Index(f->face, character))
            return false;
    return true;
}

FontId font_find(const std::string& family, bool bold, float pixel_size)
{
    if (!state)
        return -1;
    if (!(pixel_size <= MAX_FONT_PIXELS)) {
        if (!state->too_large_logged)
            Log(LogType::Warning, "font size %g px is larger than %d px: its text is not drawn",
                static_cast<double>(pixel_size), MAX_FONT_PIXELS);
        state->too_large_logged = true;
        return -1;
    }
    int px = std::max(1, static_cast<int>(std::lround(pixel_size)));
    int face = -1;
    for (size_t i = 0; i < state->faces.size(); i++) {
        const Face& f = *state->faces[i];
        if (f.family != family)
            continue;
        if (face < 0 || (f.bold == bold && state->faces[static_cast<size_t>(face)]->bold != bold))
            face = static_cast<int>(i);
    }
    if (face < 0)
        return -1;
    for (size_t i = 0; i < state->sizes.size(); i++)
        if (state->sizes[i]->face == face && state->sizes[i]->pixels == px)
            return static_cast<FontId>(i);
    auto s = std::make_unique<SizedFont>();
    s->face = face;
    s->pixels = px;
    set_size(*s);
    FT_Face ft = state->faces[static_cast<size_t>(face)]->face;
    const FT_Size_Metrics& m = ft->size->metrics;
    s->metrics.ascent = static_cast<float>(m.ascender) / 64.0f;
    s->metrics.descent = -static_cast<float>(m.descender) / 64.0f;
    s->metrics.line_height = static_cast<float>(m.height) / 64.0f;
    s->metrics.underline_position = -static_cast<float>(FT_MulFix(ft->underline_position, m.y_scale)) / 64.0f;
    s->metrics.underline_thickness =
        std::max(1.0f, std::round(static_cast<float>(FT_MulFix(ft->underline_thickness, m.y_scale)) / 64.0f));
    state->sizes.push_back(std::move(s));
    FontId id = static_cast<FontId>(state->sizes.size() - 1);
    SizedFont& sized = *state->sizes.back();
    const Glyph& x = glyph(sized, 'x');
    sized.metrics.x_height = x.height > 0 ? static_cast<float>(x.top) : sized.metrics.ascent / 2;
    return id;
}

const FontMetrics& font_metrics(FontId font)
{
    return state->sizes[static_cast<size_t>(font)]->metrics;
}

float font_width(FontId font, std::string_view text)
{
    if (font < 0 || !state)
        return 0;
    SizedFont& f = *state->sizes[static_cast<size_t>(font)];
    float w = 0;
    FT_UInt prev = 0;
    for (size_t i = 0; i < text.size();) {
        const Glyph& g = glyph(f, utf8_next(text, i));
        w += kerning(f, prev, g.index) + g.advance;
        prev = g.index;
    }
    return w;
}

void font_quads(FontId font, std::string_view text, float x, float baseline, const uint8_t colour[4],
                std::vector<Vertex>& vertices, std::vector<int>& indices)
{
    if (font < 0 || !state)
        return;
    SizedFont& f = *state->sizes[static_cast<size_t>(font)];
    float pen = std::round(x);
    float base = std::round(baseline);
    FT_UInt prev = 0;
    for (size_t i = 0; i < text.size();) {
        Glyph& g = glyph(f, utf8_next(text, i));
        pen += kerning(f, prev, g.index);
        prev = g.index;
        // The scale is taken after the placement, which may grow the atlas.
        if (placed(f, g)) {
            const float scale = 1.0f / static_cast<float>(state->size);
            float x0 = std::round(pen) + static_cast<float>(g.left);
            float y0 = base - static_cast<float>(g.top);
            float x1 = x0 + static_cast<float>(g.width), y1 = y0 + static_cast<float>(g.height);
            float u0 = static_cast<float>(g.ax) * scale, v0 = static_cast<float>(g.ay) * scale;
            float u1 = static_cast<float>(g.ax + g.width) * scale, v1 = static_cast<float>(g.ay + g.height) * scale;
            int first = static_cast<int>(vertices.size());
            Vertex v{};
            std::memcpy(v.colour, colour, 4);
            v.x = x0, v.y = y0, v.u = u0, v.v = v0;
            vertices.push_back(v);
            v.x = x1, v.u = u1;
            vertices.push_back(v);
            v.y = y1, v.v = v1;
            vertices.push_back(v);
            v.x = x0, v.u = u0;
            vertices.push_back(v);
            for (int k : {0, 1, 2, 0, 2, 3})
                indices.push_back(first + k);
        }
        pen += g.advance;
    }
}

TextureHandle font_atlas_texture()
{
    RenderInterface* render = GetRenderInterface();
    if (!state || !render)
        return 0;
    if (state->atlas_dirty) {
        if (state->texture)
            render->ReleaseTexture(state->texture);
        state->texture = render->GenerateTexture(state->atlas.data(), {state->size, state->size});
        state->atlas_dirty = false;
    }
    return state->texture;
}

void font_white_texel(float& u, float& v)
{
    u = v = state ? 1.5f / static_cast<float>(state->size) : 0;
}

void font_begin_pass()
{
    if (state)
        state->pass++;
}

unsigned font_atlas_generation()
{
    return state ? state->generation : 0;
}

} // namespace ui
