// Flex layout on one line: items sized from their basis, grown or shrunk
// by their factors to fill the main axis, placed by justify-content and
// aligned across by align-items. Text directly inside a flex container is
// not laid out.
#include <algorithm>
#include <vector>

#include "ui/layout.h"

namespace ui::layout_detail {

namespace {

std::vector<Element*> flex_items(Element& e, float x, float y)
{
    std::vector<Element*> items;
    for (auto& c : e.children) {
        if (c->is_text) {
            c->laid_out = false;
            continue;
        }
        if (c->style.display == Display::None) {
            not_laid_out(*c);
            continue;
        }
        if (c->style.position == Position::Absolute) {
            queue_absolute(*c, x, y);
            continue;
        }
        items.push_back(c.get());
    }
    return items;
}

// Where the items start and the gap between them, for the space left over.
void justify(Justify j, float free, size_t count, float& start, float& gap)
{
    start = 0;
    gap = 0;
    if (count == 0)
        return;
    switch (j) {
    case Justify::FlexStart:
        break;
    case Justify::FlexEnd:
        start = free;
        break;
    case Justify::Center:
        start = free / 2;
        break;
    case Justify::SpaceBetween:
        if (count > 1 && free > 0)
            gap = free / static_cast<float>(count - 1);
        else if (free < 0)
            start = 0;
        break;
    case Justify::SpaceAround:
        gap = free > 0 ? free / static_cast<float>(count) : 0;
        start = gap / 2;
        break;
    case Justify::SpaceEvenly:
        gap = free > 0 ? free / static_cast<float>(count + 1) : 0;
        start = gap;
        break;
    }
}

// Grows or shrinks the border-box main sizes to take up free.
void flex_sizes(const std::vector<Element*>& items, std::vector<float>& size, const std::vector<float>& floor, float free)
{
    if (free > 0) {
        float grow = 0;
        for (Element* it : items)
            grow += it->style.flex_grow;
        if (grow > 0)
            for (size_t i = 0; i < items.size(); i++)
                size[i] += free * items[i]->style.flex_grow / grow;
    } else if (free < 0) {
        float weight = 0;
        for (size_t i = 0; i < items.size(); i++)
            weight += items[i]->style.flex_shrink * size[i];
        if (weight > 0)
            for (size_t i = 0; i < items.size(); i++)
                size[i] = std::max(floor[i], size[i] + free * items[i]->style.flex_shrink * size[i] / weight);
    }
}

float cross_offset(Align a, float room)
{
    switch (a) {
    case Align::FlexEnd:
        return room;
    case Align::Center:
        return room / 2;
    default:
        return 0;
    }
}

float layout_row(Element& e, std::vector<Element*>& items, float x, float y, float width, float height)
{
    std::vector<float> size, floor, margins;
    float used = 0;
    for (Element* it : items) {
        resolve_edges(*it, width);
        const ComputedStyle& s = it->style;
        float edges = horizontal_edges(*it);
        float inner = edges - it->box.margin[1] - it->box.margin[3];
        bool bb = s.box_sizing == BoxSizing::BorderBox;
        float basis;
        if (!s.flex_basis.is_auto())
            basis = s.flex_basis.resolve(width) + (bb ? 0 : inner);
        else if (!s.width.is_auto())
            basis = s.width.resolve(width) + (bb ? 0 : inner);
        else
            basis = outer_max_content(*it, width) - it->box.margin[1] - it->box.margin[3];
        basis = std::max(basis, inner);
        size.push_back(basis);
        floor.push_back(inner);
        margins.push_back(it->box.margin[1] + it->box.margin[3]);
        used += basis + margins.back();
    }
    flex_sizes(items, size, floor, width - used);
    float total = 0, cross = 0;
    for (size_t i = 0; i < items.size(); i++) {
        float h = layout_box(*items[i], 0, 0, width, height, Fit::Fill, size[i]);
        cross = std::max(cross, h);
        total += size[i] + margins[i];
    }
    if (height >= 0)
        cross = height;
    float start, gap;
    justify(e.style.justify, width - total, items.size(), start, gap);
    float at = x + start;
    for (size_t i = 0; i < items.size(); i++) {
        Element& it = *items[i];
        float outer = it.box.height + it.box.margin[0] + it.box.margin[2];
        if (e.style.align_items == Align::Stretch && it.style.height.is_auto()) {
            it.box.height = std::max(it.box.height, cross - it.box.margin[0] - it.box.margin[2]);
            outer = cross;
        }
        translate(it, at, y + cross_offset(e.style.align_items, cross - outer));
        at += size[i] + margins[i] + gap;
    }
    return cross;
}

float layout_column(Element& e, std::vector<Element*>& items, float x, float y, float width, float height)
{
    std::vector<float> size, floor, margins;
    float used = 0;
    bool stretch = e.style.align_items == Align::Stretch;
    for (Element* it : items) {
        layout_box(*it, 0, 0, width, height, stretch ? Fit::Fill : Fit::Shrink);
        const ComputedStyle& s = it->style;
        float inner = it->box.border[0] + it->box.border[2] + it->box.padding[0] + it->box.padding[2];
        float basis = it->box.height;
        if (!s.flex_basis.is_auto() && (s.flex_basis.kind == Length::Px || height >= 0))
            basis = std::max(inner, s.flex_basis.resolve(height) + (s.box_sizing == BoxSizing::BorderBox ? 0 : inner));
        size.push_back(basis);
        floor.push_back(inner);
        margins.push_back(it->box.margin[0] + it->box.margin[2]);
        used += basis + margins.back();
    }
    float main = height >= 0 ? height : used;
    if (height >= 0)
        flex_sizes(items, size, floor, height - used);
    float total = 0;
    for (size_t i = 0; i < items.size(); i++)
        total += size[i] + margins[i];
    float start, gap;
    justify(e.style.justify, main - total, items.size(), start, gap);
    float at = y + start;
    for (size_t i = 0; i < items.size(); i++) {
        Element& it = *items[i];
        // Content stays at the top of a box that grew or shrank.
        it.box.height = size[i];
        float outer = it.box.width + it.box.margin[1] + it.box.margin[3];
        translate(it, x + cross_offset(e.style.align_items, width - outer), at);
        at += size[i] + margins[i] + gap;
    }
    return main;
}

} // namespace

float layout_flex(Element& e, float x, float y, float width, float height)
{
    std::vector<Element*> items = flex_items(e, x, y);
    if (e.style.flex_direction == FlexDirection::Row)
        return layout_row(e, items, x, y, width, height);
    return layout_column(e, items, x, y, width, height);
}

float flex_max_content(Element& e)
{
    float w = 0;
    for (auto& c : e.children) {
        if (c->is_text || c->style.display == Display::None || c->style.position == Position::Absolute)
            continue;
        float o = outer_max_content(*c, -1);
        w = e.style.flex_direction == FlexDirection::Row ? w + o : std::max(w, o);
    }
    return w;
}

} // namespace ui::layout_detail
