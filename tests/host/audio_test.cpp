// The stereo mix and the feed of Paula's ring into an audio stream.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/machine/amiga.h"
#include "sdl/audio.h"
#include "sdl/settings.h"
#include "sdl/stereo.h"
#include "tests/support/machine_fixture.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

static std::vector<int16_t> mix(const std::vector<AudioFrame>& frames, int modern)
{
    const int16_t* out = sdl_stereo_mix(frames.data(), (int)frames.size(), modern);
    return std::vector<int16_t>(out, out + 2 * frames.size());
}

// The original mix starts the crossfeed again from silence.
static void mix_restart()
{
    AudioFrame none{};
    sdl_stereo_mix(&none, 0, 0);
}

TEST(StereoMix, OriginalIsTheRingItself)
{
    const std::vector<AudioFrame> frames = {{1, -2}, {32767, -32768}, {0, 0}};
    EXPECT_EQ(sdl_stereo_mix(frames.data(), 3, 0), reinterpret_cast<const int16_t*>(frames.data()));
}

TEST(StereoMix, ModernCrossfeedsAnImpulseTruncatingTowardZero)
{
    mix_restart();
    // (7893.8, 326.9), (-198.6, 298.2), (-174.4, 272.1)
    EXPECT_EQ(mix({{10000, 0}, {0, 0}, {0, 0}}, 1),
              (std::vector<int16_t>{7893, 326, -198, 298, -174, 272}));
    // The filters run on over the next call.
    mix_restart();
    mix({{10000, 0}}, 1);
    EXPECT_EQ(mix({{0, 0}, {0, 0}}, 1), (std::vector<int16_t>{-198, 298, -174, 272}));
    // And start again from silence after the original mix.
    mix({{5, 5}}, 0);
    EXPECT_EQ(mix({{10000, 0}}, 1), (std::vector<int16_t>{7893, 326}));
}

TEST(StereoMix, SilenceStaysSilent)
{
    mix_restart();
    const std::vector<AudioFrame> silence(4096);
    EXPECT_EQ(mix(silence, 1), std::vector<int16_t>(8192, 0));
    EXPECT_EQ(mix(silence, 0), std::vector<int16_t>(8192, 0));
}

TEST(StereoMix, FullScaleStepsClampInsteadOfWrapping)
{
    mix_restart();
    // Settled on opposite full-scale levels, then both sides swap: each
    // output overshoots to about +-41,300 and must stop at the limits.
    std::vector<AudioFrame> frames(3000, AudioFrame{-32768, 32767});
    frames.push_back({32767, -32768});
    std::vector<int16_t> out = mix(frames, 1);
    EXPECT_EQ(out[2 * 3000], 32767);
    EXPECT_EQ(out[2 * 3000 + 1], -32768);
}

class AudioPush : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
        const SDL_AudioSpec wanted = {SDL_AUDIO_S16LE, 2, 48000};
        stream = SDL_CreateAudioStream(&wanted, &wanted);
        ASSERT_NE(stream, nullptr) << SDL_GetError();
        for (uint32_t i = 0; i < 4096; i++)
            m->paula.audio[i] = {(int16_t)(i * 3 - 6000), (int16_t)(20000 - i * 5)};
        sdl_setting_override(SETTING_STEREO, 0);
    }
    void TearDown() override
    {
        SDL_DestroyAudioStream(stream);
        SDL_Quit();
    }
    // What the stream has been given since the last call.
    std::vector<int16_t> sent()
    {
        int bytes = SDL_GetAudioStreamAvailable(stream);
        std::vector<int16_t> out((size_t)bytes / 2);
        if (bytes > 0) {
            EXPECT_EQ(SDL_GetAudioStreamData(stream, out.data(), bytes), bytes);
        }
        return out;
    }
    // Ring frames from index first, n of them, wrapping at the ring's end.
    std::vector<AudioFrame> ring(uint32_t first, uint32_t n)
    {
        std::vector<AudioFrame> out;
        for (uint32_t i = 0; i < n; i++)
            out.push_back(m->paula.audio[(first + i) & 0xFFF]);
        return out;
    }
    static std::vector<int16_t> samples(const std::vector<AudioFrame>& frames)
    {
        std::vector<int16_t> out;
        for (const AudioFrame& f : frames) {
            out.push_back(f.left);
            out.push_back(f.right);
        }
        return out;
    }
    MachinePtr m = make_machine();
    SDL_AudioStream* stream = nullptr;
};

TEST_F(AudioPush, SendsWhatArrivedInPiecesThatDoNotWrap)
{
    struct Case {
        uint32_t taken;
        uint32_t count;
    };
    const Case cases[] = {
        {100, 100 + 961},          // one frame's worth
        {100, 100 + 4096},         // a whole ring, in two pieces
        {0, 4096},                 // a whole ring in one
        {4000, 4000 + 961},        // across the ring's end
        {0xFFFFFF00u, 0x100},      // across the count's wrap
        {77, 77},                  // nothing new
    };
    for (const Case& c : cases) {
        m->paula.audio_count = c.count;
        uint32_t taken = c.taken;
        sdl_audio_push(*m, stream, taken);
        EXPECT_EQ(taken, c.count) << c.taken;
        EXPECT_EQ(sent(), samples(ring(c.taken, c.count - c.taken))) << c.taken;
    }
}

TEST_F(AudioPush, ACountThatWentBackOrRanAheadResynchronises)
{
    uint32_t taken = 5000;
    m->paula.audio_count = 10; // after a reset
    sdl_audio_push(*m, stream, taken);
    EXPECT_EQ(taken, 10u);
    EXPECT_TRUE(sent().empty());
    m->paula.audio_count = 500;
    sdl_audio_push(*m, stream, taken);
    EXPECT_EQ(taken, 500u);
    EXPECT_EQ(sent(), samples(ring(10, 490)));

    m->paula.audio_count = 500 + 4097; // the ring overran
    sdl_audio_push(*m, stream, taken);
    EXPECT_EQ(taken, 500u + 4097u);
    EXPECT_TRUE(sent().empty());
}

TEST_F(AudioPush, TheModernMixRunsOnAcrossPieces)
{
    mix_restart();
    std::vector<int16_t> whole = mix(ring(3800, 961), 1);
    sdl_setting_override(SETTING_STEREO, 1);
    mix_restart();
    uint32_t taken = 3800;
    m->paula.audio_count = 3800 + 961;
    sdl_audio_push(*m, stream, taken);
    EXPECT_EQ(sent(), whole);
}

// A push without a stream takes nothing from the ring and leaves the
// crossfeed where it stood: a push to a stream afterwards sends what it
// would have sent alone.
TEST_F(AudioPush, WithoutAStreamNothingHappens)
{
    struct Case {
        uint32_t taken;
        uint32_t count;
    };
    const Case cases[] = {
        {3, 900},             // frames waiting
        {3, 3 + 4097},        // the ring overran
        {5000, 10},           // the count went back
    };
    sdl_setting_override(SETTING_STEREO, 1);
    for (const Case& c : cases) {
        m->paula.audio_count = c.count;
        mix_restart();
        uint32_t alone = c.taken;
        sdl_audio_push(*m, stream, alone);
        std::vector<int16_t> expected = sent();

        mix_restart();
        uint32_t taken = c.taken;
        SDL_ClearError();
        sdl_audio_push(*m, nullptr, taken);
        EXPECT_EQ(taken, c.taken) << c.count << "/" << c.taken;
        EXPECT_STREQ(SDL_GetError(), "") << c.count << "/" << c.taken;
        sdl_audio_push(*m, stream, taken);
        EXPECT_EQ(taken, alone) << c.count << "/" << c.taken;
        EXPECT_EQ(sent(), expected) << c.count << "/" << c.taken;
    }
}

TEST(AudioOpen, OpensTheDefaultDeviceOrNothingSilently)
{
    // The test's environment chooses SDL's dummy audio driver.
    ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO)) << SDL_GetError();
    SDL_AudioStream* stream = sdl_audio_open();
    ASSERT_NE(stream, nullptr) << SDL_GetError();
    SDL_AudioSpec got{};
    ASSERT_TRUE(SDL_GetAudioStreamFormat(stream, &got, nullptr));
    EXPECT_EQ(got.format, SDL_AUDIO_S16LE);
    EXPECT_EQ(got.channels, 2);
    EXPECT_EQ(got.freq, 48000);
    EXPECT_FALSE(SDL_AudioStreamDevicePaused(stream));
    SDL_DestroyAudioStream(stream);
    SDL_Quit();

    // No audio to be had: no stream and no message.
    CaptureStderr();
    EXPECT_EQ(sdl_audio_open(), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "");
}
