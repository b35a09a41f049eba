// The host mouse as Amiga mouse motion: relative motion in game pixels, or
// the game's own pointer steered towards the host pointer.
#pragma once
#include <cstdint>

#include "sdl/video.h"

// The window loop's mouse.
struct MouseState {
    float x, y;        // the host pointer in window coordinates
    int32_t in_window; // the host pointer is over the window
    float ax, ay;      // motion in game pixels not yet sent
    int32_t left;      // the left button as the Amiga sees it
    int32_t right;     // the right button as the Amiga sees it
};

// Motion the Amiga is given in one frame.
struct MouseMove {
    int32_t dx, dy; // counts, -127..127 except at the view's edges
};

// Adds host motion of xrel, yrel window coordinates to the accumulators,
// in game pixels of the placement in a window of window_w x window_h
// coordinates.
void mouse_motion_add(MouseState& mouse, float xrel, float yrel, const VideoPlacement& place,
                      int window_w, int window_h);
// Relative motion: the whole game pixels gathered, at most 127 a frame;
// the rest carries over.
MouseMove mouse_relative(MouseState& mouse);
// Absolute steering: the motion that takes the game's pointer at frame
// units px, py towards the host pointer's place in the view. At an edge
// of the view the pointer is pushed on by one against the game's own
// limit. Clears the accumulators.
MouseMove mouse_absolute(MouseState& mouse, const VideoPlacement& place, int window_w,
                         int window_h, int px, int py);
