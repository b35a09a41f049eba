// The cascade: which declaration wins (specificity, then source order,
// then data-style), what is inherited, and the computed values in pixels.
#include <gtest/gtest.h>

#include "tests/ui/ui_support.h"

class StyleTest : public UiTest {};

// Several rules of differing weight compete for the same elements, and GetProperty hands back the
// declaration that won, or null where there is none. An id outweighs a class, a class outweighs an
// element name, and source order decides only between equals.
TEST_F(StyleTest, DeclarationsWinBySpecificityThenOrder)
{
    const char* sheet = "div { width: 10px; height: 1px; }\n"
                        ".a { width: 20px; }\n"
                        "div.a { width: 30px; }\n"
                        "#one { width: 40px; }\n"
                        "div { width: 50px; }\n"           // later, but less specific than .a
                        ".b { height: 2px; } .a { height: 3px; }\n"
                        "#two.a { height: 4px; } #two { height: 5px; }\n";
    ASSERT_NE(load(rml_page("<div id=\"one\" class=\"a\"/><div id=\"two\" class=\"b a\"/><div id=\"three\"/>"), sheet),
              nullptr);
    struct Case {
        const char* id;
        const char* property;
        float value;
    };
    // For "two", width 30 from div.a stands against the later div with 50, and height 4 from
    // #two.a against the later #two with 5. "three" matches only the div rules, so the later width
    // 50 replaces 10 while height stays 1.
    const Case cases[] = {
        {"one", "width", 40}, {"two", "width", 30}, {"three", "width", 50},
        {"one", "height", 3}, {"two", "height", 4}, {"three", "height", 1},
    };
    for (const Case& c : cases) {
        const ui::Property* p = by_id(c.id)->GetProperty(c.property);
        ASSERT_NE(p, nullptr) << c.id << " " << c.property;
        EXPECT_EQ(p->number, c.value) << c.id << " " << c.property;
    }
    // No rule declares opacity, so the lookup gives null instead of a default value.
    EXPECT_EQ(by_id("three")->GetProperty("opacity"), nullptr);
}

TEST_F(StyleTest, ComputedValuesInPixelsAndInheritance)
{
    const char* sheet = "body { font-family: Lato; font-size: 16dp; color: #e0e0e0; word-break: break-word; }\n"
                        "#panel { position: absolute; width: 600dp; margin-left: -300dp; left: 50%;"
                        " padding: 20dp; border: 1dp #606060; border-radius: 6dp; box-sizing: border-box;"
                        " background-color: #202020f0; opacity: 0.75; pointer-events: none; }\n"
                        "h1 { font-size: 24dp; font-weight: bold; margin: 1px 2px 3px; }\n"
                        ".u { text-decoration: underline; color: #abc; vertical-align: top; display: inline-block; }\n"
                        ".f { display: flex; flex-direction: column; justify-content: space-between;"
                        " align-items: flex-end; flex: 1 1 auto; overflow-y: auto; }\n"
                        ".g { flex: 0 0 90dp; } .n { display: none; }\n";
    ASSERT_NE(load(rml_page("<div id=\"panel\"><h1 id=\"h\">T<span id=\"s\" class=\"u\">x</span></h1>"
                            "<div id=\"f\" class=\"f\"/><div id=\"g\" class=\"g n\"/></div>"),
                   sheet),
              nullptr);
    // load has already styled and laid out the page once, so the Update below must recompute the
    // dp lengths. At a ratio of 2 they double, while px and percent values stay as written.
    context->SetDensityIndependentPixelRatio(2);
    context->Update();
    const ui::ComputedStyle& panel = by_id("panel")->style;
    EXPECT_EQ(panel.position, ui::Position::Absolute);
    EXPECT_EQ(panel.width.kind, ui::Length::Px);
    EXPECT_EQ(panel.width.value, 1200);
    // Sides are indexed top, right, bottom, left, so 3 is the left margin: -300dp times 2.
    EXPECT_EQ(panel.margin[3].value, -600);
    // The computed style keeps a percentage with its kind; it is not resolved against the parent
    // here.
    EXPECT_EQ(panel.left.kind, ui::Length::Percent);
    EXPECT_EQ(panel.left.value, 50);
    EXPECT_EQ(panel.padding[2].value, 40);
    EXPECT_EQ(panel.border[1], 2);
    EXPECT_EQ(panel.border_colour, (ui::Colour{0x60, 0x60, 0x60, 0xFF}));
    EXPECT_EQ(panel.border_radius, 12);
    EXPECT_EQ(panel.box_sizing, ui::BoxSizing::BorderBox);
    // With eight hex digits the last two are alpha, F0 here; the six-digit border colour above
    // gets FF.
    EXPECT_EQ(panel.background, (ui::Colour{0x20, 0x20, 0x20, 0xF0}));
    EXPECT_FLOAT_EQ(panel.opacity, 0.75f);
    EXPECT_FALSE(panel.pointer_events);
    EXPECT_EQ(panel.font_size, 32); // inherited from body
    EXPECT_TRUE(panel.break_word);
    const ui::ComputedStyle& h = by_id("h")->style;
    EXPECT_EQ(h.font_size, 48);
    EXPECT_TRUE(h.bold);
    // Three margin values mean top, both sides, bottom, so the left side repeats the 2px of the
    // right.
    EXPECT_EQ(h.margin[0].value, 1);
    EXPECT_EQ(h.margin[1].value, 2);
    EXPECT_EQ(h.margin[2].value, 3);
    EXPECT_EQ(h.margin[3].value, 2);
    EXPECT_EQ(h.colour, (ui::Colour{0xE0, 0xE0, 0xE0, 0xFF}));
    EXPECT_FALSE(h.pointer_events); // inherited
    const ui::ComputedStyle& s = by_id("s")->style;
    EXPECT_TRUE(s.underline);
    // No rule for the span sets a weight; bold comes down from the h1.
    EXPECT_TRUE(s.bold);
    // The short form doubles each digit, so #abc becomes AA, BB, CC, and this declaration beats
    // the inherited body colour.
    EXPECT_EQ(s.colour, (ui::Colour{0xAA, 0xBB, 0xCC, 0xFF}));
    EXPECT_EQ(s.vertical_align, ui::VerticalAlign::Top);
    EXPECT_EQ(s.display, ui::Display::InlineBlock);
    const ui::ComputedStyle& f = by_id("f")->style;
    EXPECT_EQ(f.display, ui::Display::Flex);
    EXPECT_EQ(f.flex_direction, ui::FlexDirection::Column);
    EXPECT_EQ(f.justify, ui::Justify::SpaceBetween);
    EXPECT_EQ(f.align_items, ui::Align::FlexEnd);
    EXPECT_EQ(f.flex_grow, 1);
    EXPECT_EQ(f.flex_shrink, 1);
    EXPECT_TRUE(f.flex_basis.is_auto());
    EXPECT_TRUE(f.scroll_y);
    const ui::ComputedStyle& g = by_id("g")->style;
    EXPECT_EQ(g.flex_grow, 0);
    EXPECT_EQ(g.flex_shrink, 0);
    EXPECT_EQ(g.flex_basis.value, 180);
    // An element with display none still has its other values computed, as the flex results just
    // above show.
    EXPECT_EQ(g.display, ui::Display::None);
    // The declared value keeps its unit for the program to read.
    const ui::Property* width = by_id("panel")->GetProperty("width");
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->unit, ui::Unit::Dp);
    EXPECT_EQ(width->number, 600);
}

// The test feeds pointer input to the context and reads the styles after an Update, so that :hover
// and :checked rules are seen both applying and, for hover, ceasing to apply.
TEST_F(StyleTest, HoverAndCheckedStatesRestyle)
{
    const char* sheet = "body { width: 100%; height: 100%; display: block; }\n"
                        "div { display: block; width: 100px; height: 50px; background-color: #101010; }\n"
                        "div:hover { background-color: #ffffff; }\n"
                        "input { width: 10px; height: 10px; background-color: #303030; }\n"
                        "input:checked { background-color: #e0e0e0; }\n";
    ASSERT_NE(load(rml_page("<div id=\"d\"/><input id=\"c\" type=\"checkbox\"/>"), sheet), nullptr);
    EXPECT_EQ(by_id("d")->style.background.r, 0x10);
    context->ProcessMouseMove(10, 10, 0);
    context->Update();
    EXPECT_EQ(context->GetHoverElement(), by_id("d"));
    EXPECT_EQ(by_id("d")->style.background.r, 0xFF);
    // This point is inside the 800 by 600 context but outside the 100 by 50 div, so the plain
    // background must return.
    context->ProcessMouseMove(700, 500, 0);
    context->Update();
    EXPECT_EQ(by_id("d")->style.background.r, 0x10);
    ui::Element* c = by_id("c");
    // The checkbox position is taken from its laid-out box; two pixels in from the corner lies
    // well within its 10 by 10 size.
    int x = static_cast<int>(c->box.x) + 2, y = static_cast<int>(c->box.y) + 2;
    // The move comes first so that the pointer is over the checkbox when the press and release
    // make a click.
    context->ProcessMouseMove(x, y, 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    context->Update();
    EXPECT_TRUE(c->IsChecked());
    EXPECT_EQ(c->style.background.r, 0xE0);
}
