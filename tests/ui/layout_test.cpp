// Layout: small documents and the boxes they must give, in pixels of an
// 800 x 600 context.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/ui/ui_support.h"
#include "ui/font.h"

namespace {

const char* const base_sheet = "body { display: block; width: 100%; height: 100%; font-family: Lato; font-size: 16px; }\n"
                               "div, p { display: block; }\n";

struct Expect {
    const char* id;
    float x, y, width, height; // border box
};

struct Case {
    const char* name;
    const char* sheet;
    const char* body;
    std::vector<Expect> boxes;
};

} // namespace

class LayoutTest : public UiTest {
protected:
    // A 200 x 100 scroll box #s holding #c, 300 pixels tall; its bar is 8
    // pixels wide.
    ui::Element* scroll_box()
    {
        EXPECT_NE(load(rml_page("<div id=\"s\"><div id=\"c\"/></div>"),
                       std::string(base_sheet) + "#s { width: 200px; height: 100px; overflow-y: auto; }"
                                                 " scrollbarvertical { width: 8px; } sliderbar { min-height: 24px; }"
                                                 " #c { height: 300px; }"),
                  nullptr);
        return by_id("s");
    }
};

TEST_F(LayoutTest, BoxesOfSmallDocuments)
{
    const Case cases[] = {
        {"block flow, sibling margins collapse",
         "#a { width: 200px; height: 50px; margin: 10px; padding: 5px; border: 2px #fff; } #b { height: 20px; margin-top: 20px; }",
         "<div id=\"a\"/><div id=\"b\"/>",
         {{"a", 10, 10, 214, 64}, {"b", 0, 94, 800, 20}}},
        {"border-box sizing", "#a { width: 200px; height: 100px; padding: 10px; border: 3px #fff; box-sizing: border-box; }",
         "<div id=\"a\"/>", {{"a", 0, 0, 200, 100}}},
        {"percentages of the containing block", "#a { width: 50%; height: 25%; margin-left: 10%; }", "<div id=\"a\"/>",
         {{"a", 80, 0, 400, 150}}},
        {"centred by a negative margin",
         "#a { position: absolute; left: 50%; width: 600px; margin-left: -300px; top: 24px; bottom: 24px;"
         " box-sizing: border-box; padding: 20px; }",
         "<div id=\"a\"><div id=\"in\" style=\"\"/></div>", {{"a", 100, 24, 600, 552}, {"in", 120, 44, 560, 0}}},
        {"absolute from the bottom right", "#a { position: absolute; right: 12px; bottom: 12px; width: 24px; height: 24px; }",
         "<p>x</p><div id=\"a\"/>", {{"a", 764, 564, 24, 24}}},
        {"absolute inside absolute: the padding box contains",
         "#p { position: absolute; top: 100px; left: 100px; width: 300px; height: 200px; border: 5px #fff; }"
         " #c { position: absolute; top: 10px; right: 10px; width: 50px; height: 20px; }",
         "<div id=\"p\"><div id=\"c\"/></div>", {{"p", 100, 100, 310, 210}, {"c", 345, 115, 50, 20}}},
        {"absolute between left and right", "#t { position: absolute; top: 0; left: 0; right: 0; } #x { height: 30px; }",
         "<div id=\"t\"><div id=\"x\"/></div>", {{"t", 0, 0, 800, 30}, {"x", 0, 0, 800, 30}}},
        {"absolute shrinks to its content", "#n { position: absolute; top: 12px; right: 12px; } #i { width: 100px; height: 10px; }",
         "<div id=\"n\"><div id=\"i\"/></div>", {{"n", 688, 12, 100, 10}, {"i", 688, 12, 100, 10}}},
        {"inline-blocks fill lines and wrap",
         "#w { width: 250px; } .ib { display: inline-block; width: 100px; height: 20px; vertical-align: top; }",
         "<div id=\"w\"><div id=\"a\" class=\"ib\"/><div id=\"b\" class=\"ib\"/><div id=\"c\" class=\"ib\"/></div>",
         {{"a", 0, 0, 100, 20}, {"b", 100, 0, 100, 20}, {"c", 0, 20, 100, 20}, {"w", 0, 0, 250, 40}}},
        {"inline-block shrinks to its content",
         "#w { width: 400px; } .ib { display: inline-block; padding: 4px; vertical-align: top; } .in { width: 30px; height: 8px; }",
         "<div id=\"w\"><div id=\"a\" class=\"ib\"><div class=\"in\"/></div></div>", {{"a", 0, 0, 38, 16}}},
        {"flex row: fixed basis and growth",
         "#f { display: flex; width: 300px; } #f div { height: 10px; } #a { flex: 0 0 90px; } #b { flex: 1 1 auto; width: 10px; }",
         "<div id=\"f\"><div id=\"a\"/><div id=\"b\"/></div>", {{"a", 0, 0, 90, 10}, {"b", 90, 0, 210, 10}, {"f", 0, 0, 300, 10}}},
        {"flex row: space between",
         "#f { display: flex; justify-content: space-between; width: 300px; } .i { width: 50px; height: 10px; }",
         "<div id=\"f\"><div id=\"a\" class=\"i\"/><div id=\"b\" class=\"i\"/><div id=\"c\" class=\"i\"/></div>",
         {{"a", 0, 0, 50, 10}, {"b", 125, 0, 50, 10}, {"c", 250, 0, 50, 10}}},
        {"flex row: items centred across",
         "#f { display: flex; align-items: center; height: 100px; } #a { width: 20px; height: 20px; } #b { width: 10px; }",
         "<div id=\"f\"><div id=\"a\"/><div id=\"b\"/></div>", {{"a", 0, 40, 20, 20}, {"b", 20, 50, 10, 0}}},
        {"flex row: stretched across", "#f { display: flex; height: 50px; } #a { width: 20px; }",
         "<div id=\"f\"><div id=\"a\"/></div>", {{"a", 0, 0, 20, 50}}},
        {"flex row: shrinking", "#f { display: flex; width: 100px; } .i { width: 80px; height: 5px; }",
         "<div id=\"f\"><div id=\"a\" class=\"i\"/><div id=\"b\" class=\"i\"/></div>", {{"a", 0, 0, 50, 5}, {"b", 50, 0, 50, 5}}},
        {"flex column at the end",
         "#f { display: flex; flex-direction: column; align-items: flex-end; width: 360px; }"
         " .n { width: 100px; height: 30px; margin-bottom: 6px; }",
         "<div id=\"f\"><div id=\"a\" class=\"n\"/><div id=\"b\" class=\"n\"/></div>",
         {{"a", 260, 0, 100, 30}, {"b", 260, 36, 100, 30}, {"f", 0, 0, 360, 72}}},
        {"scroll container takes room for its bar",
         "#s { width: 200px; height: 100px; overflow-y: auto; } scrollbarvertical { width: 8px; } #c { height: 300px; }",
         "<div id=\"s\"><div id=\"c\"/></div>", {{"s", 0, 0, 200, 100}, {"c", 0, 0, 192, 300}}},
        {"scroll container without overflow",
         "#s { width: 200px; height: 100px; overflow-y: auto; } scrollbarvertical { width: 8px; } #c { height: 50px; }",
         "<div id=\"s\"><div id=\"c\"/></div>", {{"c", 0, 0, 200, 50}}},
        {"hidden boxes take no room", "#a { display: none; height: 10px; } #b { height: 10px; }",
         "<div id=\"a\"/><div id=\"b\"/>", {{"b", 0, 0, 800, 10}}},
        {"images keep their ratio; checkboxes take their size",
         "img { width: 24px; } input { width: 14px; height: 14px; vertical-align: top; display: inline-block; }",
         "<p><input id=\"c\" type=\"checkbox\"/></p>", {{"c", 0, 0, 14, 14}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (document)
            context->UnloadDocument(document);
        ASSERT_NE(load(rml_page(c.body), std::string(base_sheet) + c.sheet), nullptr);
        for (const Expect& e : c.boxes) {
            ui::Element* el = by_id(e.id);
            ASSERT_NE(el, nullptr);
            EXPECT_FLOAT_EQ(el->box.x, e.x) << e.id;
            EXPECT_FLOAT_EQ(el->box.y, e.y) << e.id;
            EXPECT_FLOAT_EQ(el->box.width, e.width) << e.id;
            EXPECT_FLOAT_EQ(el->box.height, e.height) << e.id;
        }
    }
}

TEST_F(LayoutTest, DensityIndependentPixelsFollowTheRatio)
{
    ASSERT_NE(load(rml_page("<div id=\"a\"/>"), std::string(base_sheet) + "#a { width: 100dp; height: 10dp; margin-left: 5dp; }"),
              nullptr);
    context->SetDensityIndependentPixelRatio(1.5f);
    context->Update();
    EXPECT_FLOAT_EQ(by_id("a")->box.width, 150);
    EXPECT_FLOAT_EQ(by_id("a")->box.height, 15);
    EXPECT_FLOAT_EQ(by_id("a")->box.x, 7.5f);
}

TEST_F(LayoutTest, TextWrapsAtSpacesWithinItsBox)
{
    ASSERT_NE(load(rml_page("<div id=\"w\">one two three four five six seven eight nine ten</div>"
                            "<div id=\"one\">one two</div>"),
                   std::string(base_sheet) + "#w { width: 100px; } #one { width: 400px; }"),
              nullptr);
    ui::Element* w = by_id("w");
    ui::Element* text = w->children[0].get();
    ASSERT_TRUE(text->is_text);
    std::set<float> baselines;
    for (const ui::TextRun& r : text->runs) {
        baselines.insert(r.baseline);
        EXPECT_GE(r.x, 0);
        EXPECT_LE(r.x + r.width, 100.01f) << r.text;
        EXPECT_NE(r.text.front(), ' ') << "no line starts with a space";
        EXPECT_NE(r.text.back(), ' ') << "no line ends with a space";
    }
    ui::FontId font = ui::font_find("Lato", false, 16);
    float line = ui::font_metrics(font).line_height;
    EXPECT_GE(baselines.size(), 4u);
    EXPECT_FLOAT_EQ(w->box.height, line * static_cast<float>(baselines.size()));
    ui::Element* one = by_id("one");
    ASSERT_EQ(one->children[0]->runs.size(), 1u);
    EXPECT_EQ(one->children[0]->runs[0].text, "one two");
    EXPECT_FLOAT_EQ(one->children[0]->runs[0].width, ui::font_width(font, "one two"));
    EXPECT_FLOAT_EQ(one->box.height, line);
}

TEST_F(LayoutTest, TextIsMeasuredInUtf8WithKerning)
{
    ui::FontId regular = ui::font_find("Lato", false, 16);
    ui::FontId bold = ui::font_find("Lato", true, 16);
    ASSERT_GE(regular, 0);
    ASSERT_NE(bold, regular);
    // Lato kerns A against V.
    EXPECT_LT(ui::font_width(regular, "AV"), ui::font_width(regular, "A") + ui::font_width(regular, "V"));
    EXPECT_GT(ui::font_width(bold, "Hacks"), ui::font_width(regular, "Hacks"));
    // The ellipsis and the multiplication sign are one character each.
    float ellipsis = ui::font_width(regular, "\xE2\x80\xA6");
    float times = ui::font_width(regular, "\xC3\x97");
    EXPECT_GT(ellipsis, 0);
    EXPECT_GT(times, 0);
    EXPECT_LT(times, ui::font_width(regular, "xx"));
    EXPECT_EQ(ui::font_find("NoSuchFamily", false, 16), -1);
    // A bad byte is one replacement character, not a crash.
    size_t i = 0;
    EXPECT_EQ(ui::utf8_next("\xC3", i), 0xFFFDu);
    EXPECT_EQ(i, 1u);
}

TEST_F(LayoutTest, FontsTellWhichCharactersTheyHave)
{
    // Lato covers Latin with its signs, not Japanese or emoji.
    for (uint32_t c : {0x41u, 0xE4u, 0xD7u, 0x2026u})
        EXPECT_TRUE(ui::FontHasGlyph(c)) << std::hex << c;
    for (uint32_t c : {0x65E5u, 0x1F600u, 0x110000u})
        EXPECT_FALSE(ui::FontHasGlyph(c)) << std::hex << c;
}

TEST_F(LayoutTest, LongWordsBreakOnlyWithBreakWord)
{
    const char* body = "<div id=\"a\" class=\"n\">abcdefghijklmnopqrstuvwxyz</div>"
                       "<div id=\"b\" class=\"n bw\">abcdefghijklmnopqrstuvwxyz</div>";
    ASSERT_NE(load(rml_page(body), std::string(base_sheet) + ".n { width: 50px; } .bw { word-break: break-word; }"),
              nullptr);
    const auto& plain = by_id("a")->children[0]->runs;
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_GT(plain[0].width, 50);
    const auto& broken = by_id("b")->children[0]->runs;
    ASSERT_GT(broken.size(), 2u);
    std::string joined;
    for (const ui::TextRun& r : broken) {
        EXPECT_LE(r.width, 50.01f) << r.text;
        joined += r.text;
    }
    EXPECT_EQ(joined, "abcdefghijklmnopqrstuvwxyz");
}

TEST_F(LayoutTest, InlineElementsTakeTheirEdgesAndAFragmentPerLine)
{
    ASSERT_NE(load(rml_page("<p id=\"p\">a <span id=\"s\" class=\"m\">bb cc dd ee ff gg</span> h</p>"),
                   std::string(base_sheet) + "#p { width: 80px; } .m { margin-left: 10px; padding-left: 5px; "
                                             "padding-right: 3px; background-color: #ff0000; }"),
              nullptr);
    ui::Element* s = by_id("s");
    ASSERT_GE(s->fragments.size(), 2u);
    EXPECT_TRUE(s->fragments.front().first);
    EXPECT_FALSE(s->fragments.front().last);
    EXPECT_TRUE(s->fragments.back().last);
    ui::FontId font = ui::font_find("Lato", false, 16);
    float a_space = ui::font_width(font, "a ");
    EXPECT_FLOAT_EQ(s->fragments[0].x, a_space + 10);
    EXPECT_FLOAT_EQ(s->children[0]->runs[0].x, a_space + 15);
    // Later lines start at the line's left edge, without the left edges.
    EXPECT_FLOAT_EQ(s->fragments[1].x, 0);
    EXPECT_FLOAT_EQ(s->children[0]->runs[1].x, 0);
}

TEST_F(LayoutTest, VerticalAlignPlacesAtomsInTheLine)
{
    const char* sheet = ".ib { display: inline-block; width: 10px; } #t { height: 40px; vertical-align: top; }"
                        " #m { height: 10px; vertical-align: middle; } #b { height: 20px; }";
    ASSERT_NE(load(rml_page("<p id=\"p\">x<div id=\"t\" class=\"ib\"/><div id=\"m\" class=\"ib\"/><div id=\"b\" class=\"ib\"/></p>"),
                   std::string(base_sheet) + sheet),
              nullptr);
    ui::FontId font = ui::font_find("Lato", false, 16);
    const ui::FontMetrics& m = ui::font_metrics(font);
    float baseline = by_id("p")->children[0]->runs[0].baseline;
    EXPECT_FLOAT_EQ(by_id("t")->box.y, 0);
    // Without line boxes, an inline-block's bottom edge sits on the baseline.
    EXPECT_FLOAT_EQ(by_id("b")->box.y + 20, baseline);
    EXPECT_NEAR(by_id("m")->box.y + 5, baseline - m.x_height / 2, 0.01);
    EXPECT_GE(by_id("p")->box.height, 40);
}

TEST_F(LayoutTest, WheelScrollsTheContainerUnderThePointer)
{
    ui::Element* s = scroll_box();
    ASSERT_NE(s, nullptr);
    context->ProcessMouseMove(50, 50, 0);
    EXPECT_TRUE(context->ProcessMouseWheel(1, 0));
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 40);
    context->ProcessMouseWheel(100, 0);
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 200);
    context->Render();
    ui::Element& slider = *s->scrollbar->children[1];
    EXPECT_FLOAT_EQ(slider.box.x, 192);
    EXPECT_FLOAT_EQ(slider.box.height, 100.0f * 100 / 300);
    EXPECT_FLOAT_EQ(slider.box.y + slider.box.height, 100);
    // The content under the pointer moved with the scrolling.
    EXPECT_EQ(context->GetHoverElement(), by_id("c"));
    s->SetScrollTop(-5);
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 0);
}

TEST_F(LayoutTest, TheSliderDragsAndTheTrackPages)
{
    // 100 pixels of a 300-pixel content: a slider of a third of the track,
    // whose free run of 66.7 pixels spans the scroll range of 200.
    ui::Element* s = scroll_box();
    ASSERT_NE(s, nullptr);
    ui::Element& slider = *s->scrollbar->children[1];
    context->ProcessMouseMove(196, 10, 0);
    EXPECT_EQ(context->GetHoverElement(), &slider);
    EXPECT_TRUE(context->ProcessMouseButtonDown(0, 0));
    // Held, the slider follows the pointer, also off the bar.
    EXPECT_TRUE(context->ProcessMouseMove(150, 10 + 33, 0));
    EXPECT_NEAR(s->GetScrollTop(), 99, 0.01);
    context->ProcessMouseMove(196, 500, 0);
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 200);
    context->ProcessMouseMove(196, 10 + 33, 0);
    EXPECT_TRUE(context->ProcessMouseButtonUp(0, 0));
    EXPECT_NEAR(s->GetScrollTop(), 99, 0.01);
    context->ProcessMouseMove(196, 90, 0);
    EXPECT_NEAR(s->GetScrollTop(), 99, 0.01);
    // The track pages by the box's height towards the press.
    struct Press {
        int y;     // on the track
        float top; // the scroll position after it
    } presses[] = {{95, 199}, {90, 199}, {5, 99}, {5, 0}, {95, 100}};
    for (const Press& p : presses) {
        context->ProcessMouseMove(196, p.y, 0);
        ASSERT_NE(context->GetHoverElement(), by_id("c"));
        EXPECT_TRUE(context->ProcessMouseButtonDown(0, 0));
        context->ProcessMouseButtonUp(0, 0);
        EXPECT_NEAR(s->GetScrollTop(), p.top, 0.01) << p.y;
    }
}

TEST_F(LayoutTest, AHeldSliderIsLetGoWhenItsBarGoes)
{
    // The box scrolls only while hovered: a pointer that leaves it with
    // the slider held takes the bar away at the next update.
    ASSERT_NE(load(rml_page("<div id=\"s\"><div id=\"c\"/></div>"),
                   std::string(base_sheet) + "#s { width: 200px; height: 100px; } #s:hover { overflow-y: auto; }"
                                             " scrollbarvertical { width: 8px; } sliderbar { min-height: 24px; }"
                                             " #c { height: 300px; }"),
              nullptr);
    ui::Element* s = by_id("s");
    context->ProcessMouseMove(196, 10, 0);
    context->Update();
    ASSERT_NE(s->scrollbar, nullptr);
    ASSERT_EQ(context->GetHoverElement(), s->scrollbar->children[1].get());
    EXPECT_TRUE(context->ProcessMouseButtonDown(0, 0));
    context->ProcessMouseMove(400, 40, 0);
    context->Render();
    ASSERT_EQ(s->scrollbar, nullptr);
    float top = s->GetScrollTop();
    EXPECT_FALSE(context->ProcessMouseMove(400, 80, 0));
    EXPECT_FALSE(context->ProcessMouseButtonUp(0, 0));
    EXPECT_FLOAT_EQ(s->GetScrollTop(), top);
    // Back over the box, its bar returns and the pointer is free.
    context->ProcessMouseMove(100, 50, 0);
    context->Update();
    ASSERT_NE(s->scrollbar, nullptr);
    context->ProcessMouseMove(100, 90, 0);
    EXPECT_FLOAT_EQ(s->GetScrollTop(), top);
}

TEST_F(LayoutTest, TheGlyphAtlasStartsAnewOrGrowsAndNoGlyphIsLeftOut)
{
    // Text only, so that every quad drawn is a glyph: 25 + 36 of them.
    ASSERT_NE(load(rml_page("<p>The quick brown fox jumps over</p><p>ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789</p>"),
                   "body { display: block; width: 100%; height: 100%; font-family: Lato; font-size: 40dp; }"
                   " p { display: block; }"),
              nullptr);
    auto quads = [&] {
        size_t n = 0;
        for (const auto& [handle, g] : render.geometries)
            n += g.vertices.size() / 4;
        return n;
    };
    // A window dragged narrower at display scale 2: every ratio brings new
    // sizes, whose glyphs fill the atlas again and again.
    for (int step = 0; step <= 100; step++) {
        context->SetDensityIndependentPixelRatio(2.0f - 0.01f * static_cast<float>(step));
        context->Update();
        ASSERT_TRUE(context->Render());
        ASSERT_EQ(quads(), 61u) << "ratio " << context->GetDensityIndependentPixelRatio();
    }
    // One frame whose own glyphs do not fit the first atlas.
    context->SetDensityIndependentPixelRatio(6);
    context->Update();
    ASSERT_TRUE(context->Render());
    EXPECT_EQ(quads(), 61u);
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("atlas"), std::string::npos) << line;
}
