// Rectangles of the machine's frame buffer in frame units: lowres columns
// (column c is lowres position 120 + c, two pixels wide) and lines (line l
// is beam line 25 + l, two rows high).
#pragma once
#include <cstdint>

constexpr int FRAME_COLUMNS = 335; // frame units across the frame buffer
constexpr int FRAME_LINES = 288;   // frame units down the frame buffer

struct FrameRect {
    int32_t x; // first column
    int32_t y; // first line
    int32_t w; // columns
    int32_t h; // lines
};

// The rectangle is not empty and lies wholly inside the frame buffer.
inline bool frame_rect_inside(const FrameRect& r)
{
    return r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= FRAME_COLUMNS &&
           r.y + r.h <= FRAME_LINES;
}
