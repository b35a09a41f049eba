// Documents built to exhaust the engine: deep nesting, expressions deep
// or long, inner RML that binds itself, scans that could go quadratic,
// huge fonts and lengths. Each must load, lay out and draw with bounded
// depth and element count, leave no length that layout cannot add up,
// and say what it refused in one log line.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/ui/ui_support.h"
#include "ui/rml.h"

namespace {

std::string times(const std::string& s, size_t n)
{
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; i++)
        out += s;
    return out;
}

struct Shape {
    const char* name;  // what it tries
    std::string body;  // the body's content
    std::string rcss;  // more rules
    std::string inner; // the variable "inner", RML for data-rml
    const char* log;   // a fragment of the line it must write; empty: any
};

size_t depth_of(const ui::Element& e)
{
    size_t deepest = 0;
    for (const auto& c : e.children)
        deepest = std::max(deepest, depth_of(*c));
    return deepest + 1;
}

void every_run(const ui::Element& e, const std::function<void(const ui::Element&, const ui::TextRun&)>& f)
{
    for (const ui::TextRun& r : e.runs)
        f(e, r);
    for (const auto& c : e.children)
        every_run(*c, f);
}

} // namespace

class HostileTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ui::DataModelConstructor c = context->CreateDataModel("m");
        c.Bind("a", &a);
        c.Bind("inner", &inner);
        model = c.GetModelHandle();
    }
    ui::DataModelHandle model;
    bool a = true;
    std::string inner;
};

TEST_F(HostileTest, ShapesThatWouldExhaustTheEngineAreBounded)
{
    const std::string deep = times("<div>", 20000) + "x" + times("</div>", 20000);
    const Shape shapes[] = {
        {"nested elements", deep, "", "", "nested too deep"},
        {"unclosed elements", times("<div>", 50000), "", "", "nested too deep"},
        {"end tags without starts", times("<p>", 30000) + times("</b>", 30000), "", "", "further errors"},
        {"nested parentheses", "<p>{{" + times("(", 100000) + "a" + times(")", 100000) + "}}</p>", "", "",
         "nested deeper than"},
        {"nested negations", "<p>{{" + times("!", 100000) + "a}}</p>", "", "", "nested deeper than"},
        {"a flat chain of or", "<p id=\"chain\">{{a" + times(" || a", 60000) + "}}</p>", "", "", ""},
        {"a flat chain of and", "<p data-if=\"a" + times(" && a", 60000) + "\">x</p>", "", "", ""},
        {"inner RML that binds itself", "<div data-rml=\"inner\"></div>", "", times("<div data-rml=\"inner\"></div>", 5),
         "elements: the rest are left out"},
        {"many expression starts", "<p>" + times("{{", 80000) + "<b>x</b>}}</p>", "", "", "'{{' without '}}'"},
        {"many texts with expression starts", times("<p>{{</p>", 40000), "", "", "'{{' without '}}'"},
        {"many ampersands", "<p>" + times("&", 200000) + "</p>", "", "", ""},
        {"a huge font", "<p id=\"huge\">Huge text</p>", "#huge { font-size: 20000px; }", "", "font size"},
        {"huge paddings", "<p id=\"wide\">wide</p>", "#wide { padding-left: 3e38px; padding-right: 3e38px; }", "",
         ""},
        {"an integer beyond 64 bits", "<p id=\"big\">{{99999999999999999999999}}</p>", "", "", ""},
        {"a scroll box far away", "<div id=\"far\"><div id=\"tall\">x</div></div>",
         "#far { position: absolute; top: 1e30dp; left: 1e30dp; height: 10px; overflow-y: auto; }"
         " #tall { height: 1e30dp; }",
         "", ""},
        {"a huge radius", "<div id=\"round\">x</div>",
         "#round { border-radius: 1e30dp; background-color: #ff0000; border: 1e30dp #00ff00; }", "", ""},
    };
    const std::string sheet = "body { display: block; width: 100%; height: 100%; font-family: Lato; font-size: 16px; }"
                              " div, p { display: block; } scrollbarvertical { width: 8px; }"
                              " sliderbar { min-height: 1e30dp; background-color: #ffffff; border-radius: 1e30dp; }\n";
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        log.lines.clear();
        inner = s.inner;
        if (document)
            context->UnloadDocument(document);
        ASSERT_NE(load(rml_page(s.body, "data-model=\"m\""), sheet + s.rcss), nullptr);
        ASSERT_TRUE(context->Render());
        EXPECT_LE(depth_of(*document), ui::RML_MAX_DEPTH + 1);
        EXPECT_LE(document->element_count, 20000u);
        bool logged = !*s.log;
        for (const std::string& line : log.lines)
            logged = logged || line.find(s.log) != std::string::npos;
        EXPECT_TRUE(logged) << (log.lines.empty() ? "no log line" : log.lines[0]);
        EXPECT_LE(log.lines.size(), 25u);
        every_run(*document, [](const ui::Element& e, const ui::TextRun& r) {
            EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.baseline) && std::isfinite(r.width)) << e.text;
        });
        for (const auto& [handle, g] : render.geometries)
            for (const ui::Vertex& v : g.vertices)
                ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << v.x << ", " << v.y;
    }
}

TEST_F(HostileTest, BoundedShapesStillShowWhatTheySay)
{
    std::string body = "<p id=\"chain\">{{a" + times(" || a", 60000) + "}}</p><p id=\"big\">{{99999999999999999999999}}</p>" +
                       times("<div>", 90) + "<span id=\"deepest\">in</span>" + times("</div>", 90);
    ASSERT_NE(load(rml_page(body, "data-model=\"m\""),
                   "body { display: block; font-family: Lato; font-size: 16px; } div, p { display: block; }"),
              nullptr);
    EXPECT_EQ(by_id("chain")->children.at(0)->text, "1");
    EXPECT_EQ(by_id("big")->children.at(0)->text, "1e+23");
    EXPECT_NE(document->GetElementById("deepest"), nullptr);
    a = false;
    model.DirtyVariable("a");
    context->Update();
    EXPECT_EQ(by_id("chain")->children.at(0)->text, "0");
}
