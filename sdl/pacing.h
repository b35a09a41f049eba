// The window loop's pacing: one pass per emulated PAL frame by the host's
// clock, catching up on short delays and dropping long ones.
#pragma once
#include <cstdint>

// One PAL frame of 313 lines of 454 CPU cycles at 7,093,790 Hz.
constexpr uint64_t PACE_FRAME_NS = 20031887;
// Ten frames, rounded up: a loop this far behind gives up catching up.
constexpr uint64_t PACE_GIVE_UP_NS = 200318871;

// After a pass whose deadline has been moved on by a frame: the time to
// sleep until the deadline, or 0 when the pass is late. A pass that is
// PACE_GIVE_UP_NS or more late moves the deadline to now, so the lost time
// is dropped rather than run as a burst of frames.
uint64_t sdl_pace(uint64_t now, uint64_t& deadline);
