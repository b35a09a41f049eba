// Block layout: boxes stacked in flow with their sibling margins
// collapsed, absolute boxes against their containing block (the nearest
// absolute ancestor, or the viewport), and scroll containers that take
// room for their bar when their content overflows. Margins between a box
// and its first or last child do not collapse.
#include "ui/layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/core.h"

namespace ui {

namespace layout_detail {

struct Pending {
    Element* element; // the absolute box
    float x, y;       // its static position (margin box)
};

namespace {

// One list per containing block being laid out, innermost last.
std::vector<std::vector<Pending>> pending_stack;
unsigned layout_pass = 0;

constexpr float INDEFINITE = -1;

float clamp_size(float v, const Length& lo, const Length& hi, float base, float edges, bool border_box)
{
    // min and max give the same box as width does.
    float adjust = border_box ? edges : 0;
    if (!hi.is_auto() && (hi.kind == Length::Px || base >= 0))
        v = std::min(v, hi.resolve(base) - adjust);
    if (!lo.is_auto() && (lo.kind == Length::Px || base >= 0))
        v = std::max(v, lo.resolve(base) - adjust);
    return std::max(0.0f, v);
}

float inner_horizontal(const Element& e)
{
    return e.box.border[1] + e.box.border[3] + e.box.padding[1] + e.box.padding[3];
}

float inner_vertical(const Element& e)
{
    return e.box.border[0] + e.box.border[2] + e.box.padding[0] + e.box.padding[2];
}

bool is_block_container_child(const Element& e)
{
    return !e.is_text && e.style.position != Position::Absolute &&
           (e.style.display == Display::Block || e.style.display == Display::Flex);
}

// The collapse of two adjoining vertical margins.
float collapse(float a, float b)
{
    float pos = std::max({a, b, 0.0f});
    float neg = std::min({a, b, 0.0f});
    return pos + neg;
}

void load_image(Element& e)
{
    if (e.image_loaded)
        return;
    e.image_loaded = true;
    const std::string* src = e.GetAttribute("src");
    RenderInterface* render = GetRenderInterface();
    if (!src || !render)
        return;
    std::string path = *src;
    const std::string& doc = e.document ? e.document->source : std::string();
    size_t slash = doc.find_last_of("/\\");
    if (slash != std::string::npos && !path.empty() && path[0] != '/')
        path = doc.substr(0, slash + 1) + path;
    Vector2i size{0, 0};
    e.image = render->LoadTexture(size, path);
    if (e.image) {
        e.image_width = size.x;
        e.image_height = size.y;
    }
}

// A replaced element's content size from its style and its own size.
void replaced_size(Element& e, float cb_width, float cb_height, float& w, float& h)
{
    float iw = 16, ih = 16; // a checkbox without a size
    if (e.tag == "img") {
        load_image(e);
        iw = static_cast<float>(e.image_width);
        ih = static_cast<float>(e.image_height);
    }
    bool bb = e.style.box_sizing == BoxSizing::BorderBox;
    bool has_w = !e.style.width.is_auto() && (e.style.width.kind == Length::Px || cb_width >= 0);
    bool has_h = !e.style.height.is_auto() && (e.style.height.kind == Length::Px || cb_height >= 0);
    w = has_w ? e.style.width.resolve(cb_width) - (bb ? inner_horizontal(e) : 0) : iw;
    h = has_h ? e.style.height.resolve(cb_height) - (bb ? inner_vertical(e) : 0) : ih;
    if (has_w && !has_h && iw > 0)
        h = w * ih / iw;
    if (has_h && !has_w && ih > 0)
        w = h * iw / ih;
    w = std::max(0.0f, w);
    h = std::max(0.0f, h);
}

// Block flow of the element's children inside its content box.
float layout_flow(Element& e, float x, float y, float width, float height, float& baseline)
{
    float cursor = y;
    float prev_margin = 0;
    size_t n = e.children.size();
    size_t i = 0;
    while (i < n) {
        Element& c = *e.children[i];
        if (!c.is_text && c.style.display == Display::None) {
            not_laid_out(c);
            i++;
            continue;
        }
        if (!c.is_text && c.style.position == Position::Absolute) {
            queue_absolute(c, x, cursor);
            i++;
            continue;
        }
        if (is_block_container_child(c)) {
            resolve_edges(c, width);
            float mt = c.box.margin[0];
            float top = cursor - prev_margin + collapse(prev_margin, mt) - mt;
            float h = layout_box(c, x, top, width, height, Fit::Fill);
            cursor = top + h;
            prev_margin = c.box.margin[2];
            if (c.box.baseline >= 0)
                baseline = c.box.y + c.box.baseline;
            i++;
            continue;
        }
        // A run of inline-level children (absolute and hidden ones inside it
        // are handled by the inline layout).
        size_t j = i;
        while (j < n && !is_block_container_child(*e.children[j]))
            j++;
        float h = layout_inline(e, i, j, x, cursor, width, baseline);
        if (h > 0) {
            cursor += h;
            prev_margin = 0;
        }
        i = j;
    }
    return cursor - y;
}

void layout_absolute(Element& e, const Box& cb, float static_x, float static_y)
{
    float cbw = cb.width - cb.border[1] - cb.border[3];
    float cbh = cb.height - cb.border[0] - cb.border[2];
    float ox = cb.x + cb.border[3], oy = cb.y + cb.border[0];
    const ComputedStyle& s = e.style;
    resolve_edges(e, cbw);
    float fixed_w = -1, fixed_h = -1;
    if (s.width.is_auto() && !s.left.is_auto() && !s.right.is_auto())
        fixed_w = std::max(0.0f, cbw - s.left.resolve(cbw) - s.right.resolve(cbw) - e.box.margin[1] - e.box.margin[3]);
    if (s.height.is_auto() && !s.top.is_auto() && !s.bottom.is_auto())
        fixed_h = std::max(0.0f, cbh - s.top.resolve(cbh) - s.bottom.resolve(cbh) - e.box.margin[0] - e.box.margin[2]);
    if (fixed_w >= 0)
        fixed_w = std::max(fixed_w, inner_horizontal(e));
    if (fixed_h >= 0)
        fixed_h = std::max(fixed_h, inner_vertical(e));
    float avail = cbw - (s.left.is_auto() ? 0 : s.left.resolve(cbw)) - (s.right.is_auto() ? 0 : s.right.resolve(cbw));
    float h = layout_box(e, 0, 0, fixed_w >= 0 ? cbw : avail, cbh, Fit::Shrink, fixed_w, fixed_h);
    float w = e.box.width + e.box.margin[1] + e.box.margin[3];
    float x = !s.left.is_auto()    ? ox + s.left.resolve(cbw)
              : !s.right.is_auto() ? ox + cbw - s.right.resolve(cbw) - w
                                   : static_x;
    float y = !s.top.is_auto()      ? oy + s.top.resolve(cbh)
              : !s.bottom.is_auto() ? oy + cbh - s.bottom.resolve(cbh) - h
                                    : static_y;
    translate(e, x, y);
}

} // namespace

bool is_replaced(const Element& e)
{
    return e.tag == "img" || (e.tag == "input" && e.GetAttribute("type") && *e.GetAttribute("type") == "checkbox");
}

void not_laid_out(Element& e)
{
    e.laid_out = false;
}

void resolve_edges(Element& e, float cb_width)
{
    float base = std::max(0.0f, cb_width);
    for (int side = 0; side < 4; side++) {
        e.box.margin[side] = e.style.margin[side].resolve(base, 0);
        e.box.padding[side] = e.style.padding[side].resolve(base, 0);
        e.box.border[side] = e.style.border[side];
    }
}

float horizontal_edges(const Element& e)
{
    return e.box.margin[1] + e.box.margin[3] + inner_horizontal(e);
}

void queue_absolute(Element& e, float static_x, float static_y)
{
    if (pending_stack.empty())
        return;
    pending_stack.back().push_back({&e, static_x, static_y});
}

float layout_box(Element& e, float x, float y, float cb_width, float cb_height, Fit fit, float fixed_width,
                 float fixed_height)
{
    const ComputedStyle& s = e.style;
    resolve_edges(e, cb_width);
    e.laid_out = true;
    e.box.baseline = -1;
    e.box.scrollbar = false;
    float ih = inner_horizontal(e), iv = inner_vertical(e);
    bool bb = s.box_sizing == BoxSizing::BorderBox;
    bool replaced = is_replaced(e);
    float width, height = INDEFINITE;
    if (replaced) {
        replaced_size(e, cb_width, cb_height, width, height);
    } else if (fixed_width >= 0) {
        width = std::max(0.0f, fixed_width - ih);
    } else {
        if (!s.width.is_auto() && (s.width.kind == Length::Px || cb_width >= 0))
            width = s.width.resolve(cb_width) - (bb ? ih : 0);
        else if (fit == Fit::Shrink)
            width = std::min(max_content(e), std::max(0.0f, cb_width - horizontal_edges(e)));
        else
            width = cb_width - horizontal_edges(e);
        width = clamp_size(width, s.min_width, s.max_width, cb_width, ih, bb);
    }
    if (fixed_height >= 0) {
        height = std::max(0.0f, fixed_height - iv);
    } else if (!replaced && !s.height.is_auto() && (s.height.kind == Length::Px || cb_height >= 0)) {
        height = clamp_size(s.height.resolve(cb_height) - (bb ? iv : 0), s.min_height, s.max_height, cb_height, iv, bb);
    }
    float cx = x + e.box.margin[3] + e.box.border[3] + e.box.padding[3];
    float cy = y + e.box.margin[0] + e.box.border[0] + e.box.padding[0];
    bool contains_absolute = s.position == Position::Absolute || !e.parent;
    if (contains_absolute)
        pending_stack.emplace_back();
    float baseline = -1;
    float content = 0;
    auto lay = [&](float w) {
        baseline = -1;
        if (replaced)
            return height;
        if (s.display == Display::Flex)
            return layout_flex(e, cx, cy, w, height);
        return layout_flow(e, cx, cy, w, height, baseline);
    };
    content = lay(width);
    if (e.is_scroll_container() && height >= 0 && content > height && e.scrollbar) {
        // The bar takes its width from the content, which is laid out again.
        Element& bar = *e.scrollbar;
        float bar_width = bar.style.width.resolve(width, 0);
        if (contains_absolute)
            pending_stack.back().clear();
        content = lay(std::max(0.0f, width - bar_width));
        e.box.scrollbar = true;
    }
    if (height < 0)
        height = clamp_size(content, s.min_height, s.max_height, cb_height, iv, bb);
    e.box.x = x + e.box.margin[3];
    e.box.y = y + e.box.margin[0];
    e.box.width = width + ih;
    e.box.height = height + iv;
    e.box.content_height = content + e.box.padding[0] + e.box.padding[2];
    if (baseline >= 0)
        e.box.baseline = baseline - e.box.y;
    if (e.is_scroll_container()) {
        float most = std::max(0.0f, e.box.content_height - (e.box.height - e.box.border[0] - e.box.border[2]));
        e.scroll_top = std::clamp(e.scroll_top, 0.0f, most);
        layout_scrollbar(e);
    }
    if (contains_absolute) {
        std::vector<Pending> list = std::move(pending_stack.back());
        pending_stack.pop_back();
        for (const Pending& p : list)
            layout_absolute(*p.element, e.box, p.x, p.y);
    }
    return e.box.height + e.box.margin[0] + e.box.margin[2];
}

float max_content(Element& e)
{
    if (e.max_content_pass == layout_pass)
        return e.max_content;
    float w = 0;
    if (is_replaced(e)) {
        float h;
        replaced_size(e, INDEFINITE, INDEFINITE, w, h);
    } else if (e.style.display == Display::Flex) {
        w = flex_max_content(e);
    } else {
        size_t n = e.children.size();
        size_t i = 0;
        while (i < n) {
            Element& c = *e.children[i];
            if (!c.is_text && (c.style.display == Display::None || c.style.position == Position::Absolute)) {
                i++;
                continue;
            }
            if (is_block_container_child(c)) {
                w = std::max(w, outer_max_content(c, INDEFINITE));
                i++;
                continue;
            }
            size_t j = i;
            while (j < n && !is_block_container_child(*e.children[j]))
                j++;
            w = std::max(w, inline_max_content(e, i, j));
            i = j;
        }
    }
    e.max_content = w;
    e.max_content_pass = layout_pass;
    return w;
}

float outer_max_content(Element& e, float cb_width)
{
    resolve_edges(e, cb_width);
    const ComputedStyle& s = e.style;
    float edges = horizontal_edges(e);
    if (!s.width.is_auto() && (s.width.kind == Length::Px || cb_width >= 0) && !is_replaced(e)) {
        float w = s.width.resolve(cb_width);
        return w + (s.box_sizing == BoxSizing::BorderBox ? edges - inner_horizontal(e) : edges);
    }
    float w = clamp_size(max_content(e), s.min_width, s.max_width, cb_width, inner_horizontal(e),
                         s.box_sizing == BoxSizing::BorderBox);
    return w + edges;
}

void translate(Element& e, float dx, float dy)
{
    if (dx == 0 && dy == 0)
        return;
    e.box.x += dx;
    e.box.y += dy;
    for (TextRun& r : e.runs) {
        r.x += dx;
        r.baseline += dy;
    }
    for (InlineFragment& f : e.fragments) {
        f.x += dx;
        f.y += dy;
    }
    for (auto& c : e.children)
        if (c->laid_out)
            translate(*c, dx, dy);
    if (e.scrollbar)
        translate(*e.scrollbar, dx, dy);
}

} // namespace layout_detail

using namespace layout_detail;

void layout_scrollbar(Element& e)
{
    if (!e.scrollbar)
        return;
    Element& bar = *e.scrollbar;
    Element& track = *bar.children[0];
    Element& slider = *bar.children[1];
    bar.laid_out = track.laid_out = slider.laid_out = e.box.scrollbar;
    if (!e.box.scrollbar)
        return;
    float top = e.box.y + e.box.border[0];
    float client = e.box.height - e.box.border[0] - e.box.border[2];
    float w = bar.style.width.resolve(e.box.width, 0);
    float right = e.box.x + e.box.width - e.box.border[1];
    for (Element* part : {&bar, &track}) {
        part->box = Box();
        part->box.x = right - w;
        part->box.y = top;
        part->box.width = w;
        part->box.height = client;
    }
    float total = std::max(e.box.content_height, client);
    float h = client * client / total;
    h = std::max(h, slider.style.min_height.resolve(client, 0));
    h = std::min(h, client);
    float range = total - client;
    float pos = range > 0 ? (client - h) * e.scroll_top / range : 0;
    slider.box = Box();
    slider.box.x = right - w;
    slider.box.y = top + pos;
    slider.box.width = w;
    slider.box.height = h;
}

void layout_document(ElementDocument& document, float width, float height)
{
    layout_pass++;
    pending_stack.clear();
    layout_box(document, 0, 0, width, height, Fit::Fill);
    pending_stack.clear();
}

} // namespace ui
