// The engine's meeting with SDL: input events into a context.
#pragma once
#include <SDL3/SDL.h>

#include "ui/context.h"

namespace ui {

// Hands one SDL event to the context: pointer motion, buttons, the wheel,
// the pointer leaving the window and keys. Gives whether the engine used
// it (the pointer is over an element of a document); other events are
// not used. Window coordinates become pixels by the window's density.
bool ProcessSdlEvent(Context& context, SDL_Window* window, const SDL_Event& event);

} // namespace ui
