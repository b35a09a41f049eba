// The data model: every kind of binding, updates limited to what reads a
// dirty variable, and expressions that cannot be read.
#include <gtest/gtest.h>

#include "tests/ui/ui_support.h"

namespace {

struct Row {
    std::string label;                // a text member
    int value = 0;                    // a number member
    std::vector<std::string> choices; // a list member
};

// The starting values are chosen to show both outcomes: open and remember are false, page matches
// the class test in page_body, and the second row has an empty choices list. A binding of -1 keeps
// the last condition of the page false until a test sets it to 2.
struct Model {
    std::string title = "Vorthane";
    bool open = false;
    std::string page = "about";
    std::vector<Row> rows = {{"first", 0, {"x", "y"}}, {"second", 1, {}}};
    std::vector<std::string> messages = {"m1"};
    float opacity = 0.5f;
    std::string inner = "<b id=\"in\">Hello {{title}}</b>";
    bool remember = false;
    int binding = -1;
};

// Joins the text below an element in document order and leaves out hidden children. The element
// passed in is not itself tested, so a hidden one still gives its text; tests look at
// style.display for that.
std::string text_of(const ui::Element& e)
{
    std::string out = e.is_text ? e.text : "";
    for (auto& c : e.children)
        if (c->is_text || c->style.display != ui::Display::None)
            out += text_of(*c);
    return out;
}

// The && is written as entities because the page is markup. In the last condition && binds tighter
// than ||, so the element shows when there is more than one row and open is false, or when binding
// is 2.
const char* const page_body =
    "<h1 id=\"h\">Title: {{title}}!</h1>\n"
    "<div id=\"panel\" data-if=\"open\">P</div>\n"
    "<div id=\"cls\" data-class-current=\"page == 'about'\" data-style-opacity=\"opacity\"/>\n"
    "<div id=\"inner\" data-rml=\"inner\"/>\n"
    "<div id=\"list\"><div class=\"row\" data-for=\"r, i : rows\"><span class=\"label\">{{r.label}}:{{i}}</span>"
    "<span data-for=\"c, j : r.choices\">[{{c}}{{j}}]</span></div></div>\n"
    "<div id=\"msgs\"><p data-for=\"m : messages\">{{m}}</p></div>\n"
    "<input id=\"cb\" type=\"checkbox\" data-checked=\"remember\"/>\n"
    "<div id=\"logic\" data-if=\"rows.size > 1 &amp;&amp; !open || binding == 2\">L</div>\n";

} // namespace

class DataTest : public UiTest {
protected:
    // Types are registered before what uses them: the string list before Row, whose choices member
    // needs it, and Row before the list of rows. The ASSERT macros return from this function only,
    // so a failure here marks the test as failed but does not stop its body.
    void bind()
    {
        ui::DataModelConstructor c = context->CreateDataModel("m");
        ASSERT_TRUE(c);
        ASSERT_TRUE(c.RegisterArray<std::vector<std::string>>());
        ui::StructHandle<Row> row = c.RegisterStruct<Row>();
        ASSERT_TRUE(row);
        ASSERT_TRUE(row.RegisterMember("label", &Row::label));
        ASSERT_TRUE(row.RegisterMember("value", &Row::value));
        ASSERT_TRUE(row.RegisterMember("choices", &Row::choices));
        ASSERT_TRUE(c.RegisterArray<std::vector<Row>>());
        ASSERT_TRUE(c.Bind("title", &model.title));
        ASSERT_TRUE(c.Bind("open", &model.open));
        ASSERT_TRUE(c.Bind("page", &model.page));
        ASSERT_TRUE(c.Bind("rows", &model.rows));
        ASSERT_TRUE(c.Bind("messages", &model.messages));
        ASSERT_TRUE(c.Bind("opacity", &model.opacity));
        ASSERT_TRUE(c.Bind("inner", &model.inner));
        ASSERT_TRUE(c.Bind("remember", &model.remember));
        ASSERT_TRUE(c.Bind("binding", &model.binding));
        EXPECT_FALSE(c.Bind("title", &model.title)) << "a name binds once";
        EXPECT_FALSE(context->CreateDataModel("m")) << "a model name is taken once";
        handle = c.GetModelHandle();
    }
    // Collects the row copies as pointers, so that a test can compare two results and tell kept
    // elements from rebuilt ones.
    std::vector<ui::Element*> rows()
    {
        std::vector<ui::Element*> out;
        for (auto& c : by_id("list")->children)
            if (c->IsClassSet("row"))
                out.push_back(c.get());
        return out;
    }

    // The bindings hold the addresses of these members, so a test changes a value here directly
    // and then marks it through handle.
    Model model;
    ui::DataModelHandle handle;
};

TEST_F(DataTest, EveryBindingShowsItsValue)
{
    bind();
    ASSERT_NE(load(rml_page(page_body, "data-model=\"m\"")), nullptr);
    EXPECT_EQ(text_of(*by_id("h")), "Title: Vorthane!");
    EXPECT_EQ(by_id("panel")->style.display, ui::Display::None);
    EXPECT_TRUE(by_id("cls")->IsClassSet("current"));
    EXPECT_FLOAT_EQ(by_id("cls")->style.opacity, 0.5f);
    ASSERT_NE(document->GetElementById("in"), nullptr);
    EXPECT_EQ(text_of(*by_id("inner")), "Hello Vorthane");
    // The outer loop gives "first:0" and "second:1"; the inner one adds "[x0][y1]" to the first
    // row and nothing to the second, whose list is empty. The index j counts from 0 within each
    // row.
    EXPECT_EQ(text_of(*by_id("list")), "first:0[x0][y1]second:1");
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_EQ(text_of(*by_id("msgs")), "m1");
    EXPECT_FALSE(by_id("cb")->IsChecked());
    // Two rows and a closed panel make the left side true: 2 > 1 and not open.
    EXPECT_NE(by_id("logic")->style.display, ui::Display::None);
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
}

TEST_F(DataTest, OnlyWhatReadsADirtyVariableIsUpdated)
{
    bind();
    ASSERT_NE(load(rml_page(page_body, "data-model=\"m\"")), nullptr);
    std::vector<ui::Element*> before = rows();
    // Three values change before anything is marked. The first update must leave the page alone,
    // and marking title must then bring in only the title.
    model.title = "Other";
    model.open = true;
    model.rows[0].label = "changed";
    context->Update();
    EXPECT_EQ(text_of(*by_id("h")), "Title: Vorthane!") << "nothing marked, nothing changes";
    handle.DirtyVariable("title");
    EXPECT_TRUE(handle.IsVariableDirty("title"));
    context->Update();
    // The update clears the mark, so a later change needs a new one.
    EXPECT_FALSE(handle.IsVariableDirty("title"));
    EXPECT_EQ(text_of(*by_id("h")), "Title: Other!");
    // The text inside this element came from another variable, yet it follows title, because
    // bindings in inserted RML are live too.
    EXPECT_EQ(text_of(*by_id("inner")), "Hello Other");
    EXPECT_EQ(by_id("panel")->style.display, ui::Display::None) << "open was not marked";
    EXPECT_EQ(text_of(*by_id("list")), "first:0[x0][y1]second:1") << "rows were not marked";
    EXPECT_EQ(rows(), before);
    // The same number of rows: the copies stay and follow their rows.
    handle.DirtyVariable("rows");
    context->Update();
    // The pointers are equal, so the label was changed inside the existing elements.
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(text_of(*by_id("list")), "changed:0[x0][y1]second:1");
    // Another row count rebuilds the copies.
    model.rows.push_back({"third", 2, {"z"}});
    // Emptying the first row's choices while a third row is added checks the nested loop along
    // with the new count: the first row loses its copies and the third gains "[z0]".
    model.rows[0].choices.clear();
    handle.DirtyVariable("rows");
    handle.DirtyVariable("open");
    context->Update();
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(text_of(*by_id("list")), "changed:0second:1third:2[z0]");
    EXPECT_NE(by_id("panel")->style.display, ui::Display::None);
    // With open now true the left side is false, and binding is still -1, so the element hides.
    // Setting binding to 2 below shows it again through the right side alone.
    EXPECT_EQ(by_id("logic")->style.display, ui::Display::None);
    model.binding = 2;
    handle.DirtyVariable("binding");
    model.opacity = 1;
    handle.DirtyVariable("opacity");
    model.page = "disks";
    handle.DirtyVariable("page");
    model.inner = "<i id=\"in2\">new</i>";
    handle.DirtyVariable("inner");
    model.messages.clear();
    handle.DirtyVariable("messages");
    context->Update();
    EXPECT_NE(by_id("logic")->style.display, ui::Display::None);
    EXPECT_FLOAT_EQ(by_id("cls")->style.opacity, 1);
    EXPECT_FALSE(by_id("cls")->IsClassSet("current"));
    // The element from the earlier inner RML must be gone, not just hidden, once the new text has
    // replaced it.
    EXPECT_EQ(document->GetElementById("in"), nullptr);
    EXPECT_EQ(text_of(*by_id("inner")), "new");
    EXPECT_EQ(text_of(*by_id("msgs")), "");
    handle.DirtyVariable("no_such");
    // The unknown name gives exactly one line, which also shows that none of the earlier updates
    // logged anything.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("no_such"), std::string::npos);
}

TEST_F(DataTest, AnExpressionThatCannotBeReadShowsNothing)
{
    bind();
    struct Case {
        const char* rml;     // one element inside the body, on line 2
        const char* message; // part of the log line
    };
    // The cases cover text, conditions, loops, classes and events. Where only "test.rml:2:" is
    // given, the place of the error is fixed but its wording is left free.
    const Case cases[] = {
        {"<p id=\"e\">a {{nope}} b</p>", "test.rml:2: no variable 'nope'"},
        {"<p id=\"e\" data-if=\"open &amp;&amp;\">x</p>", "test.rml:2: expression ends early"},
        {"<p id=\"e\" data-if=\"title ==\">x</p>", "test.rml:2:"},
        {"<p id=\"e\">{{rows.nope}}</p>", "test.rml:2: no member 'nope'"},
        {"<p id=\"e\"><span data-for=\"x : title\">x</span></p>", "test.rml:2: 'title' is no list"},
        {"<p id=\"e\" data-class-a=\"'unclosed\">x</p>", "test.rml:2: text without its closing quote"},
        {"<p id=\"e\" data-event-click=\"choose(\">x</p>", "test.rml:2:"},
        {"<p id=\"e\">{{title</p>", "test.rml:2: '{{' without '}}'"},
        {"<p id=\"e\" data-if=\"open)\">x</p>", "test.rml:2: unexpected ')'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rml);
        log.lines.clear();
        // No document is loaded before the first case; after that each one is unloaded before the
        // next, so that the ids are looked up in the new page.
        if (document)
            context->UnloadDocument(document);
        std::string rml = std::string("<rml><body data-model=\"m\">\n") + c.rml + "<p id=\"ok\">{{title}}</p></body></rml>";
        ASSERT_NE(load(rml), nullptr);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.message), std::string::npos) << log.lines[0];
        ui::Element* e = by_id("e");
        // A failed condition may hide the element, and a failed text or loop leaves it empty; both
        // count as showing nothing. For "a {{nope}} b" the plain parts must vanish as well.
        EXPECT_TRUE(e->style.display == ui::Display::None || text_of(*e).empty()) << text_of(*e);
        // The paragraph after the broken element still shows its value, so one bad expression does
        // not stop the other bindings.
        EXPECT_EQ(text_of(*by_id("ok")), "Vorthane");
    }
    // Inner RML that binds itself again stops after a few levels.
    log.lines.clear();
    context->UnloadDocument(document);
    // Each insertion brings in another element bound to the same variable, so only a depth limit
    // ends it. It must be logged once, not once per level.
    model.inner = "<div data-rml=\"inner\">x</div>";
    ASSERT_NE(load("<rml><body data-model=\"m\"><div id=\"e\" data-rml=\"inner\"/><p id=\"ok\">{{title}}</p></body></rml>"),
              nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("data-rml nested too deep"), std::string::npos) << log.lines[0];
    EXPECT_EQ(text_of(*by_id("ok")), "Vorthane");
    // No model of that name: a line, and the document still loads.
    log.lines.clear();
    context->UnloadDocument(document);
    ASSERT_NE(load("<rml><body data-model=\"other\"><p id=\"ok\">plain</p></body></rml>"), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("no data model 'other'"), std::string::npos);
}
