// The window run's sound: Paula's output ring carried into an SDL audio
// stream on the default playback device, which SDL's own thread drains.
#pragma once
#include <cstdint>

struct Machine;
struct SDL_AudioStream;

// Opens a stream of signed 16-bit stereo at 48,000 Hz on the default
// playback device and starts the device. None when it cannot be opened:
// the run is then silent, without a message.
SDL_AudioStream* sdl_audio_open();
// Pushes the ring frames that arrived since *taken through the stereo mix
// of the stereo setting, advancing *taken. A ring more than a whole ring
// ahead of *taken (overrun, or its count went back after a reset or a
// state load) sends nothing: *taken takes the ring's count. Without a
// stream nothing happens.
void sdl_audio_push(Machine& m, SDL_AudioStream* stream, uint32_t& taken);
