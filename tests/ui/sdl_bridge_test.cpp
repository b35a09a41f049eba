// SDL's events through the engine's bridge: pointer, buttons, wheel and
// keys reach the context, and the bridge says which ones the engine used.
#include <gtest/gtest.h>

#include "tests/ui/ui_support.h"
#include "ui/sdl_bridge.h"

namespace {

SDL_Event motion(float x, float y)
{
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_MOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event button(Uint32 type, Uint8 which, float x, float y)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event wheel(float y, SDL_MouseWheelDirection direction)
{
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_WHEEL;
    e.wheel.y = y;
    e.wheel.direction = direction;
    return e;
}

} // namespace

class SdlBridgeTest : public UiTest {};

TEST_F(SdlBridgeTest, EventsReachTheContext)
{
    int clicks = 0;
    ui::DataModelConstructor c = context->CreateDataModel("m");
    c.BindEventCallback("hit", [&](ui::DataModelHandle, ui::Event&, const ui::VariantList&) { clicks++; });
    const char* sheet = "body { display: block; width: 100%; height: 100%; }\n"
                        "#b { display: block; width: 100px; height: 50px; }\n"
                        "#s { display: block; width: 100px; height: 100px; overflow-y: auto; } #t { display: block; height: 500px; }";
    ASSERT_NE(load(rml_page("<div id=\"b\" data-event-click=\"hit\"/><div id=\"s\"><div id=\"t\"/></div>", "data-model=\"m\""),
                   sheet),
              nullptr);
    EXPECT_TRUE(ui::ProcessSdlEvent(*context, nullptr, motion(20, 20)));
    EXPECT_EQ(context->GetHoverElement(), by_id("b"));
    EXPECT_TRUE(ui::ProcessSdlEvent(*context, nullptr, button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, 20, 20)));
    EXPECT_TRUE(ui::ProcessSdlEvent(*context, nullptr, button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, 20, 20)));
    EXPECT_EQ(clicks, 1);
    // The right button clicks nothing.
    ui::ProcessSdlEvent(*context, nullptr, button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT, 20, 20));
    ui::ProcessSdlEvent(*context, nullptr, button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_RIGHT, 20, 20));
    EXPECT_EQ(clicks, 1);
    // The wheel towards the user scrolls the content up; a flipped wheel
    // the other way.
    ui::Element* s = by_id("s");
    EXPECT_TRUE(ui::ProcessSdlEvent(*context, nullptr, motion(20, 80)));
    EXPECT_TRUE(ui::ProcessSdlEvent(*context, nullptr, wheel(-2, SDL_MOUSEWHEEL_NORMAL)));
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 80);
    ui::ProcessSdlEvent(*context, nullptr, wheel(-1, SDL_MOUSEWHEEL_FLIPPED));
    EXPECT_FLOAT_EQ(s->GetScrollTop(), 40);
    // Keys are not the engine's; leaving the window clears the hover.
    SDL_Event key{};
    key.type = SDL_EVENT_KEY_DOWN;
    key.key.key = SDLK_ESCAPE;
    EXPECT_FALSE(ui::ProcessSdlEvent(*context, nullptr, key));
    SDL_Event leave{};
    leave.type = SDL_EVENT_WINDOW_MOUSE_LEAVE;
    EXPECT_FALSE(ui::ProcessSdlEvent(*context, nullptr, leave));
    EXPECT_EQ(context->GetHoverElement(), nullptr);
    // Over the body alone nothing is used.
    EXPECT_FALSE(ui::ProcessSdlEvent(*context, nullptr, motion(500, 500)));
    SDL_Event other{};
    other.type = SDL_EVENT_QUIT;
    EXPECT_FALSE(ui::ProcessSdlEvent(*context, nullptr, other));
}
