// The menu's frame: the timed elements (banner, notes, disk light) brought
// up to date and the context drawn over the game's picture; and the
// texts that the host hands over between frames.
#include <cmath>

#include "core/machine/amiga.h"
#include "sdl/menu.h"
#include "sdl/menu_state.h"
#include "sdl/escape.h"
#include "sdl/report.h"

constexpr uint64_t BANNER_MS = 10000;  // the banner shows while less time has passed
constexpr uint64_t NOTE_FADE_IN = 150; // ms
constexpr uint64_t NOTE_FULL = 3000;   // ms of full opacity, counted from the note's start
constexpr uint64_t NOTE_END = 3500;    // ms: gone
constexpr size_t NOTES_KEPT = 4;
constexpr size_t MESSAGES_KEPT = 6;
constexpr uint64_t LIGHT_MS = 500; // the light stays on this long after the last access

float menu_note_opacity(uint64_t age)
{
    if (age < NOTE_FADE_IN)
        return static_cast<float>(age) / NOTE_FADE_IN;
    if (age <= NOTE_FULL)
        return 1;
    return static_cast<float>(NOTE_END - age) / (NOTE_END - NOTE_FULL);
}

static void frame_notes(MenuState& s)
{
    if (s.notes.empty())
        return;
    uint64_t now = SDL_GetTicks();
    bool changed = false;
    for (size_t i = s.notes.size(); i-- > 0;) {
        uint64_t age = now - s.notes[i].created;
        if (age >= NOTE_END) {
            s.notes.erase(s.notes.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
            continue;
        }
        float opacity = menu_note_opacity(age);
        if (opacity != s.notes[i].opacity) {
            s.notes[i].opacity = opacity;
            changed = true;
        }
    }
    if (changed)
        s.model.DirtyVariable("notes");
}

static void frame_light(MenuState& s)
{
    uint32_t count = s.machine->disk_activity;
    uint64_t now = SDL_GetTicks();
    if (s.disk_light) {
        if (now - s.light_time >= LIGHT_MS && count == s.light_count) {
            s.disk_light = false;
            s.model.DirtyVariable("disk_light");
        } else if (count != s.light_count) {
            s.light_count = count;
            s.light_time = now;
        }
    } else if (count != s.light_count) {
        s.light_time = now;
        s.light_count = count;
        s.disk_light = true;
        s.model.DirtyVariable("disk_light");
    }
}

// The size of 1dp in pixels: the display's scale, or less when the panel
// would not fit the window's width.
static float frame_dp_ratio(MenuState& s, int width)
{
    float ratio = SDL_GetWindowDisplayScale(s.window);
    const ui::Property* p = s.panel->GetProperty("width");
    if (p && width > 0 && p->unit == ui::Unit::Dp) {
        float panel = p->number;
        if (panel > 0 && ratio > width / panel)
            ratio = width / panel;
    }
    return ratio;
}

void sdl_menu_render(SDL_Window* window)
{
    MenuState& s = *menu;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    if (s.banner_on && SDL_GetTicks() - s.banner_time >= BANNER_MS) {
        s.banner_on = false;
        s.model.DirtyVariable("banner_on");
    }
    frame_notes(s);
    frame_light(s);
    s.context->SetDensityIndependentPixelRatio(frame_dp_ratio(s, w));
    s.context->SetDimensions({w, h});
    s.render->SetViewport(w, h, 0, 0);
    s.context->Update();
    s.render->BeginFrame();
    s.context->Render();
    s.render->EndFrame();
}

std::string menu_shown(const char* text)
{
    // The fonts have no fallback: a character that they lack would draw
    // as an empty box, which hides what a name says and makes names alike.
    return sdl_escaped(text, true, menu ? ui::FontHasGlyph : nullptr);
}

void sdl_menu_banner(const char* text)
{
    menu->banner = menu_shown(text);
    menu->banner_on = true;
    menu->banner_time = SDL_GetTicks();
    menu->model.DirtyVariable("banner");
    menu->model.DirtyVariable("banner_on");
}

void sdl_menu_notify(const char* text, int is_error)
{
    menu->notes.push_back({menu_shown(text), is_error != 0, 0, SDL_GetTicks()});
    if (menu->notes.size() > NOTES_KEPT)
        menu->notes.erase(menu->notes.begin());
    menu->model.DirtyVariable("notes");
}

void sdl_menu_message(const char* text)
{
    menu->messages.push_back(menu_shown(text));
    if (menu->messages.size() > MESSAGES_KEPT)
        menu->messages.erase(menu->messages.begin());
    menu->model.DirtyVariable("messages");
}

int sdl_menu_welcome_hover()
{
    if (!menu || !menu->welcome_on || menu->open || !menu->welcome_element)
        return 0;
    for (ui::Element* e = menu->context->GetHoverElement(); e; e = e->GetParentNode())
        if (e == menu->welcome_element)
            return 1;
    return 0;
}
