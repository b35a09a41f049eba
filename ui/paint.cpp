// Drawing a laid-out document into batches of triangles. Shapes take the
// atlas's white texel so that they share the text's texture: a document
// becomes a few draw calls, split only where the clip region or an
// image's texture changes. Elements are drawn in document order; a
// scroll container clips its content to its padding box.
#include "ui/paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/font.h"

namespace ui {

namespace {

struct Clip {
    bool on = false;                  // a region applies
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // its edges in pixels
};

Clip intersect(const Clip& a, const Clip& b)
{
    if (!a.on)
        return b;
    if (!b.on)
        return a;
    Clip c{true, std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    c.x1 = std::max(c.x1, c.x0);
    c.y1 = std::max(c.y1, c.y0);
    return c;
}

// A scissor coordinate: layout's sums may lie far outside any window,
// beyond what an int holds.
int pixel(float v)
{
    return static_cast<int>(std::clamp(v, -1e9f, 1e9f));
}

struct Painter {
    RenderInterface& render;        // compiles the batches
    std::vector<PaintBatch>& out;   // finished batches
    std::vector<Vertex> vertices;   // the open batch
    std::vector<int> indices;       // the open batch
    bool atlas = true;              // the open batch's texture is the atlas
    TextureHandle texture = 0;      // or this one
    Clip clip;                      // the open batch's clip
    float u = 0, v = 0;             // the white texel

    void flush()
    {
        if (!indices.empty()) {
            PaintBatch b;
            b.geometry = render.CompileGeometry(vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                                                static_cast<int>(indices.size()));
            b.atlas = atlas;
            b.texture = texture;
            b.clip = clip.on;
            if (clip.on) {
                b.clip_x = pixel(std::floor(clip.x0));
                b.clip_y = pixel(std::floor(clip.y0));
                b.clip_width = pixel(std::ceil(clip.x1)) - b.clip_x;
                b.clip_height = pixel(std::ceil(clip.y1)) - b.clip_y;
            }
            if (b.geometry)
                out.push_back(b);
        }
        vertices.clear();
        indices.clear();
    }
    void use(bool want_atlas, TextureHandle want_texture, const Clip& want_clip)
    {
        bool same_clip = want_clip.on == clip.on &&
                         (!clip.on || (want_clip.x0 == clip.x0 && want_clip.y0 == clip.y0 &&
                                       want_clip.x1 == clip.x1 && want_clip.y1 == clip.y1));
        if (want_atlas == atlas && (atlas || want_texture == texture) && same_clip)
            return;
        flush();
        atlas = want_atlas;
        texture = want_texture;
        clip = want_clip;
    }
    void quad(float x0, float y0, float x1, float y1, const uint8_t colour[4])
    {
        int first = static_cast<int>(vertices.size());
        Vertex p{};
        std::memcpy(p.colour, colour, 4);
        p.u = u;
        p.v = v;
        p.x = x0, p.y = y0;
        vertices.push_back(p);
        p.x = x1;
        vertices.push_back(p);
        p.y = y1;
        vertices.push_back(p);
        p.x = x0;
        vertices.push_back(p);
        for (int k : {0, 1, 2, 0, 2, 3})
            indices.push_back(first + k);
    }
};

void premultiply(Colour c, float opacity, uint8_t out[4])
{
    float a = static_cast<float>(c.a) / 255.0f * opacity;
    out[0] = static_cast<uint8_t>(std::lround(c.r * a));
    out[1] = static_cast<uint8_t>(std::lround(c.g * a));
    out[2] = static_cast<uint8_t>(std::lround(c.b * a));
    out[3] = static_cast<uint8_t>(std::lround(255 * a));
}

// The outline of a rectangle with round corners, clockwise from the top
// left; every corner gets the same number of points so that two outlines
// pair up point for point.
void outline(float x, float y, float w, float h, float r, int steps, std::vector<float>& pts)
{
    r = std::min({r, w / 2, h / 2});
    r = std::max(r, 0.0f);
    const float cx[4] = {x + r, x + w - r, x + w - r, x + r};
    const float cy[4] = {y + r, y + r, y + h - r, y + h - r};
    const float pi = 3.14159265f;
    for (int corner = 0; corner < 4; corner++) {
        float start = pi + corner * pi / 2;
        for (int k = 0; k <= steps; k++) {
            float a = start + static_cast<float>(k) * (pi / 2) / static_cast<float>(steps);
            pts.push_back(cx[corner] + r * std::cos(a));
            pts.push_back(cy[corner] + r * std::sin(a));
        }
    }
}

// A band between two outlines of the same point count, each with its own
// colour: a border ring, or the soft edge that makes a curve smooth.
void band(Painter& p, const std::vector<float>& a, const uint8_t colour_a[4], const std::vector<float>& b,
          const uint8_t colour_b[4])
{
    int first = static_cast<int>(p.vertices.size());
    int n = static_cast<int>(a.size() / 2);
    for (int k = 0; k < n; k++)
        for (int side = 0; side < 2; side++) {
            const std::vector<float>& s = side ? b : a;
            Vertex vx{s[2 * static_cast<size_t>(k)], s[2 * static_cast<size_t>(k) + 1], {}, p.u, p.v};
            std::memcpy(vx.colour, side ? colour_b : colour_a, 4);
            p.vertices.push_back(vx);
        }
    for (int k = 0; k < n; k++) {
        int i = first + 2 * k, j = first + 2 * ((k + 1) % n);
        for (int v : {i, i + 1, j, j, i + 1, j + 1})
            p.indices.push_back(v);
    }
}

// The outline of a round rectangle grown by d on every side (shrunk for a
// negative d); its corners keep their centres.
void grown(float x, float y, float w, float h, float r, float d, int steps, std::vector<float>& pts)
{
    pts.clear();
    r = std::max(0.0f, std::min({r, w / 2, h / 2}));
    outline(x - d, y - d, std::max(0.0f, w + 2 * d), std::max(0.0f, h + 2 * d), std::max(0.0f, r + d), steps, pts);
}

void box_shape(Painter& p, float x, float y, float w, float h, float radius, const float border[4], Colour bg,
               Colour border_colour, float opacity)
{
    // On whole pixels, so that a border of whole pixels (as the cascade
    // makes them) covers whole rows and columns.
    float x1 = std::round(x + w), y1 = std::round(y + h);
    x = std::round(x), y = std::round(y);
    w = x1 - x, h = y1 - y;
    if (w <= 0 || h <= 0)
        return;
    uint8_t fill[4], edge[4];
    premultiply(bg, opacity, fill);
    premultiply(border_colour, opacity, edge);
    bool has_border = edge[3] > 0 && (border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0);
    float ix = x + border[3], iy = y + border[0];
    float iw = std::max(0.0f, w - border[1] - border[3]), ih = std::max(0.0f, h - border[0] - border[2]);
    if (radius <= 0) {
        if (fill[3] > 0)
            p.quad(has_border ? ix : x, has_border ? iy : y, has_border ? ix + iw : x + w, has_border ? iy + ih : y + h,
                   fill);
        if (has_border) {
            p.quad(x, y, x + w, iy, edge);
            p.quad(x, iy + ih, x + w, y + h, edge);
            p.quad(x, iy, ix, iy + ih, edge);
            p.quad(ix + iw, iy, x + w, iy + ih, edge);
        }
        return;
    }
    // Curved edges are smoothed: each fades to nothing (a border's inner
    // edge into the fill) across one pixel centred on it. Every outline
    // has the same number of points, so that any two pair up for a band.
    const uint8_t clear[4] = {0, 0, 0, 0};
    // Enough points that each side of the polygon stays within a quarter
    // pixel of the true curve.
    float r = std::min({radius, w / 2, h / 2, 1000.0f});
    int steps = r > 0.25f ? std::clamp(static_cast<int>(std::ceil(0.7854f / std::acos(1 - 0.25f / r))), 2, 8) : 2;
    float widest = std::max({border[0], border[1], border[2], border[3]});
    float inner_radius = has_border ? radius - widest : radius;
    std::vector<float> out, in;
    if (fill[3] > 0) {
        // Solid to half a pixel inside its edge, where its own soft edge
        // or the border's inner one begins.
        float fx = has_border ? ix : x, fy = has_border ? iy : y, fw = has_border ? iw : w, fh = has_border ? ih : h;
        float fr = has_border ? inner_radius : radius;
        grown(fx, fy, fw, fh, fr, -0.5f, steps, in);
        int first = static_cast<int>(p.vertices.size());
        for (size_t k = 0; k + 1 < in.size(); k += 2) {
            Vertex vx{in[k], in[k + 1], {}, p.u, p.v};
            std::memcpy(vx.colour, fill, 4);
            p.vertices.push_back(vx);
        }
        int n = static_cast<int>(in.size() / 2);
        for (int k = 1; k + 1 < n; k++)
            for (int v : {first, first + k, first + k + 1})
                p.indices.push_back(v);
        if (!has_border) {
            grown(x, y, w, h, radius, 0.5f, steps, out);
            band(p, in, fill, out, clear);
        }
    }
    if (has_border) {
        std::vector<float> a, b;
        grown(x, y, w, h, radius, 0.5f, steps, a);
        grown(x, y, w, h, radius, -0.5f, steps, b);
        band(p, a, clear, b, edge);
        // A border of one pixel is only its two soft edges.
        if (widest > 1) {
            grown(ix, iy, iw, ih, inner_radius, 0.5f, steps, a);
            band(p, b, edge, a, edge);
            std::swap(a, b);
        }
        // A fill takes over from the border's inner edge within one fade:
        // a border fading out over a fill fading in lets what lies below
        // show through both.
        grown(ix, iy, iw, ih, inner_radius, -0.5f, steps, a);
        band(p, b, edge, a, fill[3] > 0 ? fill : clear);
    }
}

void paint_text(Painter& p, Element& t, float dx, float dy, float opacity, const Clip& clip)
{
    const ComputedStyle& s = t.style;
    FontId font = font_find(s.font_family, s.bold, s.font_size);
    if (font < 0)
        return;
    uint8_t colour[4];
    premultiply(s.colour, opacity, colour);
    if (colour[3] == 0)
        return;
    p.use(true, 0, clip);
    const FontMetrics& m = font_metrics(font);
    for (const TextRun& r : t.runs) {
        font_quads(font, r.text, r.x + dx, r.baseline + dy, colour, p.vertices, p.indices);
        if (s.underline) {
            float y = std::round(r.baseline + dy + m.underline_position - m.underline_thickness / 2);
            p.quad(r.x + dx, y, r.x + dx + r.width, y + m.underline_thickness, colour);
        }
    }
}

void paint_element(Painter& p, Element& e, float dx, float dy, const Clip& clip, float opacity);

// The children in the flow first, then the absolute ones, which lie above
// them as they do for the pointer.
void paint_children(Painter& p, Element& e, float dx, float dy, const Clip& clip, float opacity)
{
    for (auto& c : e.children) {
        if (c->is_text) {
            if (c->laid_out)
                paint_text(p, *c, dx, dy, opacity, clip);
            continue;
        }
        if (c->style.position != Position::Absolute)
            paint_element(p, *c, dx, dy, clip, opacity);
    }
    for (auto& c : e.children)
        if (!c->is_text && c->style.position == Position::Absolute)
            paint_element(p, *c, dx, dy, clip, opacity);
}

void paint_element(Painter& p, Element& e, float dx, float dy, const Clip& clip, float opacity)
{
    const ComputedStyle& s = e.style;
    if (!e.laid_out || s.display == Display::None)
        return;
    opacity *= s.opacity;
    if (opacity <= 0)
        return;
    const Box& b = e.box;
    if (s.display == Display::Inline && e.tag != "img" && e.tag != "input") {
        if (s.background.a || (s.border_colour.a && (s.border[0] || s.border[2] || s.border[1] || s.border[3]))) {
            p.use(true, 0, clip);
            for (const InlineFragment& f : e.fragments) {
                float edges[4] = {s.border[0], f.last ? s.border[1] : 0, s.border[2], f.first ? s.border[3] : 0};
                box_shape(p, f.x + dx, f.y + dy, f.width, f.height, 0, edges, s.background, s.border_colour, opacity);
            }
        }
        paint_children(p, e, dx, dy, clip, opacity);
        return;
    }
    if (s.background.a || s.border_colour.a) {
        p.use(true, 0, clip);
        box_shape(p, b.x + dx, b.y + dy, b.width, b.height, s.border_radius, b.border, s.background, s.border_colour,
                  opacity);
    }
    if (e.tag == "img" && e.image) {
        uint8_t white[4];
        premultiply({255, 255, 255, 255}, opacity, white);
        p.use(false, e.image, clip);
        float x0 = b.x + dx + b.border[3] + b.padding[3], y0 = b.y + dy + b.border[0] + b.padding[0];
        float x1 = b.x + dx + b.width - b.border[1] - b.padding[1], y1 = b.y + dy + b.height - b.border[2] - b.padding[2];
        int first = static_cast<int>(p.vertices.size());
        const float corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
        for (const auto& c : corners) {
            Vertex v{c[0], c[1], {}, c[2], c[3]};
            std::memcpy(v.colour, white, 4);
            p.vertices.push_back(v);
        }
        for (int k : {0, 1, 2, 0, 2, 3})
            p.indices.push_back(first + k);
    }
    Clip inner = clip;
    float child_dy = dy;
    if (e.is_scroll_container()) {
        Clip own{true, b.x + dx + b.border[3], b.y + dy + b.border[0], b.x + dx + b.width - b.border[1],
                 b.y + dy + b.height - b.border[2]};
        inner = intersect(clip, own);
        child_dy = dy - e.scroll_top;
    }
    paint_children(p, e, dx, child_dy, inner, opacity);
    if (e.scrollbar && b.scrollbar) {
        for (auto& part : e.scrollbar->children) {
            const ComputedStyle& ps = part->style;
            if (ps.display == Display::None)
                continue;
            p.use(true, 0, clip);
            box_shape(p, part->box.x + dx, part->box.y + dy, part->box.width, part->box.height, ps.border_radius,
                      ps.border, ps.background, ps.border_colour, opacity * e.scrollbar->style.opacity * ps.opacity);
        }
    }
}

} // namespace

void paint_document(ElementDocument& document, RenderInterface& render, std::vector<PaintBatch>& out)
{
    Painter p{render, out, {}, {}, true, 0, Clip(), 0, 0};
    font_white_texel(p.u, p.v);
    paint_element(p, document, 0, 0, Clip(), 1);
    p.flush();
}

} // namespace ui
