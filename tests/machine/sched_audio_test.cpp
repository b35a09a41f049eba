// Audio as the scheduler runs it: the channels may fall behind the chips'
// clock between DMA fetches, but every fetch, channel interrupt and output
// frame must come out as when Paula is run clock by clock, also around
// register writes and DMA switched on and off.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/machine/mem.h"
#include "core/machine/sched.h"
#include "core/machine/state.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint16_t AUD_BITS = 0x0780; // INTREQ AUD0-AUD3

struct Write {
    uint64_t cycle;  // when the CPU writes
    uint32_t reg;    // custom register offset
    uint16_t value;  // the word written
};

// The reference: Paula clock by clock, with each write made the way the
// register bus makes it.
void reference_write(Machine& m, const Write& w)
{
    if (w.reg == 0x096) {
        uint16_t old = m.paula.dmacon;
        if (w.value & 0x8000)
            m.paula.dmacon |= w.value & 0x07FF;
        else
            m.paula.dmacon &= (uint16_t)~(w.value & 0x07FF);
        paula_dmacon_changed(m, old);
    } else if (w.reg == 0x09C) {
        m.paula.intreq &= (uint16_t)~w.value;
    } else {
        paula_audio_write(m, (int)(w.reg - 0x0A0) / 16, (int)(w.reg & 0xF), w.value);
    }
}

TEST(SchedAudio, ChannelsBehindTheClockGiveTheSameFetchesInterruptsAndOutput)
{
    auto sched = make_machine();
    auto reference = make_machine();
    std::mt19937 random(7);
    for (uint32_t a = 0x10000; a < 0x10400; a++)
        sched->chip[a] = reference->chip[a] = (uint8_t)random();

    std::vector<Write> writes = {
        {100, 0x0A0, 0x0001}, {100, 0x0A2, 0x0000}, {100, 0x0A4, 6},   {100, 0x0A6, 150},
        {100, 0x0A8, 64},     {100, 0x0B0, 0x0001}, {100, 0x0B2, 0x0100}, {100, 0x0B4, 3},
        {100, 0x0B6, 113},    {100, 0x0B8, 40},     {140, 0x096, 0x8203},
        {9001, 0x0A6, 400},   {20000, 0x0B8, 7},    {31000, 0x096, 0x0002},
        {45000, 0x096, 0x8002}, {60001, 0x0A6, 0},  {90000, 0x09C, 0x0180},
    };
    size_t next = 0;
    uint64_t clock_cycles = 0; // cycles the reference has run, in whole colour clocks
    for (uint64_t t = 0; t < 200000;) {
        t += 1 + random() % 24;
        // The CPU rewrites the samples as they play: a word fetched late
        // would be another word.
        uint32_t at = 0x10000 + random() % 0x400;
        sched->chip[at] = reference->chip[at] = (uint8_t)random();
        while (next < writes.size() && writes[next].cycle <= t) {
            const Write& w = writes[next++];
            sched->cycles = w.cycle;
            mem_write16(*sched, 0xDFF000 + w.reg, w.value);
            paula_audio_run(*reference, (uint32_t)(w.cycle / 2 - clock_cycles / 2));
            clock_cycles = w.cycle / 2 * 2;
            reference_write(*reference, w);
        }
        sched->cycles = t;
        sched_catch_up(*sched, t);
        paula_audio_run(*reference, (uint32_t)(t / 2 - clock_cycles / 2));
        clock_cycles = t / 2 * 2;
        ASSERT_EQ(sched->paula.intreq & AUD_BITS, reference->paula.intreq & AUD_BITS)
            << "at cycle " << t;
    }
    paula_audio_flush(*sched);
    const PaulaState& got = sched->paula;
    const PaulaState& want = reference->paula;
    EXPECT_GT(want.audio_count, 1000u);
    EXPECT_EQ(got.audio_count, want.audio_count);
    EXPECT_EQ(got.rate_acc, want.rate_acc);
    EXPECT_EQ(std::memcmp(got.channels, want.channels, sizeof got.channels), 0);
    EXPECT_EQ(std::memcmp(got.audio, want.audio, sizeof got.audio), 0);
    EXPECT_EQ(std::memcmp(&sched->audio_mix, &reference->audio_mix, sizeof(AudioMix)), 0);
}

// A state saved while the channels are behind the clock holds what they have
// not run yet, so the machine that loads it goes on exactly as the one that
// saved it.
TEST(SchedAudio, StateSavedWhileChannelsLagRunsOnIdentically)
{
    auto saver = make_machine();
    for (uint32_t a = 0x10000; a < 0x10100; a++)
        saver->chip[a] = (uint8_t)(a * 37);
    for (const Write& w : {Write{0, 0x0A0, 0x0001}, Write{0, 0x0A4, 8}, Write{0, 0x0A6, 300},
                           Write{0, 0x0A8, 64}, Write{0, 0x096, 0x8201}})
        mem_write16(*saver, 0xDFF000 + w.reg, w.value);
    saver->cycles = 454 * 5 + 101;
    sched_catch_up(*saver, saver->cycles);
    ASSERT_NE(saver->paula.pending, 0) << "the channels should lag here";

    std::vector<uint8_t> state(state_size());
    ASSERT_EQ(state_save(*saver, state.data(), (uint32_t)state.size()), state.size());
    auto loader = make_machine();
    loader->audio_mix = saver->audio_mix; // the host mixer is not part of a state
    ASSERT_EQ(state_load(*loader, state.data(), (uint32_t)state.size()), nullptr);

    for (Machine* m : {saver.get(), loader.get()}) {
        m->cycles = 454 * 400 + 3;
        sched_catch_up(*m, m->cycles);
        paula_audio_flush(*m);
    }
    EXPECT_EQ(std::memcmp(&saver->paula, &loader->paula, sizeof(PaulaState)), 0);
    EXPECT_EQ(std::memcmp(&saver->audio_mix, &loader->audio_mix, sizeof(AudioMix)), 0);
    EXPECT_GT(loader->paula.audio_count, 1000u);
}

} // namespace
