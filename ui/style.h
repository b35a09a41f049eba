// Style values: the properties that style sheets set, as the sheet wrote
// them (Property) and as the cascade resolved them for one element
// (ComputedStyle).
#pragma once
#include <cstdint>
#include <string>

namespace ui {

enum class Unit : uint8_t {
    None,    // no value
    Number,  // a plain number (opacity, flex factors)
    Px,      // pixels
    Dp,      // density-independent pixels: the context's ratio in pixels
    Percent, // of the containing block's size
    Auto,    // the keyword auto
    Keyword, // one of the property's keywords, in keyword
    Colour,  // colour
    String,  // text (font-family)
};

struct Colour {
    uint8_t r, g, b, a; // straight (not premultiplied) components
    bool operator==(const Colour&) const = default;
};

// One declared value.
struct Property {
    Unit unit = Unit::None; // what the value is
    float number = 0;       // for Number, Px, Dp, Percent
    int keyword = 0;        // for Keyword: the property's keyword value
    Colour colour = {};     // for Colour
    std::string text;       // for String
};

// The properties that style sheets may set, by PropertyId and style-sheet
// name; the cascade's compute gives the inherited ones their parent's value.
#define UI_PROPERTIES(X) \
    X(Display, "display") \
    X(Position, "position") \
    X(Top, "top") \
    X(Right, "right") \
    X(Bottom, "bottom") \
    X(Left, "left") \
    X(Width, "width") \
    X(Height, "height") \
    X(MinWidth, "min-width") \
    X(MinHeight, "min-height") \
    X(MaxWidth, "max-width") \
    X(MaxHeight, "max-height") \
    X(MarginTop, "margin-top") \
    X(MarginRight, "margin-right") \
    X(MarginBottom, "margin-bottom") \
    X(MarginLeft, "margin-left") \
    X(PaddingTop, "padding-top") \
    X(PaddingRight, "padding-right") \
    X(PaddingBottom, "padding-bottom") \
    X(PaddingLeft, "padding-left") \
    X(BorderTopWidth, "border-top-width") \
    X(BorderRightWidth, "border-right-width") \
    X(BorderBottomWidth, "border-bottom-width") \
    X(BorderLeftWidth, "border-left-width") \
    X(BorderColor, "border-color") \
    X(BorderRadius, "border-radius") \
    X(BoxSizing, "box-sizing") \
    X(BackgroundColor, "background-color") \
    X(Color, "color") \
    X(Opacity, "opacity") \
    X(FontFamily, "font-family") \
    X(FontSize, "font-size") \
    X(FontWeight, "font-weight") \
    X(TextDecoration, "text-decoration") \
    X(VerticalAlign, "vertical-align") \
    X(WordBreak, "word-break") \
    X(PointerEvents, "pointer-events") \
    X(OverflowY, "overflow-y") \
    X(FlexDirection, "flex-direction") \
    X(JustifyContent, "justify-content") \
    X(AlignItems, "align-items") \
    X(FlexGrow, "flex-grow") \
    X(FlexShrink, "flex-shrink") \
    X(FlexBasis, "flex-basis")

enum class PropertyId : uint8_t {
#define UI_PROPERTY_ID(id, name) id,
    UI_PROPERTIES(UI_PROPERTY_ID)
#undef UI_PROPERTY_ID
    Count
};
constexpr int PROPERTY_COUNT = static_cast<int>(PropertyId::Count);

// The property of a name, or Count.
PropertyId property_by_name(const std::string& name);

enum class Display : uint8_t { Inline, Block, InlineBlock, Flex, None };
enum class Position : uint8_t { Static, Absolute };
enum class BoxSizing : uint8_t { ContentBox, BorderBox };
enum class VerticalAlign : uint8_t { Baseline, Top, Middle, Bottom, TextTop, TextBottom };
enum class FlexDirection : uint8_t { Row, Column };
enum class Justify : uint8_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class Align : uint8_t { Stretch, FlexStart, FlexEnd, Center };

// The largest length in pixels, either way: far beyond any window, and
// small enough that layout can add up a document's lengths as floats.
constexpr float LENGTH_LIMIT = 1e6f;

// A length after the context's ratio: pixels, a percentage, or auto.
struct Length {
    enum Kind : uint8_t { Px, Percent, Auto } kind = Auto; // what value means
    float value = 0;                                         // pixels or percent
    // The pixels against a base (for percentages), within LENGTH_LIMIT;
    // fallback for auto.
    float resolve(float base, float fallback = 0) const
    {
        float v = kind == Px ? value : kind == Percent ? value * base / 100 : fallback;
        return v < -LENGTH_LIMIT ? -LENGTH_LIMIT : v > LENGTH_LIMIT ? LENGTH_LIMIT : v;
    }
    bool is_auto() const { return kind == Auto; }
};

// Everything layout and drawing need of one element, lengths in pixels.
struct ComputedStyle {
    Display display = Display::Inline;         // display
    Position position = Position::Static;      // position
    Length top, right, bottom, left;           // offsets of an absolute box
    Length width, height;                      // content or border box size by box_sizing
    Length min_width, min_height;              // lower bounds (auto: none)
    Length max_width, max_height;              // upper bounds (auto: none)
    Length margin[4];                          // top, right, bottom, left
    Length padding[4];                         // top, right, bottom, left
    float border[4] = {};                      // border widths: top, right, bottom, left
    Colour border_colour = {0, 0, 0, 0};       // one colour for all four sides
    float border_radius = 0;                   // all four corners
    BoxSizing box_sizing = BoxSizing::ContentBox; // what width and height measure
    Colour background = {0, 0, 0, 0};          // background-color
    Colour colour = {255, 255, 255, 255};      // text colour
    float opacity = 1;                         // multiplies this box and its descendants
    std::string font_family;                   // family name
    float font_size = 12;                      // pixels
    bool bold = false;                         // font-weight: bold
    bool underline = false;                    // text-decoration: underline
    VerticalAlign vertical_align = VerticalAlign::Baseline; // inline placement
    bool break_word = false;                   // word-break: break-word
    bool pointer_events = true;                // false: pointer-events: none
    bool scroll_y = false;                     // overflow-y: auto or scroll
    FlexDirection flex_direction = FlexDirection::Row; // flex main axis
    Justify justify = Justify::FlexStart;      // justify-content
    Align align_items = Align::Stretch;        // align-items
    float flex_grow = 0;                       // flex-grow
    float flex_shrink = 1;                     // flex-shrink
    Length flex_basis;                         // flex-basis (auto: the main size)
};

} // namespace ui
