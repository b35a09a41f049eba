// Input: clicks reach the callbacks with the arguments the document
// writes, boxes without pointer events let clicks through, checkboxes
// write their variable back, the engine says which events it used, and an
// absolute box lies above the static boxes beside it.
#include <gtest/gtest.h>

#include "tests/ui/ui_support.h"

namespace {

struct Choice {
    int role = 0; // a member passed as an argument
};

struct Call {
    std::string name;    // the callback
    ui::VariantList args; // what it was given
    std::string target;  // id of the clicked element
};

const char* const sheet = "body { display: block; width: 100%; height: 100%; font-family: Lato; font-size: 16px; }\n"
                          "div { display: block; } button { display: inline-block; width: 100px; height: 30px; }\n"
                          "#overlay { position: absolute; top: 0; left: 0; width: 800px; height: 300px;"
                          " pointer-events: none; }\n"
                          "#catcher { position: absolute; top: 0; left: 700px; width: 100px; height: 50px; }\n"
                          "input { display: inline-block; width: 14px; height: 14px; }\n";

} // namespace

class EventsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ui::DataModelConstructor c = context->CreateDataModel("menu");
        ui::StructHandle<Choice> s = c.RegisterStruct<Choice>();
        s.RegisterMember("role", &Choice::role);
        c.RegisterArray<std::vector<Choice>>();
        c.Bind("choices", &choices);
        c.Bind("remember", &remember);
        c.Bind("page", &page);
        for (const char* name : {"choose", "close", "insert"})
            c.BindEventCallback(name, [this, name](ui::DataModelHandle, ui::Event& e, const ui::VariantList& args) {
                calls.push_back({name, args, e.GetTargetElement() ? e.GetTargetElement()->GetId() : ""});
            });
        c.BindEventCallback("unload", [this](ui::DataModelHandle, ui::Event&, const ui::VariantList&) {
            context->UnloadDocument(document);
            calls.push_back({"unload", {}, ""});
        });
        // A callback that changes a list and asks for an update at once.
        c.BindEventCallback("refresh", [this](ui::DataModelHandle h, ui::Event&, const ui::VariantList&) {
            choices.clear();
            h.DirtyVariable("choices");
            context->Update();
            calls.push_back({"refresh", {}, ""});
        });
        handle = c.GetModelHandle();
        const char* body =
            "<div id=\"row\"><button id=\"b0\" data-for=\"c, i : choices\" data-event-click=\"insert(i, c.role)\">"
            "<span id=\"cap\">{{c.role}}</span></button></div>"
            "<div><button id=\"choose\" data-event-click=\"choose('hack', 1, -2.5)\">x</button>"
            "<button id=\"close\" data-event-click=\"close\">c</button>"
            "<button id=\"page\" data-event-click=\"choose(page)\">p</button></div>"
            "<div id=\"refreshers\"><div data-for=\"c : choices\"><button data-event-click=\"refresh\">r</button></div></div>"
            "<div data-event-click=\"close\"><button id=\"unload\" data-event-click=\"unload\">u</button></div>"
            "<div id=\"foot\"><label id=\"label\"><input id=\"cb\" type=\"checkbox\" data-checked=\"remember\"/>Remember</label></div>"
            "<div id=\"overlay\"><div id=\"note\">note</div></div><div id=\"catcher\"/>";
        ASSERT_NE(load(rml_page(body, "data-model=\"menu\""), sheet), nullptr);
    }
    void click(ui::Element* e, float dx = 5, float dy = 5)
    {
        int x = static_cast<int>(e->box.x + dx), y = static_cast<int>(e->box.y + dy);
        context->ProcessMouseMove(x, y, 0);
        context->ProcessMouseButtonDown(0, 0);
        context->ProcessMouseButtonUp(0, 0);
        context->Update();
    }

    std::vector<Choice> choices = {{3}, {-1}};
    bool remember = false;
    std::string page = "disks";
    std::vector<Call> calls;
    ui::DataModelHandle handle;
};

TEST_F(EventsTest, ClicksCallTheirCallbacksWithTheDocumentsArguments)
{
    std::vector<ui::Element*> buttons;
    for (auto& c : by_id("row")->children)
        if (c->tag == "button")
            buttons.push_back(c.get());
    ASSERT_EQ(buttons.size(), 2u);
    // A click on the span inside the second button reaches the button.
    click(buttons[1]->children[0].get(), 1, 1);
    click(by_id("choose"));
    click(by_id("close"));
    click(by_id("page"));
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].name, "insert");
    ASSERT_EQ(calls[0].args.size(), 2u);
    EXPECT_EQ(calls[0].args[0].Get<int>(), 1);
    EXPECT_EQ(calls[0].args[1].Get<int>(), -1);
    EXPECT_EQ(calls[0].target, "cap");
    EXPECT_EQ(calls[1].name, "choose");
    ASSERT_EQ(calls[1].args.size(), 3u);
    EXPECT_EQ(calls[1].args[0].Get<std::string>(), "hack");
    EXPECT_EQ(calls[1].args[1].Get<int>(), 1);
    EXPECT_FLOAT_EQ(calls[1].args[2].Get<float>(), -2.5f);
    EXPECT_EQ(calls[2].name, "close");
    EXPECT_TRUE(calls[2].args.empty());
    ASSERT_EQ(calls[3].args.size(), 1u);
    EXPECT_EQ(calls[3].args[0].Get<std::string>(), "disks");
    // A press on one button and a release on another is no click.
    context->ProcessMouseMove(static_cast<int>(by_id("choose")->box.x) + 5, static_cast<int>(by_id("choose")->box.y) + 5, 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseMove(static_cast<int>(by_id("close")->box.x) + 5, static_cast<int>(by_id("close")->box.y) + 5, 0);
    context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(calls.size(), 4u);
}

TEST_F(EventsTest, ACallbackThatRebuildsTheClickedRowsIsSafe)
{
    // The clicked button and the row around it, which the click walks
    // through after the button, are rebuilt away by the update that the
    // callback asks for: it waits for the click's end, and the one after
    // it (in click) removes them.
    ui::Element* button = by_id("refreshers")->children.at(1)->children.at(0).get();
    ASSERT_EQ(button->tag, "button");
    click(button);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "refresh");
    EXPECT_EQ(by_id("refreshers")->children.size(), 1u);
    // A document unloaded by a handler goes once the click is handed out.
    calls.clear();
    ui::Element* unload = by_id("unload");
    context->ProcessMouseMove(static_cast<int>(unload->box.x) + 5, static_cast<int>(unload->box.y) + 5, 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].name, "close");
    EXPECT_EQ(context->GetHoverElement(), nullptr);
    document = nullptr;
    EXPECT_TRUE(context->Update());
}

TEST_F(EventsTest, BoxesWithoutPointerEventsLetClicksThrough)
{
    // The overlay and its note lie over the first row's buttons.
    ui::Element* note = by_id("note");
    ASSERT_LT(note->box.y, by_id("row")->box.y + 10);
    std::vector<ui::Element*> buttons;
    for (auto& c : by_id("row")->children)
        if (c->tag == "button")
            buttons.push_back(c.get());
    click(buttons[0]);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "insert");
    EXPECT_EQ(calls[0].args[0].Get<int>(), 0);
    EXPECT_EQ(calls[0].args[1].Get<int>(), 3);
    // Over a box that takes the pointer the engine uses the event; over
    // the body alone it does not.
    ui::Element* catcher = by_id("catcher");
    EXPECT_TRUE(context->ProcessMouseMove(static_cast<int>(catcher->box.x) + 5, 5, 0));
    EXPECT_EQ(context->GetHoverElement(), catcher);
    EXPECT_FALSE(context->ProcessMouseMove(400, 590, 0));
    EXPECT_EQ(context->GetHoverElement(), document);
    EXPECT_FALSE(context->ProcessMouseButtonDown(0, 0));
    EXPECT_FALSE(context->ProcessKeyDown(ui::Key::Escape, 0));
}

TEST_F(EventsTest, CheckboxesWriteTheirVariableBack)
{
    ui::Element* cb = by_id("cb");
    click(cb, 2, 2);
    EXPECT_TRUE(remember);
    EXPECT_TRUE(cb->IsChecked());
    // A click on the label's text ticks its box too.
    ui::Element* label = by_id("label");
    ASSERT_FALSE(label->fragments.empty());
    const ui::InlineFragment& f = label->fragments.back();
    context->ProcessMouseMove(static_cast<int>(f.x + f.width - 5), static_cast<int>(f.y + f.height / 2), 0);
    context->ProcessMouseButtonDown(0, 0);
    context->ProcessMouseButtonUp(0, 0);
    context->Update();
    EXPECT_FALSE(remember);
    EXPECT_FALSE(cb->IsChecked());
    // The program sets it and marks it: the box follows.
    remember = true;
    handle.DirtyVariable("remember");
    context->Update();
    EXPECT_TRUE(cb->IsChecked());
}

using StackingTest = UiTest;

TEST_F(StackingTest, AnAbsoluteBoxLiesAboveLaterStaticSiblings)
{
    // #front comes first in the document, #cover after it in the flow over
    // the same place: #front is drawn later and takes the pointer.
    const char* rcss = "body { display: block; width: 100%; height: 100%; }\n"
                       "div { display: block; }\n"
                       "#box { position: absolute; top: 0; left: 0; width: 200px; height: 100px; }\n"
                       "#front { position: absolute; top: 10px; left: 10px; width: 50px; height: 30px;"
                       " background-color: #0000ff; }\n"
                       "#cover { height: 100px; background-color: #ff0000; }\n";
    ASSERT_NE(load(rml_page("<div id=\"box\"><div id=\"front\"/><div id=\"cover\"/></div>"), rcss), nullptr);
    EXPECT_TRUE(context->ProcessMouseMove(20, 20, 0));
    EXPECT_EQ(context->GetHoverElement(), by_id("front"));
    EXPECT_TRUE(context->ProcessMouseMove(100, 20, 0));
    EXPECT_EQ(context->GetHoverElement(), by_id("cover"));

    context->Render();
    int red = -1, blue = -1, at = 0;
    for (const auto& [handle, g] : render.geometries)
        for (const ui::Vertex& v : g.vertices) {
            if (v.colour[0] == 255 && v.colour[2] == 0 && red < 0)
                red = at;
            if (v.colour[2] == 255 && v.colour[0] == 0 && blue < 0)
                blue = at;
            at++;
        }
    ASSERT_GE(red, 0);
    ASSERT_GE(blue, 0);
    EXPECT_GT(blue, red);
}
