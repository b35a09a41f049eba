// The stereo mix of Paula's output frames: "original" keeps the hard
// left/right split, "modern" adds a crossfeed so that each ear also hears
// the other side, softer and slightly later.
#pragma once
#include <cstdint>

struct AudioFrame;

constexpr int STEREO_MAX = 4096; // frames one call takes at most

// The n consecutive frames (n <= STEREO_MAX) through the chosen mix, as
// interleaved signed 16-bit left and right samples: frames itself when
// modern is 0, else the mix's own buffer, valid until the next call. The
// crossfeed's filters run on from call to call and start again from
// silence after the original mix has been used.
const int16_t* sdl_stereo_mix(const AudioFrame* frames, int n, int modern);
