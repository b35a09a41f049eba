#include "ui/sdl_bridge.h"

#include <cmath>

namespace ui {

namespace {

int pixels(float coordinate, float density)
{
    return static_cast<int>(std::floor(coordinate * density));
}

int button_of(Uint8 sdl_button)
{
    switch (sdl_button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return 3;
    }
}

} // namespace

bool ProcessSdlEvent(Context& context, SDL_Window* window, const SDL_Event& event)
{
    float density = window ? SDL_GetWindowPixelDensity(window) : 1.0f;
    if (density <= 0)
        density = 1;
    switch (event.type) {
    case SDL_EVENT_MOUSE_MOTION:
        return context.ProcessMouseMove(pixels(event.motion.x, density), pixels(event.motion.y, density), 0);
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
        context.ProcessMouseMove(pixels(event.button.x, density), pixels(event.button.y, density), 0);
        return context.ProcessMouseButtonDown(button_of(event.button.button), 0);
    case SDL_EVENT_MOUSE_BUTTON_UP:
        context.ProcessMouseMove(pixels(event.button.x, density), pixels(event.button.y, density), 0);
        return context.ProcessMouseButtonUp(button_of(event.button.button), 0);
    case SDL_EVENT_MOUSE_WHEEL: {
        // SDL's y grows away from the user, which scrolls towards the top.
        float delta = -event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            delta = -delta;
        return context.ProcessMouseWheel(delta, 0);
    }
    case SDL_EVENT_WINDOW_MOUSE_LEAVE:
        return context.ProcessMouseLeave();
    case SDL_EVENT_KEY_DOWN:
        return context.ProcessKeyDown(event.key.key == SDLK_ESCAPE ? Key::Escape : Key::Unknown, 0);
    default:
        return false;
    }
}

} // namespace ui
