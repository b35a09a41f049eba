// The mouse hand-over's two ways.
#include "sdl/mouse.h"

#include <cmath>

static int32_t limit(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : value > high ? high : value;
}

// Held inside low..high before it becomes a whole number, since a float
// beyond the range of an int32_t has no conversion.
static int32_t whole_within(float value, int32_t low, int32_t high)
{
    if (!(value > (float)low))
        return low;
    if (value > (float)high)
        return high;
    return (int32_t)value;
}

void mouse_motion_add(MouseState& mouse, float xrel, float yrel, const VideoPlacement& place,
                      int window_w, int window_h)
{
    mouse.ax += xrel * ((float)place.window_w / (float)window_w) *
                ((float)place.source.w / (float)place.w);
    mouse.ay += yrel * ((float)place.window_h / (float)window_h) *
                ((float)place.source.h / (float)place.h);
}

MouseMove mouse_relative(MouseState& mouse)
{
    MouseMove move = {whole_within(mouse.ax, -127, 127), whole_within(mouse.ay, -127, 127)};
    mouse.ax -= (float)move.dx;
    mouse.ay -= (float)move.dy;
    return move;
}

// One axis of the steering: the target t (already held inside the view)
// against the pointer at p.
static int32_t steer(int32_t t, int32_t p, int32_t first, int32_t last)
{
    int32_t d = t - p;
    if (t == first && d >= 0)
        return -1;
    if (t == last && d <= 0)
        return 1;
    return limit(d, -127, 127);
}

MouseMove mouse_absolute(MouseState& mouse, const VideoPlacement& place, int window_w,
                         int window_h, int px, int py)
{
    const FrameRect& s = place.source;
    float fx = (float)place.window_w * mouse.x / (float)window_w - (float)place.x;
    float fy = (float)place.window_h * mouse.y / (float)window_h - (float)place.y;
    int32_t tx = whole_within(std::floor(fx * (float)s.w / (float)place.w) + (float)s.x, s.x,
                              s.x + s.w - 1);
    int32_t ty = whole_within(std::floor(fy * (float)s.h / (float)place.h) + (float)s.y, s.y,
                              s.y + s.h - 1);
    mouse.ax = 0;
    mouse.ay = 0;
    return {steer(tx, px, s.x, s.x + s.w - 1), steer(ty, py, s.y, s.y + s.h - 1)};
}
