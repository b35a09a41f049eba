// Paula's four audio DMA channels and their conversion to 48 kHz stereo.
//
// Each channel plays signed 8-bit samples from chip RAM, one byte every
// period colour clocks, high byte of each word first. Channels 0 and 3 go to
// the left output, 1 and 2 to the right. The colour-clock stream is averaged
// over each output frame and passed through two one-pole low-pass stages.
#include "core/machine/paula.h"

#include "core/machine/amiga.h"
#include "core/machine/custom.h"
#include "core/machine/mem.h"

constexpr uint32_t COLOUR_CLOCK_HZ = 3546895; // PAL colour clock
constexpr uint32_t OUTPUT_HZ = 48000;         // frames of the output ring per second
constexpr uint16_t DMAEN = 0x0200;            // DMACON master DMA enable
constexpr uint16_t AUD0_INT = 0x0080;         // INTREQ AUD0; AUD1-AUD3 follow
constexpr int32_t MAX_VOLUME = 64;            // full volume; higher AUDxVOL values play at 64
constexpr int64_t STAGE1_COEFF = 30288;       // first low-pass stage, 16-bit fraction
constexpr int64_t STAGE2_COEFF = 57793;       // second low-pass stage, 16-bit fraction

// Periods below 113 colour clocks cannot be fetched in time by the real
// DMA; they play at 113. A period of 0 counts as 65,536.
static uint32_t effective_period(const PaulaChannel& ch)
{
    if (ch.per == 0)
        return 65536;
    if (ch.per < 113)
        return 113;
    return ch.per;
}

static uint32_t length_words(const PaulaChannel& ch)
{
    return ch.len == 0 ? 65536 : ch.len;
}

static void raise_channel_interrupt(Machine& m, int channel)
{
    custom_set_intreq(m, (uint16_t)(AUD0_INT << channel));
}

// Fetches the channel's next word; at the end of the sample the location and
// length are reloaded and the channel interrupt tells the program that the
// registers may take the next sample.
static void paula_fetch(Machine& m, int channel)
{
    PaulaChannel& ch = m.paula.channels[channel];
    if (ch.words_left == 0) {
        ch.dma_ptr = ch.loc;
        ch.words_left = length_words(ch);
        raise_channel_interrupt(m, channel);
    }
    ch.data_word = mem_chip16(m, ch.dma_ptr);
    ch.words_left -= 1;
    ch.byte_phase = 0;
    ch.dma_ptr = (ch.dma_ptr + 2) & 0x1FFFFE;
}

void paula_audio_write(Machine& m, int channel, int offset, uint16_t value)
{
    if (channel < 0 || channel > 3)
        return;
    paula_audio_flush(m);
    PaulaChannel& ch = m.paula.channels[channel];
    switch (offset) {
    case 0: // AUDxLCH
        ch.loc = (ch.loc & 0xFFFF) | (uint32_t)(value & 0x1F) << 16;
        break;
    case 2: // AUDxLCL
        ch.loc = (ch.loc & 0x1F0000) | (value & 0xFFFE);
        break;
    case 4: // AUDxLEN
        ch.len = value;
        break;
    case 6: // AUDxPER
        ch.per = value;
        break;
    case 8: // AUDxVOL
        ch.vol = value & 0x7F;
        break;
    case 10: // AUDxDAT
        ch.dat = value;
        if (!ch.active)
            amiga_log_once(m, LOG_AUDIO_BY_CPU, "audio written by the CPU (AUDxDAT), not emulated");
        break;
    default:
        break;
    }
    m.paula.fetch_due = 0;
}

static bool channel_enabled(uint16_t dmacon, int channel)
{
    return (dmacon & DMAEN) && (dmacon & (1u << channel));
}

void paula_dmacon_changed(Machine& m, uint16_t old_dmacon)
{
    paula_audio_flush(m);
    m.paula.fetch_due = 0;
    uint16_t new_dmacon = m.paula.dmacon;
    for (int x = 0; x < 4; x++) {
        bool was = channel_enabled(old_dmacon, x);
        bool now = channel_enabled(new_dmacon, x);
        PaulaChannel& ch = m.paula.channels[x];
        if (!was && now) {
            // The hardware latches the location and length at once and asks
            // for the next pair immediately, so a program can queue the
            // following sample while this one plays.
            ch.dma_ptr = ch.loc;
            ch.words_left = length_words(ch);
            raise_channel_interrupt(m, x);
            paula_fetch(m, x);
            ch.countdown = effective_period(ch);
            ch.active = 1;
        } else if (was && !now) {
            ch.active = 0;
            ch.out = 0;
        }
    }
}

static int32_t volume(const PaulaChannel& ch)
{
    return ch.vol < MAX_VOLUME ? ch.vol : MAX_VOLUME;
}

// The two low-pass stages' next states for the input x; x and both states
// carry 8 bits of fraction.
static void filter_step(int32_t x, int32_t& stage1, int32_t& stage2)
{
    stage1 += (int32_t)(((int64_t)x - stage1) * STAGE1_COEFF >> 16);
    stage2 += (int32_t)(((int64_t)stage1 - stage2) * STAGE2_COEFF >> 16);
}

static int16_t filter_output(int32_t stage2)
{
    int32_t sample = stage2 / 256;
    if (sample > 32767)
        return 32767;
    if (sample < -32768)
        return -32768;
    return (int16_t)sample;
}

// One output sample of one side from the sum of its colour clocks: the
// average, doubled to use the 16-bit range, through both low-pass stages.
static int16_t filter_side(int32_t sum, uint32_t clocks, int32_t& stage1, int32_t& stage2)
{
    int32_t average = (2 * sum) / (int32_t)clocks;
    filter_step(average * 256, stage1, stage2);
    return filter_output(stage2);
}

static void emit_frame(Machine& m)
{
    AudioMix& mix = m.audio_mix;
    AudioFrame frame;
    frame.left = filter_side(mix.left_sum, mix.clocks, mix.left_stage1, mix.left_stage2);
    frame.right = filter_side(mix.right_sum, mix.clocks, mix.right_stage1, mix.right_stage2);
    m.paula.audio[m.paula.audio_count & 0xFFF] = frame;
    m.paula.audio_count += 1;
    mix.left_sum = 0;
    mix.right_sum = 0;
    mix.clocks = 0;
}

// Colour clocks from now in which nothing happens but counting: no channel
// reaches the end of its period and no output frame is due. Over such a
// stretch every channel's output stays as it is.
static uint32_t quiet_clocks(const PaulaState& p, uint32_t limit)
{
    // An accumulator at or past a whole second (from a state file) emits
    // in the very next clock.
    uint32_t quiet = p.rate_acc < COLOUR_CLOCK_HZ ? (COLOUR_CLOCK_HZ - 1 - p.rate_acc) / OUTPUT_HZ : 0;
    if (quiet > limit)
        quiet = limit;
    for (const PaulaChannel& ch : p.channels) {
        uint32_t counting = ch.countdown ? ch.countdown - 1 : 0;
        if (ch.active && counting < quiet)
            quiet = counting;
    }
    return quiet;
}

// The output of the side whose every colour clock adds `level`, when its
// sum so far holds exactly that and both stages stay where they are for
// the frame it makes: then every frame from here on is the same.
static bool side_at_rest(int32_t level, int32_t sum, uint32_t clocks, int32_t stage1, int32_t stage2)
{
    if (sum != level * (int32_t)clocks)
        return false;
    int32_t s1 = stage1, s2 = stage2;
    filter_step(2 * level * 256, s1, s2);
    return s1 == stage1 && s2 == stage2;
}

// With no channel playing and the filter at rest, every clock adds the same
// to each side and every frame is the same: the frames of the stretch are
// written at once, and the sums and the accumulator end as clock by clock.
// False when the output is not at rest.
static bool run_at_rest(Machine& m, uint32_t colour_clocks)
{
    PaulaState& p = m.paula;
    AudioMix& mix = m.audio_mix;
    const PaulaChannel* c = p.channels;
    if (c[0].active | c[1].active | c[2].active | c[3].active || p.rate_acc >= COLOUR_CLOCK_HZ)
        return false;
    int32_t left = volume(c[0]) * c[0].out + volume(c[3]) * c[3].out;
    int32_t right = volume(c[2]) * c[2].out + volume(c[1]) * c[1].out;
    if (!side_at_rest(left, mix.left_sum, mix.clocks, mix.left_stage1, mix.left_stage2) ||
        !side_at_rest(right, mix.right_sum, mix.clocks, mix.right_stage1, mix.right_stage2))
        return false;
    // Clock k of the stretch ends a frame whenever rate_acc + k * 48,000
    // passes another whole colour-clock second.
    uint64_t total = p.rate_acc + (uint64_t)colour_clocks * OUTPUT_HZ;
    uint32_t frames = (uint32_t)(total / COLOUR_CLOCK_HZ);
    uint32_t since_frame = mix.clocks + colour_clocks;
    if (frames) {
        uint64_t last = ((uint64_t)frames * COLOUR_CLOCK_HZ - p.rate_acc + OUTPUT_HZ - 1) / OUTPUT_HZ;
        since_frame = colour_clocks - (uint32_t)last;
        AudioFrame frame{filter_output(mix.left_stage2), filter_output(mix.right_stage2)};
        for (uint32_t i = 0; i < frames; i++)
            p.audio[(p.audio_count + i) & 0xFFF] = frame;
        p.audio_count += frames;
    }
    p.rate_acc = (uint32_t)(total % COLOUR_CLOCK_HZ);
    mix.clocks = since_frame;
    mix.left_sum = left * (int32_t)since_frame;
    mix.right_sum = right * (int32_t)since_frame;
    return true;
}

void paula_audio_run(Machine& m, uint32_t colour_clocks)
{
    PaulaState& p = m.paula;
    AudioMix& mix = m.audio_mix;
    const PaulaChannel* c = p.channels;
    uint32_t clock = 0;
    while (clock < colour_clocks) {
        if (run_at_rest(m, colour_clocks - clock))
            break;
        // The quiet stretch in one step: the same sums, counts and
        // accumulator as clock by clock.
        uint32_t quiet = quiet_clocks(p, colour_clocks - clock);
        if (quiet) {
            for (PaulaChannel& ch : p.channels)
                if (ch.active)
                    ch.countdown -= quiet;
            mix.left_sum += (int32_t)quiet * (volume(c[0]) * c[0].out + volume(c[3]) * c[3].out);
            mix.right_sum += (int32_t)quiet * (volume(c[2]) * c[2].out + volume(c[1]) * c[1].out);
            mix.clocks += quiet;
            p.rate_acc += quiet * OUTPUT_HZ;
            clock += quiet;
            if (clock == colour_clocks)
                break;
        }
        for (int x = 0; x < 4; x++) {
            PaulaChannel& ch = p.channels[x];
            if (!ch.active)
                continue;
            if (ch.countdown > 1) {
                ch.countdown -= 1;
                continue;
            }
            ch.countdown = effective_period(ch);
            if (ch.byte_phase == 0) {
                ch.out = (int8_t)(ch.data_word >> 8);
                ch.byte_phase = 1;
            } else {
                ch.out = (int8_t)(ch.data_word & 0xFF);
                paula_fetch(m, x);
            }
        }
        mix.left_sum += volume(c[0]) * c[0].out + volume(c[3]) * c[3].out;
        mix.right_sum += volume(c[2]) * c[2].out + volume(c[1]) * c[1].out;
        mix.clocks += 1;
        clock += 1;
        // Bresenham step from the colour clock to the output rate: one frame
        // whenever the accumulator would pass a whole colour-clock second.
        if (p.rate_acc + OUTPUT_HZ <= COLOUR_CLOCK_HZ - 1) {
            p.rate_acc += OUTPUT_HZ;
            continue;
        }
        p.rate_acc = p.rate_acc + OUTPUT_HZ - COLOUR_CLOCK_HZ;
        emit_frame(m);
    }
    p.fetch_due = 0;
}

// The colour clock, counted from now, at which the first active channel
// fetches its next word: at the end of its period when the low byte is
// playing, a period later when the high byte is; none when no channel
// plays.
static uint32_t fetch_distance(const PaulaState& p)
{
    uint32_t distance = UINT32_MAX;
    for (const PaulaChannel& ch : p.channels) {
        if (!ch.active)
            continue;
        uint32_t first = ch.countdown ? ch.countdown : 1;
        uint32_t fetch = ch.byte_phase == 0 ? first + effective_period(ch) : first;
        if (fetch < distance)
            distance = fetch;
    }
    return distance;
}

void paula_audio_pass(Machine& m, uint32_t colour_clocks)
{
    PaulaState& p = m.paula;
    if (!p.fetch_due)
        p.fetch_due = fetch_distance(p);
    uint32_t pending = p.pending + colour_clocks;
    if (pending >= p.fetch_due || pending > UINT16_MAX) {
        p.pending = 0;
        paula_audio_run(m, pending);
        return;
    }
    p.pending = (uint16_t)pending;
}

uint64_t paula_due(const Machine& m)
{
    const PaulaState& p = m.paula;
    uint32_t fetch = p.fetch_due ? p.fetch_due : fetch_distance(p);
    if (fetch == UINT32_MAX)
        return UINT64_MAX;
    // paula_audio_pass runs the channels once the colour clocks passed on
    // reach the fetch; the scheduler passes half the cycles, carrying the
    // odd one.
    uint64_t clocks = fetch > p.pending ? fetch - p.pending : 0;
    return clocks ? 2 * clocks - p.odd_cycle : 0;
}

void paula_audio_flush(Machine& m)
{
    uint32_t pending = m.paula.pending;
    if (!pending)
        return;
    m.paula.pending = 0;
    paula_audio_run(m, pending);
}
