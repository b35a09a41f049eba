// Paula's audio channels: registers, DMA start and stop, sample timing,
// channel interrupts, the stereo mix and the 48 kHz output ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/machine_fixture.h"

constexpr uint32_t CLOCKS_PER_SECOND = 3546895;
constexpr uint16_t DMAEN = 0x0200;

static uint16_t aud_int(int channel)
{
    return (uint16_t)(0x0080 << channel);
}

// A DMACON write as the register bus does it: the SETCLR rule on bits 0-10,
// then Paula is told the old value.
static void write_dmacon(Machine& m, uint16_t value)
{
    uint16_t old = m.paula.dmacon;
    if (value & 0x8000)
        m.paula.dmacon |= value & 0x07FF;
    else
        m.paula.dmacon &= ~(value & 0x07FF);
    paula_dmacon_changed(m, old);
}

// Points a channel at a sample in chip RAM with the given period and volume.
static void set_channel(Machine& m, int channel, uint32_t address, uint16_t words, uint16_t period,
                        uint16_t volume)
{
    paula_audio_write(m, channel, 0, (uint16_t)(address >> 16));
    paula_audio_write(m, channel, 2, (uint16_t)address);
    paula_audio_write(m, channel, 4, words);
    paula_audio_write(m, channel, 6, period);
    paula_audio_write(m, channel, 8, volume);
}

TEST(PaulaRegisters, LocationKeepsTwentyOneEvenBitsAndVolumeSevenBits)
{
    auto m = make_machine();
    paula_audio_write(*m, 2, 0, 0xFFFF);
    paula_audio_write(*m, 2, 2, 0x1235);
    paula_audio_write(*m, 2, 8, 0xFFFF);
    paula_audio_write(*m, 2, 12, 0x1111); // no register there
    paula_audio_write(*m, 4, 4, 0x2222);  // no such channel
    const PaulaChannel& ch = m->paula.channels[2];
    EXPECT_EQ(ch.loc, 0x1F1234u);
    EXPECT_EQ(ch.vol, 0x7F);
    EXPECT_EQ(ch.len, 0);
    for (int x : {0, 1, 3})
        EXPECT_EQ(m->paula.channels[x].loc, 0u) << x;
}

TEST(PaulaRegisters, CpuWrittenDataIsStoredAndLoggedOnceWhileTheChannelIsIdle)
{
    auto m = make_machine();
    paula_audio_write(*m, 1, 10, 0x1234);
    paula_audio_write(*m, 3, 10, 0x5678);
    EXPECT_EQ(m->paula.channels[1].dat, 0x1234);
    EXPECT_EQ(m->paula.channels[3].dat, 0x5678);
    EXPECT_EQ(log_recorder_count("audio written by the CPU (AUDxDAT), not emulated"), 1);
    EXPECT_EQ(m->paula.channels[3].out, 0);
}

TEST(PaulaDma, StartRaisesTheInterruptAndOutputsHighByteFirstOnePeriodLater)
{
    auto m = make_machine();
    poke16(*m, 0x1000, 0x1122);
    poke16(*m, 0x1002, 0x3344);
    set_channel(*m, 0, 0x1000, 2, 200, 64);
    write_dmacon(*m, 0x8000 | DMAEN | 0x0001);
    EXPECT_EQ(m->paula.intreq, aud_int(0));
    EXPECT_EQ(m->paula.channels[0].active, 1u);

    const int8_t expected[] = {0x11, 0x22, 0x33, 0x44, 0x11};
    for (int8_t sample : expected) {
        paula_audio_run(*m, 199);
        EXPECT_NE(m->paula.channels[0].out, sample);
        paula_audio_run(*m, 1);
        EXPECT_EQ(m->paula.channels[0].out, sample);
    }
}

TEST(PaulaDma, EffectivePeriod)
{
    struct Case {
        uint16_t per;
        uint32_t period;
    } cases[] = {{100, 113}, {1, 113}, {112, 113}, {113, 113}, {124, 124}, {500, 500}, {0, 65536}};
    for (const Case& c : cases) {
        auto m = make_machine();
        poke16(*m, 0x2000, 0x7F7F);
        set_channel(*m, 1, 0x2000, 1, c.per, 64);
        write_dmacon(*m, 0x8000 | DMAEN | 0x0002);
        paula_audio_run(*m, c.period - 1);
        EXPECT_EQ(m->paula.channels[1].out, 0) << c.per;
        paula_audio_run(*m, 1);
        EXPECT_EQ(m->paula.channels[1].out, 0x7F) << c.per;
    }
}

TEST(PaulaDma, InterruptAtStartAndAtEveryReload)
{
    auto m = make_machine();
    set_channel(*m, 3, 0x3000, 2, 150, 64);
    write_dmacon(*m, 0x8000 | DMAEN | 0x0008);
    EXPECT_EQ(m->paula.intreq, aud_int(3));
    // Two words are four bytes of 150 colour clocks; the reload comes with
    // the fetch at the start of the fourth byte, 600 clocks after the start.
    for (int round = 0; round < 3; round++) {
        m->paula.intreq = 0;
        paula_audio_run(*m, 599);
        EXPECT_EQ(m->paula.intreq, 0) << round;
        paula_audio_run(*m, 1);
        EXPECT_EQ(m->paula.intreq, aud_int(3)) << round;
    }
}

TEST(PaulaDma, LengthZeroPlaysSixtyFiveThousandFiveHundredThirtySixWords)
{
    auto m = make_machine();
    set_channel(*m, 2, 0x0000, 0, 113, 64);
    write_dmacon(*m, 0x8000 | DMAEN | 0x0004);
    m->paula.intreq = 0;
    const uint32_t reload = 65536u * 2 * 113;
    paula_audio_run(*m, reload - 1);
    EXPECT_EQ(m->paula.intreq, 0);
    paula_audio_run(*m, 1);
    EXPECT_EQ(m->paula.intreq, aud_int(2));
    EXPECT_EQ(m->paula.channels[2].dma_ptr, 2u);
}

TEST(PaulaDma, NewLocationAndLengthTakeEffectAtTheReload)
{
    auto m = make_machine();
    poke16(*m, 0x1000, 0x0101);
    poke16(*m, 0x2000, 0x0202);
    poke16(*m, 0x2002, 0x0303);
    set_channel(*m, 0, 0x1000, 1, 113, 64);
    write_dmacon(*m, 0x8000 | DMAEN | 0x0001);
    // The interrupt at the start says the registers are free for the next sample.
    set_channel(*m, 0, 0x2000, 2, 113, 64);
    const int8_t expected[] = {1, 1, 2, 2, 3, 3, 2};
    for (int8_t sample : expected) {
        paula_audio_run(*m, 113);
        EXPECT_EQ(m->paula.channels[0].out, sample);
    }
}

TEST(PaulaDma, ClearingDmaenSilencesAndSettingItAgainRestartsFromTheLocation)
{
    auto m = make_machine();
    for (uint32_t a = 0x1000; a < 0x1010; a += 2)
        poke16(*m, a, 0x4040);
    set_channel(*m, 0, 0x1000, 8, 113, 64);
    set_channel(*m, 1, 0x1000, 8, 113, 64);
    write_dmacon(*m, 0x8000 | DMAEN | 0x0003);
    paula_audio_run(*m, 113 * 5);
    EXPECT_EQ(m->paula.channels[0].dma_ptr, 0x1006u);

    write_dmacon(*m, DMAEN);
    for (int x : {0, 1}) {
        EXPECT_EQ(m->paula.channels[x].active, 0u) << x;
        EXPECT_EQ(m->paula.channels[x].out, 0) << x;
    }
    EXPECT_EQ(m->paula.dmacon, 0x0003);
    paula_audio_run(*m, 1000);
    EXPECT_EQ(m->paula.channels[0].out, 0);

    m->paula.intreq = 0;
    write_dmacon(*m, 0x8000 | DMAEN);
    EXPECT_EQ(m->paula.intreq, aud_int(0) | aud_int(1));
    for (int x : {0, 1}) {
        EXPECT_EQ(m->paula.channels[x].active, 1u) << x;
        EXPECT_EQ(m->paula.channels[x].dma_ptr, 0x1002u) << x;
        EXPECT_EQ(m->paula.channels[x].words_left, 7u) << x;
    }
}

TEST(PaulaDma, OnlyChannelsWhoseEnableChangesAreStartedOrStopped)
{
    auto m = make_machine();
    for (uint32_t a = 0x1000; a < 0x1010; a += 2)
        poke16(*m, a, 0x4040);
    for (int x = 0; x < 4; x++)
        set_channel(*m, x, 0x1000, 8, 113, 64);
    write_dmacon(*m, 0x8000 | DMAEN | 0x0001);
    paula_audio_run(*m, 113 * 3);
    const PaulaChannel before = m->paula.channels[0];

    write_dmacon(*m, 0x8000 | 0x0002); // channel 1 joins
    EXPECT_EQ(m->paula.channels[1].active, 1u);
    EXPECT_EQ(m->paula.channels[0].dma_ptr, before.dma_ptr);
    EXPECT_EQ(m->paula.channels[0].countdown, before.countdown);

    write_dmacon(*m, 0x0001); // channel 0 alone stops
    EXPECT_EQ(m->paula.channels[0].active, 0u);
    EXPECT_EQ(m->paula.channels[0].out, 0);
    EXPECT_EQ(m->paula.channels[1].active, 1u);

    write_dmacon(*m, 0x8000 | 0x0004); // AUD2EN alone under DMAEN starts channel 2
    EXPECT_EQ(m->paula.channels[2].active, 1u);
    write_dmacon(*m, 0x0200 | 0x0004); // clearing DMAEN stops every playing channel
    EXPECT_EQ(m->paula.channels[1].active, 0u);
    EXPECT_EQ(m->paula.channels[2].active, 0u);
    EXPECT_EQ(m->paula.channels[3].active, 0u);
    EXPECT_EQ(m->paula.dmacon, 0x0002);
}

TEST(PaulaOutput, ExactlyFortyEightThousandFramesPerColourClockSecond)
{
    auto m = make_machine();
    paula_audio_run(*m, CLOCKS_PER_SECOND);
    EXPECT_EQ(m->paula.audio_count, 48000u);
    EXPECT_EQ(m->paula.rate_acc, 0u);

    // In scan-line slices the count follows floor(48,000 x clocks / 3,546,895).
    auto sliced = make_machine();
    uint64_t clocks = 0;
    while (clocks + 227 <= CLOCKS_PER_SECOND) {
        paula_audio_run(*sliced, 227);
        clocks += 227;
        ASSERT_EQ(sliced->paula.audio_count, (uint32_t)(clocks * 48000 / CLOCKS_PER_SECOND)) << clocks;
    }
    paula_audio_run(*sliced, (uint32_t)(CLOCKS_PER_SECOND - clocks));
    EXPECT_EQ(sliced->paula.audio_count, 48000u);
}

TEST(PaulaOutput, RingIndexWrapsWhileTheCountKeepsGrowing)
{
    auto m = make_machine();
    m->paula.audio_count = 0xFFFFFFFFu - 1;
    m->paula.audio[0xFFE].left = 1234;
    paula_audio_run(*m, 74 * 3);
    EXPECT_EQ(m->paula.audio_count, 1u);
    EXPECT_EQ(m->paula.audio[0xFFE].left, 0);
}

// Plays the held sample 127 on one channel at a volume until the filters have
// settled, and returns the last frame.
static AudioFrame settled_frame(int channel, uint16_t volume)
{
    auto m = make_machine();
    poke16(*m, 0x4000, 0x7F7F);
    set_channel(*m, channel, 0x4000, 1, 113, volume);
    write_dmacon(*m, (uint16_t)(0x8000 | DMAEN | 1 << channel));
    paula_audio_run(*m, CLOCKS_PER_SECOND / 10);
    return m->paula.audio[(m->paula.audio_count - 1) & 0xFFF];
}

TEST(PaulaOutput, SteadyValueOfAHeldFullScaleSample)
{
    struct Case {
        int channel;
        uint16_t volume;
        int16_t left, right;
    } cases[] = {
        {0, 64, 16255, 0}, {3, 64, 16255, 0}, {1, 64, 0, 16255},
        {2, 64, 0, 16255}, {0, 127, 16255, 0}, {0, 32, 8127, 0},
    };
    for (const Case& c : cases) {
        AudioFrame f = settled_frame(c.channel, c.volume);
        EXPECT_EQ(f.left, c.left) << "channel " << c.channel << " volume " << c.volume;
        EXPECT_EQ(f.right, c.right) << "channel " << c.channel << " volume " << c.volume;
    }
}

TEST(PaulaOutput, FiltersSettleTwoAndThreeBelowTheInput)
{
    auto m = make_machine();
    poke16(*m, 0x4000, 0x7F7F);
    set_channel(*m, 0, 0x4000, 1, 113, 64);
    write_dmacon(*m, 0x8000 | DMAEN | 0x0001);
    paula_audio_run(*m, CLOCKS_PER_SECOND / 10);
    EXPECT_EQ(m->audio_mix.left_stage1, 4161536 - 2);
    EXPECT_EQ(m->audio_mix.left_stage2, 4161536 - 3);
    EXPECT_EQ(m->audio_mix.right_stage2, 0);
}

TEST(PaulaOutput, SamplesAreSigned)
{
    // The sample byte 0x80 is -128: at volume 64 on both left channels the
    // doubled average is -32,768, which the flooring filters reach exactly.
    auto m = make_machine();
    poke16(*m, 0x4000, 0x8080);
    set_channel(*m, 0, 0x4000, 1, 113, 64);
    set_channel(*m, 3, 0x4000, 1, 113, 64);
    write_dmacon(*m, 0x8000 | DMAEN | 0x0009);
    paula_audio_run(*m, CLOCKS_PER_SECOND / 10);
    AudioFrame f = m->paula.audio[(m->paula.audio_count - 1) & 0xFFF];
    EXPECT_EQ(f.left, -32768);
    EXPECT_EQ(f.right, 0);
}

// The output of silent colour clocks as the rule gives it, clock by clock:
// every clock adds nothing to the sums, and every 48,000th of a second of
// them makes one frame through both filter stages.
struct SilentOutput {
    AudioMix mix;
    uint32_t rate_acc;
    std::vector<AudioFrame> frames;

    void run(uint32_t clocks)
    {
        for (uint32_t i = 0; i < clocks; i++) {
            mix.clocks += 1;
            if (rate_acc + 48000 <= CLOCKS_PER_SECOND - 1) {
                rate_acc += 48000;
                continue;
            }
            rate_acc = rate_acc + 48000 - CLOCKS_PER_SECOND;
            frames.push_back({side(mix.left_sum, mix.left_stage1, mix.left_stage2),
                              side(mix.right_sum, mix.right_stage1, mix.right_stage2)});
            mix.left_sum = mix.right_sum = 0;
            mix.clocks = 0;
        }
    }

    int16_t side(int32_t sum, int32_t& s1, int32_t& s2) const
    {
        int32_t x = (2 * sum) / (int32_t)mix.clocks * 256;
        s1 += (int32_t)(((int64_t)x - s1) * 30288 >> 16);
        s2 += (int32_t)(((int64_t)s1 - s2) * 57793 >> 16);
        return (int16_t)std::clamp(s2 / 256, -32768, 32767);
    }
};

TEST(PaulaOutput, SilenceAfterASoundIsTheSameAsClockByClock)
{
    // A sound on both sides, stopped in the middle of an output frame; then
    // silence in slices of many lengths, through the filters' decay and long
    // after they have come to rest.
    auto m = make_machine();
    poke16(*m, 0x4000, 0x7F7F);
    poke16(*m, 0x4002, 0x9090);
    set_channel(*m, 0, 0x4000, 1, 113, 64);
    set_channel(*m, 1, 0x4002, 1, 150, 40);
    write_dmacon(*m, 0x8000 | DMAEN | 0x0003);
    paula_audio_run(*m, 20000);
    write_dmacon(*m, 0x0003);
    ASSERT_NE(m->audio_mix.clocks, 0u);
    SilentOutput reference{m->audio_mix, m->paula.rate_acc, {}};
    uint32_t first = m->paula.audio_count;
    const uint32_t slices[] = {1, 2, 73, 74, 75, 227, 1000, 5000, 40000, 65535};
    for (int round = 0; round < 40; round++)
        for (uint32_t clocks : slices) {
            size_t before = reference.frames.size();
            paula_audio_run(*m, clocks);
            reference.run(clocks);
            ASSERT_EQ(m->paula.audio_count - first, reference.frames.size()) << round << " " << clocks;
            ASSERT_EQ(m->paula.rate_acc, reference.rate_acc);
            ASSERT_EQ(m->audio_mix.clocks, reference.mix.clocks);
            ASSERT_EQ(m->audio_mix.left_sum, reference.mix.left_sum);
            ASSERT_EQ(m->audio_mix.right_sum, reference.mix.right_sum);
            ASSERT_EQ(m->audio_mix.left_stage1, reference.mix.left_stage1);
            ASSERT_EQ(m->audio_mix.left_stage2, reference.mix.left_stage2);
            ASSERT_EQ(m->audio_mix.right_stage1, reference.mix.right_stage1);
            ASSERT_EQ(m->audio_mix.right_stage2, reference.mix.right_stage2);
            // A slice makes fewer frames than the ring holds.
            for (size_t i = before; i < reference.frames.size(); i++) {
                const AudioFrame& got = m->paula.audio[(first + i) & 0xFFF];
                ASSERT_EQ(got.left, reference.frames[i].left) << i;
                ASSERT_EQ(got.right, reference.frames[i].right) << i;
            }
        }
    // The sound left both sides' filters far from rest; they came to it.
    EXPECT_GT(reference.frames[0].left, 1000);
    EXPECT_LT(reference.frames[0].right, -1000);
    EXPECT_EQ(reference.frames.back().left, 0);
    EXPECT_EQ(reference.frames.back().right, 0);
}
