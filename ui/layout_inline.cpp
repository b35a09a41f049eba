// Inline layout: text broken into words at collapsed white space, inline
// elements (their horizontal margins, borders and paddings, and one
// fragment per line for their backgrounds), and atoms (inline-blocks and
// images) that may break a line before and after them. Lines are filled
// greedily; a word wider than a line is broken between characters when
// word-break: break-word applies.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/font.h"
#include "ui/layout.h"

namespace ui::layout_detail {

namespace {

// Lays out a run of inline children by flattening the element tree into a list of items, grouping
// the items into segments, filling lines with pieces and then giving each piece its place.
// layout_inline and inline_max_content both start from collect, and the sign of the width they
// pass decides whether it lays out or only measures. Pieces and segments refer to items by index,
// so the list must stay unchanged while they are in use. Each line is gone through twice: first
// for its height and baseline, then for positions, which depend on both.
struct Item {
    enum Kind { Word, Space, Open, Close, Atom } kind; // what it is
    Element* owner;                                    // text node, inline element or atom
    size_t begin = 0, end = 0;                         // Word: bytes of owner->text
    float width = 0;                                   // advance (Open/Close: the edges)
    FontId font = -1;                                  // Word and Space: their font
};

// A piece of a line: an item, or part of a word.
struct Piece {
    size_t item;        // index in the items
    size_t begin, end;  // Word: the bytes placed
    float width;        // advance
};

// Only ASCII white space separates words. A no-break space is two other bytes in UTF-8, so it
// stays inside its word and prevents a break there.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

FontId font_of(const ComputedStyle& s)
{
    return font_find(s.font_family, s.bold, s.font_size);
}

// Words keep byte ranges into the node's text rather than copies, so the text must not change
// before the runs are made. For "a  b" this appends Word [0, 1), one Space and Word [3, 4).
void split_text(Element& t, std::vector<Item>& items)
{
    FontId font = font_of(t.style);
    const std::string& s = t.text;
    size_t i = 0;
    while (i < s.size()) {
        if (is_space(s[i])) {
            while (i < s.size() && is_space(s[i]))
                i++;
            // The list is shared between text nodes, so white space at the start of this node
            // merges into a Space that an earlier node left directly before it.
            if (!items.empty() && items.back().kind == Item::Space)
                continue;
            items.push_back({Item::Space, &t, 0, 0, font_width(font, " "), font});
            continue;
        }
        size_t start = i;
        while (i < s.size() && !is_space(s[i]))
            i++;
        items.push_back({Item::Word, &t, start, i, font_width(font, std::string_view(s).substr(start, i - start)), font});
    }
}

// The items of children [first, last) of e. Layout mode lays atoms out
// against width; measure mode (width < 0) takes their max-content widths.
void collect(Element& e, size_t first, size_t last, float width, float x, float y, std::vector<Item>& items)
{
    for (size_t k = first; k < last; k++) {
        Element& c = *e.children[k];
        if (c.is_text) {
            if (width >= 0) {
                // add_run appends to the runs and may extend the last one, so those of an earlier
                // layout have to go first. Measuring leaves them alone.
                c.runs.clear();
                c.laid_out = true;
            }
            split_text(c, items);
            continue;
        }
        if (c.style.display == Display::None) {
            not_laid_out(c);
            continue;
        }
        if (c.style.position == Position::Absolute) {
            // An absolute child adds no item and so affects neither widths nor breaks. It is
            // queued with the container's origin, and only when laying out, so that measuring
            // queues nothing.
            if (width >= 0)
                queue_absolute(c, x, y);
            continue;
        }
        if (c.style.display == Display::Inline && !is_replaced(c)) {
            // Measure mode passes a negative width, so the edges are then resolved against 0.
            resolve_edges(c, std::max(0.0f, width));
            if (width >= 0) {
                c.laid_out = true;
                c.fragments.clear();
            }
            // Edge arrays run top, right, bottom, left: Open takes the left edges [3] and Close
            // the right ones [1]. Both count in line breaking like any other advance.
            items.push_back({Item::Open, &c, 0, 0, c.box.margin[3] + c.box.border[3] + c.box.padding[3]});
            collect(c, 0, c.children.size(), width, x, y, items);
            resolve_edges(c, std::max(0.0f, width));
            items.push_back({Item::Close, &c, 0, 0, c.box.margin[1] + c.box.border[1] + c.box.padding[1]});
            continue;
        }
        // The comma operator matters here: layout_box has to run before the box's width and
        // margins are read.
        float w = width >= 0 ? layout_box(c, 0, 0, width, -1, Fit::Shrink), c.box.width + c.box.margin[1] + c.box.margin[3]
                             : outer_max_content(c, -1);
        items.push_back({Item::Atom, &c, 0, 0, w});
    }
}

// Lines break only between segments, apart from break-word. The preceding space is kept outside
// the segment so that it can be dropped when the segment begins a line.
struct Segment {
    size_t first, last; // items [first, last)
    int space;          // the Space item before it, -1 for none
    float width;        // sum of the items' widths
};

// For "go <b>on</b>" the items are Word, Space, Open, Word, Close. They give segment [0, 1) with
// no space and segment [2, 5) with space 1, so the element's edges stay with its word.
std::vector<Segment> segments_of(const std::vector<Item>& items)
{
    std::vector<Segment> out;
    bool open = false;       // a segment takes more items
    bool after_atom = false; // the open segment ends in an atom: only Close joins
    bool only_opens = false; // the open segment holds only Open items
    int space = -1;
    auto start = [&](size_t i) {
        // The pending space goes to the first segment after it and is then reset, so a segment
        // that directly follows an atom gets none.
        out.push_back({i, i, space, 0});
        space = -1;
        open = true;
        after_atom = false;
        only_opens = true;
    };
    for (size_t i = 0; i < items.size(); i++) {
        const Item& it = items[i];
        switch (it.kind) {
        case Item::Space:
            open = false;
            space = static_cast<int>(i);
            // This continues the for loop and skips the lines below the switch, so a Space never
            // extends a segment. One at the very end belongs to no segment and is never placed.
            continue;
        case Item::Word:
            // A word directly after another joins its segment, so "foo<b>bar</b>" cannot break in
            // the middle.
            if (!open || after_atom)
                start(i);
            only_opens = false;
            break;
        case Item::Open:
            if (!open || after_atom)
                start(i);
            break;
        case Item::Close:
            if (!open)
                start(i);
            break;
        case Item::Atom:
            // An atom joins a segment only while nothing but edges precede it, which keeps an
            // element's left edge on the same line as the atom it encloses.
            if (!open || !only_opens)
                start(i);
            after_atom = true;
            only_opens = false;
            break;
        }
        out.back().last = i + 1;
        out.back().width += it.width;
    }
    return out;
}

// How many bytes of the word from begin fit in room (at least one character).
size_t fitting_bytes(const Item& it, const std::string& text, size_t begin, float room, float& used)
{
    size_t i = begin, best = begin;
    used = 0;
    while (i < it.end) {
        size_t next = i;
        utf8_next(std::string_view(text).substr(0, it.end), next);
        // The whole prefix is measured each time, so used is the advance of exactly the bytes
        // returned. With characters 10 wide and room 25, the prefixes measure 10, 20 and 30, and
        // two characters are returned with used at 20.
        float w = font_width(it.font, std::string_view(text).substr(begin, next - begin));
        // The first character passes even when it is too wide. Without that, a narrow line would
        // get zero bytes and break_lines would never finish the word.
        if (w > room && best > begin)
            break;
        best = next;
        used = w;
        i = next;
        if (w > room)
            break;
    }
    return best - begin;
}

// With width 100, words of 40 and spaces of 10, the second word ends at 90. The third would end at
// 140, so it starts a new line and its space is dropped.
std::vector<std::vector<Piece>> break_lines(const std::vector<Item>& items, float width)
{
    std::vector<std::vector<Piece>> lines(1);
    float x = 0;
    for (const Segment& seg : segments_of(items)) {
        std::vector<Piece>* line = &lines.back();
        float space = seg.space >= 0 && !line->empty() ? items[static_cast<size_t>(seg.space)].width : 0;
        // The small tolerance keeps rounding in the sums from wrapping content that fits exactly.
        // An empty line accepts any segment, so one that is too wide overflows instead of leaving
        // a blank line behind.
        if (!line->empty() && x + space + seg.width > width + 0.01f) {
            lines.emplace_back();
            line = &lines.back();
            x = 0;
            space = 0;
        }
        if (space > 0) {
            line->push_back({static_cast<size_t>(seg.space), 0, 0, space});
            x += space;
        }
        for (size_t i = seg.first; i < seg.last; i++) {
            const Item& it = items[i];
            if (it.kind != Item::Word || !it.owner->style.break_word || x + it.width <= width + 0.01f) {
                // This uses lines.back() and not line, because breaking an earlier word of the
                // segment may have added lines, which can move the vector's storage and invalidate
                // the pointer.
                lines.back().push_back({i, it.begin, it.end, it.width});
                x += it.width;
                continue;
            }
            // break-word: as many characters as fit, the rest on new lines.
            size_t begin = it.begin;
            // A word of eight characters, each 10 wide, on an empty line of width 50 is placed as
            // five characters and then three, leaving x at 30 for whatever follows.
            while (begin < it.end) {
                float used = 0;
                float room = width - x;
                if (room <= 0 && !lines.back().empty()) {
                    lines.emplace_back();
                    x = 0;
                    room = width;
                }
                size_t n = fitting_bytes(it, it.owner->text, begin, room, used);
                lines.back().push_back({i, begin, begin + n, used});
                x += used;
                begin += n;
                if (begin < it.end) {
                    lines.emplace_back();
                    x = 0;
                }
            }
        }
    }
    for (auto& line : lines)
        while (!line.empty() && items[line.back().item].kind == Item::Space)
            line.pop_back();
    return lines;
}

struct Strut {
    float above = 0, below = 0; // half-leading included
};

// The leading is split evenly above and below: ascent 12, descent 4 and line height 20 give 14
// above and 6 below. A line height smaller than the glyphs makes it negative and draws lines
// closer together.
Strut strut_of(FontId font)
{
    if (font < 0)
        return {};
    const FontMetrics& m = font_metrics(font);
    float leading = (m.line_height - (m.ascent + m.descent)) / 2;
    return {m.ascent + leading, m.descent + leading};
}

// Words and spaces of one node that touch on a line merge into one run, which also gives them a
// single underline when painted. The exact baseline comparison works because every piece of a line
// receives the same value.
void add_run(Element& t, float x, float baseline, float width, std::string_view text)
{
    if (!t.runs.empty()) {
        TextRun& r = t.runs.back();
        if (r.baseline == baseline && std::fabs(r.x + r.width - x) < 0.01f) {
            r.text += text;
            r.width += width;
            return;
        }
    }
    t.runs.push_back({x, baseline, width, std::string(text)});
}

} // namespace

// Returns the total height of the lines and sets baseline to that of the last one. With only
// spaces or empty inline elements it returns 0 and leaves baseline as the caller had it.
float layout_inline(Element& container, size_t first, size_t last, float x, float y, float width, float& baseline)
{
    std::vector<Item> items;
    // The clamp matters because a negative width would switch collect to measuring.
    collect(container, first, last, std::max(0.0f, width), x, y, items);
    bool content = std::any_of(items.begin(), items.end(),
                               [](const Item& it) { return it.kind == Item::Word || it.kind == Item::Atom; });
    if (!content)
        return 0;
    FontId own_font = font_of(container.style);
    Strut strut = strut_of(own_font);
    float x_height = own_font >= 0 ? font_metrics(own_font).x_height : 0;
    std::vector<Element*> open; // inline elements open at the line's start
    float top = y;
    for (const std::vector<Piece>& line : break_lines(items, width)) {
        // Each line starts from the container's own strut, so it is at least that high even if its
        // content is smaller.
        float above = strut.above, below = strut.below, tall = 0;
        for (const Piece& p : line) {
            const Item& it = items[p.item];
            if (it.kind == Item::Word || it.kind == Item::Space) {
                Strut s = strut_of(it.font);
                above = std::max(above, s.above);
                below = std::max(below, s.below);
            } else if (it.kind == Item::Atom) {
                Element& a = *it.owner;
                float h = a.box.height + a.box.margin[0] + a.box.margin[2];
                // A negative baseline means the atom has none, so its bottom margin edge rests on
                // the line's baseline.
                float a_above = a.box.baseline >= 0 ? a.box.margin[0] + a.box.baseline : h;
                switch (a.style.vertical_align) {
                case VerticalAlign::Top:
                case VerticalAlign::Bottom:
                case VerticalAlign::TextTop:
                case VerticalAlign::TextBottom:
                    tall = std::max(tall, h);
                    break;
                case VerticalAlign::Middle:
                    above = std::max(above, h / 2 + x_height / 2);
                    below = std::max(below, h / 2 - x_height / 2);
                    break;
                case VerticalAlign::Baseline:
                    above = std::max(above, a_above);
                    below = std::max(below, h - a_above);
                    break;
                }
            }
        }
        // Atoms aligned to the line's top or bottom add their extra height below, so the baseline
        // stays put. With 14 above, 6 below and an atom of 30, below becomes 16 and the line is 30
        // high.
        if (tall > above + below)
            below = tall - above;
        float line_height = above + below;
        float base = top + above;
        float cx = x;
        struct OpenFragment {
            Element* element; // the inline element
            float start;      // left edge of its fragment on this line
            bool first;       // the fragment holds its start
        };
        std::vector<OpenFragment> fragments;
        // Elements still open from earlier lines continue at the line's left edge. They are marked
        // as not first, so no left border is painted there.
        for (Element* e : open)
            fragments.push_back({e, cx, false});
        // The lambda reads cx by reference, so the fragment ends wherever cx stands at the call.
        // Its height comes from the element's font, paddings and borders and does not affect the
        // line's height.
        auto close_fragment = [&](const OpenFragment& f, bool last_piece) {
            Element& e = *f.element;
            FontId font = font_of(e.style);
            float ascent = font >= 0 ? font_metrics(font).ascent : 0;
            float descent = font >= 0 ? font_metrics(font).descent : 0;
            float fy = base - ascent - e.box.padding[0] - e.box.border[0];
            float fh = ascent + descent + e.box.padding[0] + e.box.padding[2] + e.box.border[0] + e.box.border[2];
            e.fragments.push_back({f.start, fy, cx - f.start, fh, f.first, last_piece});
        };
        for (const Piece& p : line) {
            const Item& it = items[p.item];
            switch (it.kind) {
            case Item::Word:
            case Item::Space: {
                std::string_view text =
                    it.kind == Item::Space ? std::string_view(" ") : std::string_view(it.owner->text).substr(p.begin, p.end - p.begin);
                add_run(*it.owner, cx, base, p.width, text);
                cx += p.width;
                break;
            }
            case Item::Open:
                // The margin lies outside the fragment, so cx passes it before the fragment's
                // start is recorded, and passes the border and padding after.
                cx += it.owner->box.margin[3];
                fragments.push_back({it.owner, cx, true});
                open.push_back(it.owner);
                cx += it.owner->box.border[3] + it.owner->box.padding[3];
                break;
            case Item::Close: {
                // Right padding and border belong to the fragment and are added before it is
                // closed; the margin is added only afterwards.
                cx += it.owner->box.padding[1] + it.owner->box.border[1];
                for (size_t f = fragments.size(); f-- > 0;)
                    if (fragments[f].element == it.owner) {
                        close_fragment(fragments[f], true);
                        fragments.erase(fragments.begin() + static_cast<long>(f));
                        break;
                    }
                open.erase(std::remove(open.begin(), open.end(), it.owner), open.end());
                cx += it.owner->box.margin[1];
                break;
            }
            case Item::Atom: {
                Element& a = *it.owner;
                float h = a.box.height + a.box.margin[0] + a.box.margin[2];
                // This has to match the calculation in the height pass, or the atom would stick
                // out of the space reserved for it.
                float a_above = a.box.baseline >= 0 ? a.box.margin[0] + a.box.baseline : h;
                float at;
                switch (a.style.vertical_align) {
                case VerticalAlign::Top:
                case VerticalAlign::TextTop:
                    at = top;
                    break;
                case VerticalAlign::Bottom:
                case VerticalAlign::TextBottom:
                    at = top + line_height - h;
                    break;
                case VerticalAlign::Middle:
                    // The atom's middle sits half an x-height above the baseline. With h 40 and
                    // x_height 8 its top is 24 above the baseline, just what the height pass
                    // reserved.
                    at = base - x_height / 2 - h / 2;
                    break;
                default:
                    at = base - a_above;
                    break;
                }
                // Atoms were laid out with their margin box at (0, 0).
                translate(a, cx, at);
                cx += it.width;
                break;
            }
            }
        }
        // What is left here continues on the next line: its fragment runs to the end of this
        // line's content without a right border, and the element stays in open.
        for (const OpenFragment& f : fragments)
            close_fragment(f, false);
        baseline = base;
        top += line_height;
    }
    return top - y;
}

// The width the content takes if no line is broken, measured without clearing the runs of an
// earlier layout.
float inline_max_content(Element& container, size_t first, size_t last)
{
    std::vector<Item> items;
    collect(container, first, last, -1, 0, 0, items);
    float w = 0, trailing = 0;
    bool started = false;
    for (const Item& it : items) {
        if (it.kind == Item::Space) {
            if (started)
                trailing += it.width;
            continue;
        }
        started = true;
        // A space counts only once something follows it, so leading and trailing ones add nothing.
        // Words of 40 and 30 with a space of 10 between them and another at the end give 80.
        w += trailing + it.width;
        trailing = 0;
    }
    return w;
}

} // namespace ui::layout_detail
