// The RML reader and selector matching: documents become the elements
// they describe, faults are log lines naming file and line and drop only
// the faulty element, and selectors pick the elements they should.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/ui/ui_support.h"
#include "ui/cascade.h"
#include "ui/rcss.h"
#include "ui/rml.h"

namespace {

// Builds a compact picture of the tree below e: each child gives its id, or its tag when it has no
// id, followed by its own children in parentheses. Text nodes are left out and e itself is not
// named. A div with id a that holds a p without an id reads "a(p())".
std::string ids_of(ui::Element& e)
{
    std::string out;
    for (auto& c : e.children) {
        if (c->is_text)
            continue;
        out += (c->id.empty() ? c->tag : c->id) + "(" + ids_of(*c) + ")";
    }
    return out;
}

// Joins the text of e and everything under it depth first, so the pieces come out in document
// order.
std::string all_text(ui::Element& e)
{
    std::string out = e.is_text ? e.text : "";
    for (auto& c : e.children)
        out += all_text(*c);
    return out;
}

} // namespace

class ParseTest : public UiTest {};

TEST_F(ParseTest, DocumentHeadBodyTextAndEntities)
{
    // Both sheets set the same property through the same selector, so specificity is equal and
    // only the order of the links can decide.
    files.files["a.rcss"] = "#x { width: 1px; }";
    files.files["b.rcss"] = "#x { width: 2px; }";
    const char* rml = "<rml>\r\n<head><title>Menu</title>\r\n"
                      "<link type=\"text/rcss\" href=\"a.rcss\"/><link type='text/rcss' href='b.rcss'/></head>\r\n"
                      "<!-- a comment <div id=\"no\"/> -->\r\n"
                      "<body id=\"b\" class=\"c\"><div id=\"x\" title=\"a &amp; b\">Open Disk&#x2026; 3 &times; "
                      "&lt;&gt;&quot;</div><img src=\"floppy.png\"/><input type=\"checkbox\"><p>after</p></body></rml>";
    ui::ElementDocument* doc = context->LoadDocumentFromMemory(rml, "m.rml");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Menu");
    EXPECT_EQ(doc->GetId(), "b");
    EXPECT_TRUE(doc->IsClassSet("c"));
    // img and input have no id and show up by tag. The input has no end tag in the source, yet p
    // is its sibling and not its child.
    EXPECT_EQ(ids_of(*doc), "x()img()input()p()");
    ui::Element* x = doc->GetElementById("x");
    EXPECT_EQ(*x->GetAttribute("title"), "a & b");
    // &times; is no entity of the reader: it stays as written.
    EXPECT_EQ(all_text(*x), "Open Disk\xE2\x80\xA6 3 &times; <>\"");
    // The sheets apply in link order: the second wins.
    ASSERT_NE(x->GetProperty("width"), nullptr);
    EXPECT_EQ(x->GetProperty("width")->number, 2);
    // Neither the unknown entity nor the input without an end tag counts as a fault.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ParseTest, FaultsDropOnlyTheFaultyElementAndNameFileAndLine)
{
    struct Case {
        const char* body;     // between <body> and </body>, line 1 is the body's line
        // Written as ids_of gives it; also empty when no document comes back.
        const char* elements; // what is left
        const char* message;  // part of the one log line; empty for none
    };
    const Case cases[] = {
        {"<div id=\"a\"><span id=\"s\">x</div><p id=\"p\"/>", "a()p()", "t.rml:1: element not closed: span"},
        {"<div id=\"a\">\n<div id=\"bad\" class=\"x>y</div>\n<p id=\"p\"/></div>", "a()", "t.rml:2: syntax error"},
        {"<div id=\"a\"/>\n\n</span><p id=\"p\"/>", "a()p()", "t.rml:3: end tag without a start: span"},
        {"<div id=\"a\"><div id=\"open\">", "", "t.rml:1: element not closed"},
        // The body itself is never closed: no document.
        {"<div id=\"a\"/><!-- never ends", "", "t.rml:1: comment without an end"},
        {"<p id=\"a\">x</p>", "a()", ""},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        std::string rml = std::string("<rml><body>") + c.body + "</body></rml>";
        ui::ElementDocument* doc = context->LoadDocumentFromMemory(rml, "t.rml");
        // A null document reads as an empty string, so the cases that yield no document go through
        // the same comparison.
        EXPECT_EQ(doc ? ids_of(*doc) : "", c.elements) << c.body;
        // Only the first log line is compared; a case with an empty message must log nothing at
        // all.
        if (*c.message) {
            ASSERT_FALSE(log.lines.empty()) << c.body;
            EXPECT_NE(log.lines[0].find(c.message), std::string::npos) << log.lines[0];
        } else {
            EXPECT_TRUE(log.lines.empty()) << c.body;
        }
        if (doc)
            context->UnloadDocument(doc);
    }
}

TEST_F(ParseTest, ADocumentWithoutABodyIsNone)
{
    EXPECT_EQ(context->LoadDocumentFromMemory("<rml><head/></rml>", "n.rml"), nullptr);
    // Counted before missing.rml is loaded, so whatever that load logs does not matter here.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("n.rml"), std::string::npos);
    EXPECT_EQ(context->LoadDocument("missing.rml"), nullptr);
}

TEST_F(ParseTest, SelectorsMatchTheirElements)
{
    const char* body = "<div id=\"top\" class=\"a\"><p id=\"p1\" class=\"hint b\">x</p>"
                       "<span id=\"s1\" class=\"label\"><span id=\"s2\" class=\"b\"/></span></div>"
                       "<div id=\"panel\"><div id=\"nav\"><button id=\"b1\" class=\"current\"/><button id=\"b2\"/></div>"
                       "<input id=\"c1\" type=\"checkbox\" checked=\"\"/><input id=\"c2\" type=\"checkbox\"/></div>";
    ASSERT_NE(load(rml_page(body)), nullptr);
    struct Case {
        const char* selector;
        const char* matched; // ids in document order
    };
    const Case cases[] = {
        {"p", "p1"},
        {"span", "s1 s2"},
        {".b", "p1 s2"},
        {"p.hint.b", "p1"},
        {"p.hint.c", ""},
        {"#nav button", "b1 b2"},
        {"#panel button.current", "b1"},
        {"div span span", "s2"},
        {"#top .b", "p1 s2"},
        {".label .b", "s2"},
        {"#nav .label", ""},
        {"*", "top p1 s1 s2 panel nav b1 b2 c1 c2"},
        {"input:checked", "c1"},
        {"button:hover", ""},
        {"body div", "top panel nav"},
    };
    std::vector<ui::Element*> all;
    // A lambda with a deduced type cannot name itself, so it receives itself as self. Pushing a
    // parent before descending gives document order, which the matched lists rely on. The walk
    // starts below the document element, so "*" does not list the body.
    auto walk = [&](auto& self, ui::Element& e) -> void {
        for (auto& c : e.children)
            if (!c->is_text) {
                all.push_back(c.get());
                self(self, *c);
            }
    };
    walk(walk, *document);
    for (const Case& c : cases) {
        // Fresh for each case, so rules[0] is the rule of this selector.
        std::vector<std::unique_ptr<ui::Rule>> rules;
        int order = 0;
        // The declaration is only filler to make a complete rule; the test looks at the selector
        // alone.
        ui::rcss_parse(std::string(c.selector) + " { display: block; }", "sel", order, rules);
        ASSERT_EQ(rules.size(), 1u) << c.selector;
        std::string got;
        for (ui::Element* e : all)
            if (ui::cascade_matches(*rules[0], *e))
                got += (got.empty() ? "" : " ") + e->id;
        EXPECT_EQ(got, c.matched) << c.selector;
    }
}

TEST_F(ParseTest, BadSelectorsAndDeclarationsAreSkippedWithALine)
{
    std::vector<std::unique_ptr<ui::Rule>> rules;
    int order = 0;
    ui::rcss_parse("/* sheet */\na > b { width: 1px; }\n#x, .y { width: 2dp; colour: red; height: 3 px; }\n"
                   "p { margin: 1px 2px 3px 4px 5px; padding: 4dp 8dp }\n",
                   "s.rcss", order, rules);
    // The rule with 'a > b' is dropped whole, and the list "#x, .y" becomes one rule per selector,
    // so the three are #x, .y and p.
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0]->declarations.size(), 1u); // width only
    // Counting starts at 0 with #x, so the dropped rule used up no number.
    EXPECT_EQ(rules[1]->order, 1);
    // Two padding values expand to four sides, though no semicolon ends the declaration. The
    // margin with five values adds nothing.
    EXPECT_EQ(rules[2]->declarations.size(), 4u); // the padding sides
    // One line each for the selector, colour, height and margin: a declaration shared by two
    // selectors is reported once.
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_NE(log.lines[0].find("s.rcss:2: bad selector 'a > b'"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[1].find("s.rcss:3: ignored declaration 'colour: red'"), std::string::npos) << log.lines[1];
    EXPECT_NE(log.lines[2].find("s.rcss:3: ignored declaration 'height: 3 px'"), std::string::npos) << log.lines[2];
    EXPECT_NE(log.lines[3].find("s.rcss:4:"), std::string::npos) << log.lines[3];
}
