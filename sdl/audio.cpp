// The audio stream and its feed after every emulated frame.
#include "sdl/audio.h"

#include <SDL3/SDL_audio.h>

#include "core/machine/amiga.h"
#include "sdl/settings.h"
#include "sdl/stereo.h"

constexpr uint32_t RING_FRAMES = 4096; // AudioFrames in Paula's output ring

SDL_AudioStream* sdl_audio_open()
{
    const SDL_AudioSpec format = {SDL_AUDIO_S16LE, 2, 48000};
    SDL_AudioStream* stream =
        SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &format, nullptr, nullptr);
    if (stream)
        SDL_ResumeAudioStreamDevice(stream);
    return stream;
}

void sdl_audio_push(Machine& m, SDL_AudioStream* stream, uint32_t& taken)
{
    if (!stream)
        return;
    uint32_t count = m.paula.audio_count;
    if (count - taken > RING_FRAMES) {
        taken = count;
        return;
    }
    int modern = sdl_setting(SETTING_STEREO) == 1;
    while (taken != count) {
        uint32_t start = taken & (RING_FRAMES - 1);
        uint32_t n = count - taken < RING_FRAMES - start ? count - taken : RING_FRAMES - start;
        const int16_t* samples = sdl_stereo_mix(&m.paula.audio[start], (int)n, modern);
        taken += n;
        SDL_PutAudioStreamData(stream, samples, (int)(n * sizeof(AudioFrame)));
    }
}
