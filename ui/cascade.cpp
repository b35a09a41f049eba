// Selector matching, the order of rules (specificity, then source order,
// then the element's own data-style values) and the resolution of declared
// values into pixels.
#include "ui/cascade.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ui {

namespace {

// The style-sheet name of each property.
const char* const property_names[] = {
#define UI_PROPERTY_NAME(id, name) name,
    UI_PROPERTIES(UI_PROPERTY_NAME)
#undef UI_PROPERTY_NAME
};

// Tests one element against one compound. Each part that is given must hold and an empty part is
// not tested, so a compound without parts matches every element but text.
bool compound_matches(const Compound& c, const Element& e)
{
    if (e.is_text)
        return false;
    if (!c.tag.empty() && c.tag != e.tag)
        return false;
    if (!c.id.empty() && c.id != e.id)
        return false;
    if (c.hover && !e.hover)
        return false;
    if (c.checked && !e.checked)
        return false;
    // The element needs each class of the compound, in whatever order and with others between:
    // .a.b matches the class list b c a.
    for (const std::string& cls : c.classes)
        if (std::find(e.classes.begin(), e.classes.end(), cls) == e.classes.end())
            return false;
    return true;
}

// Turns a declared value into a length. With no declaration, or a unit not listed here such as a
// keyword, the result is a default-constructed Length.
Length length_of(const Property* p, float ratio)
{
    Length l;
    if (!p)
        return l;
    switch (p->unit) {
    case Unit::Px:
    case Unit::Number:
        l.kind = Length::Px;
        l.value = p->number;
        break;
    case Unit::Dp:
        l.kind = Length::Px;
        // 10dp at a ratio of 1.5 gives 15 pixels. The limit holds in both directions, as dp values
        // may be negative.
        l.value = std::clamp(p->number * ratio, -LENGTH_LIMIT, LENGTH_LIMIT);
        break;
    case Unit::Percent:
        l.kind = Length::Percent;
        l.value = p->number;
        break;
    default:
        break;
    }
    return l;
}

// Gives the fallback for whatever is not a plain pixel length, percentages included, because no
// base size is known here.
float pixels_of(const Property* p, float ratio, float fallback)
{
    Length l = length_of(p, ratio);
    return l.kind == Length::Px ? l.value : fallback;
}

// A percentage is taken of the parent's size: 150% under a parent of 20 pixels gives 30. The
// parent's size is in pixels already, so the dp ratio is not applied to it again.
float font_size_of(const Property* p, float ratio, float parent)
{
    float size = p && p->unit == Unit::Percent ? parent * p->number / 100 : pixels_of(p, ratio, parent);
    return std::clamp(size, 0.0f, LENGTH_LIMIT);
}

// Borders lie on whole device pixels, and one that is there at all is at
// least one pixel wide, also where a small dp ratio makes 1dp less.
float border_width(const Property* p, float ratio)
{
    float width = pixels_of(p, ratio, 0);
    // A width of 0.4 rounds to 0 and is raised to 1, while 2.6 becomes 3. Zero and negative widths
    // give no border.
    return width > 0 ? std::max(1.0f, std::round(width)) : 0;
}

// The number comes back unchecked and compute() casts it straight to enums, so the keyword numbers
// must agree with the values of those enums.
int keyword_of(const Property* p, int fallback)
{
    return p && p->unit == Unit::Keyword ? p->keyword : fallback;
}

// The index only narrows the candidates by one part of the last compound, so the whole selector is
// still tested here. Matches are appended; the caller clears the list.
void gather(const std::vector<const Rule*>* rules, const Element& e, std::vector<const Rule*>& out)
{
    if (!rules)
        return;
    for (const Rule* r : *rules)
        if (cascade_matches(*r, e))
            out.push_back(r);
}

// Looks a key up without adding it. An unknown key gives null, which gather() takes as no rules.
template <typename Map>
const std::vector<const Rule*>* find_in(const Map& map, const std::string& key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// The declared value per property for one element.
void choose_declarations(Element& e)
{
    // The entries are pointers into the rules and the inline style, not copies, so they hold only
    // while those stay unchanged. Null means not declared.
    std::memset(e.specified, 0, sizeof e.specified);
    if (e.is_text)
        return;
    const RuleIndex* index = e.document ? e.document->rule_index.get() : nullptr;
    if (index) {
        // Kept between calls to reuse its memory. This is sound because cascade_element() descends
        // to the children only after this function has returned.
        thread_local std::vector<const Rule*> matched;
        matched.clear();
        if (!e.id.empty())
            gather(find_in(index->by_id, e.id), e, matched);
        for (size_t i = 0; i < e.classes.size(); i++) {
            // A class written twice must not bring its rules twice.
            if (std::find(e.classes.begin(), e.classes.begin() + i, e.classes[i]) == e.classes.begin() + i)
                gather(find_in(index->by_class, e.classes[i]), e, matched);
        }
        // cascade_index() files each rule in exactly one place, so these four lookups cannot bring
        // the same rule twice.
        gather(find_in(index->by_tag, e.tag), e, matched);
        gather(&index->universal, e, matched);
        // Weakest first: the loop below overwrites as it goes, so the last rule to declare a
        // property wins. Between equal specificities that is the one with the higher order.
        std::sort(matched.begin(), matched.end(), [](const Rule* a, const Rule* b) {
            return a->specificity != b->specificity ? a->specificity < b->specificity : a->order < b->order;
        });
        for (const Rule* r : matched)
            for (const auto& d : r->declarations)
                e.specified[static_cast<int>(d.first)] = &d.second;
    }
    // Written after all the rules, so an inline value wins over any specificity.
    for (const auto& d : e.inline_style)
        e.specified[static_cast<int>(d.first)] = &d.second;
}

// The computed style of an element from its declared values and its
// parent's style.
void compute(Element& e, const ComputedStyle& parent, float ratio)
{
    ComputedStyle s;
    auto P = [&](PropertyId id) { return e.specified[static_cast<int>(id)]; };
    // Inherited properties first: they start from the parent.
    s.colour = P(PropertyId::Color) ? P(PropertyId::Color)->colour : parent.colour;
    s.font_family = P(PropertyId::FontFamily) ? P(PropertyId::FontFamily)->text : parent.font_family;
    s.font_size = font_size_of(P(PropertyId::FontSize), ratio, parent.font_size);
    // The parent's flag serves as the fallback keyword, true being 1, so an undeclared weight
    // keeps what the parent has.
    s.bold = keyword_of(P(PropertyId::FontWeight), parent.bold) == 1;
    s.underline = keyword_of(P(PropertyId::TextDecoration), parent.underline) == 1;
    s.break_word = keyword_of(P(PropertyId::WordBreak), parent.break_word) == 1;
    // The keyword runs the other way round from the flag: 0 lets the pointer through to the
    // element, so a parent that accepts events is passed as 0.
    s.pointer_events = keyword_of(P(PropertyId::PointerEvents), parent.pointer_events ? 0 : 1) == 0;
    // Text takes nothing but the inherited values; the rest of its style stays at the defaults.
    if (e.is_text) {
        e.style = s;
        return;
    }
    int display = keyword_of(P(PropertyId::Display), static_cast<int>(Display::Inline));
    s.display = static_cast<Display>(display);
    s.position = static_cast<Position>(keyword_of(P(PropertyId::Position), 0));
    s.top = length_of(P(PropertyId::Top), ratio);
    s.right = length_of(P(PropertyId::Right), ratio);
    s.bottom = length_of(P(PropertyId::Bottom), ratio);
    s.left = length_of(P(PropertyId::Left), ratio);
    s.width = length_of(P(PropertyId::Width), ratio);
    s.height = length_of(P(PropertyId::Height), ratio);
    s.min_width = length_of(P(PropertyId::MinWidth), ratio);
    s.min_height = length_of(P(PropertyId::MinHeight), ratio);
    s.max_width = length_of(P(PropertyId::MaxWidth), ratio);
    s.max_height = length_of(P(PropertyId::MaxHeight), ratio);
    // Indexing by side needs the four properties of each group to follow one another in
    // UI_PROPERTIES, in the order in which the sides are numbered.
    for (int side = 0; side < 4; side++) {
        const Property* m = e.specified[static_cast<int>(PropertyId::MarginTop) + side];
        const Property* p = e.specified[static_cast<int>(PropertyId::PaddingTop) + side];
        const Property* b = e.specified[static_cast<int>(PropertyId::BorderTopWidth) + side];
        // An undeclared margin is 0 pixels, whereas a declared one that length_of() cannot turn
        // into a number keeps the default Length. Padding has no such case: auto becomes 0 below.
        s.margin[side] = m ? length_of(m, ratio) : Length{Length::Px, 0};
        s.padding[side] = p ? length_of(p, ratio) : Length{Length::Px, 0};
        if (s.padding[side].is_auto())
            s.padding[side] = {Length::Px, 0};
        s.border[side] = border_width(b, ratio);
    }
    s.border_colour = P(PropertyId::BorderColor) ? P(PropertyId::BorderColor)->colour : Colour{0, 0, 0, 0};
    s.border_radius = std::max(0.0f, pixels_of(P(PropertyId::BorderRadius), ratio, 0));
    s.box_sizing = static_cast<BoxSizing>(keyword_of(P(PropertyId::BoxSizing), 0));
    s.background = P(PropertyId::BackgroundColor) ? P(PropertyId::BackgroundColor)->colour : Colour{0, 0, 0, 0};
    s.opacity = P(PropertyId::Opacity) ? std::clamp(P(PropertyId::Opacity)->number, 0.0f, 1.0f) : 1.0f;
    s.vertical_align = static_cast<VerticalAlign>(keyword_of(P(PropertyId::VerticalAlign), 0));
    s.scroll_y = keyword_of(P(PropertyId::OverflowY), 0) != 0;
    s.flex_direction = static_cast<FlexDirection>(keyword_of(P(PropertyId::FlexDirection), 0));
    s.justify = static_cast<Justify>(keyword_of(P(PropertyId::JustifyContent), 0));
    s.align_items = static_cast<Align>(keyword_of(P(PropertyId::AlignItems), 0));
    s.flex_grow = P(PropertyId::FlexGrow) ? std::max(0.0f, P(PropertyId::FlexGrow)->number) : 0;
    s.flex_shrink = P(PropertyId::FlexShrink) ? std::max(0.0f, P(PropertyId::FlexShrink)->number) : 1;
    s.flex_basis = length_of(P(PropertyId::FlexBasis), ratio);
    // Hidden by a false data-if, whatever the sheets say.
    if (e.hidden)
        s.display = Display::None;
    e.style = std::move(s);
}

// An existing bar is kept, so restyling does not replace elements that the context may be pointing
// at.
void make_scrollbar(Element& e)
{
    if (e.scrollbar)
        return;
    e.scrollbar = std::make_unique<Element>(e.document, "scrollbarvertical");
    // The bar hangs off its own member and not off the children, so loops over children skip it.
    // The parent link still gives it inheritance, descendant selectors and a way back to its
    // container.
    e.scrollbar->parent = &e;
    // The order matters: the context finds the slider as children[1].
    e.scrollbar->append(std::make_unique<Element>(e.document, "slidertrack"));
    e.scrollbar->append(std::make_unique<Element>(e.document, "sliderbar"));
}

} // namespace

// A position in the name table is taken as the id, so the enum must follow the same list. Count is
// the answer for an unknown name.
PropertyId property_by_name(const std::string& name)
{
    for (int i = 0; i < PROPERTY_COUNT; i++)
        if (name == property_names[i])
            return static_cast<PropertyId>(i);
    return PropertyId::Count;
}

// Files each rule under one part of its last compound, the one that must match the element itself:
// div .a.b goes under class a. The index points into document.rules, so it must be built again
// when rules are added or removed.
void cascade_index(ElementDocument& document)
{
    auto index = std::make_unique<RuleIndex>();
    for (const auto& rule : document.rules) {
        const Compound& last = rule->compounds.back();
        if (!last.id.empty())
            index->by_id[last.id].push_back(rule.get());
        else if (!last.classes.empty())
            index->by_class[last.classes[0]].push_back(rule.get());
        else if (!last.tag.empty())
            index->by_tag[last.tag].push_back(rule.get());
        else
            index->universal.push_back(rule.get());
    }
    document.rule_index = std::move(index);
}

// Works from right to left and needs at least one compound, since the last one is read before the
// loop.
bool cascade_matches(const Rule& rule, const Element& element)
{
    size_t k = rule.compounds.size();
    if (!compound_matches(rule.compounds[k - 1], element))
        return false;
    // Descendant combinators only: the nearest matching ancestor is always
    // the best choice for the next compound.
    const Element* at = element.parent;
    for (size_t i = k - 1; i-- > 0;) {
        while (at && !compound_matches(rule.compounds[i], *at))
            at = at->parent;
        if (!at)
            return false;
        // Moving up before the next compound keeps one ancestor from serving two of them: div div
        // p needs two nested divs.
        at = at->parent;
    }
    return true;
}

// Goes from the top down, because each child inherits from the style its parent has just been
// given.
void cascade_element(Element& element, float dp_ratio)
{
    static const ComputedStyle initial;
    const ComputedStyle& parent = element.parent ? element.parent->style : initial;
    choose_declarations(element);
    compute(element, parent, dp_ratio);
    for (auto& child : element.children)
        cascade_element(*child, dp_ratio);
    // The bar comes after the element's own style, which decides whether there is one and from
    // which the bar inherits.
    if (element.style.scroll_y) {
        make_scrollbar(element);
        cascade_element(*element.scrollbar, dp_ratio);
    } else {
        element.scrollbar.reset();
    }
}

void cascade_document(ElementDocument& document, float dp_ratio)
{
    if (!document.rule_index)
        cascade_index(document);
    cascade_element(document, dp_ratio);
}

} // namespace ui
