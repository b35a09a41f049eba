// audio.device (page 7 of the reserved range): allocation of Paula's four
// channels and queues of sample writes on them. The device drives the
// channels through the custom registers, as a program would, and counts the
// channel interrupts, one at the start of every cycle of a sample, to know
// when a write has played the cycles it asked for. Allocation never waits
// and never takes a channel from its owner.
#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/structs.h"
#include "core/os/vectors.h"
#include "core/os/build.h"

constexpr uint32_t AUDIO_NAME = 0xC04A00;

// IOAudio: an IORequest, then ioa_AllocKey u16 +32, ioa_Data +34,
// ioa_Length +38, ioa_Period u16 +42, ioa_Volume u16 +44, ioa_Cycles u16
// +46, ioa_WriteMsg (a Message) +48. io_Unit is the channel mask.
constexpr uint32_t IOA_ALLOCKEY = 32;
constexpr uint32_t IOA_DATA = 34;
constexpr uint32_t IOA_LENGTH = 38;
constexpr uint32_t IOA_PERIOD = 42;
constexpr uint32_t IOA_VOLUME = 44;
constexpr uint32_t IOA_CYCLES = 46;
constexpr uint32_t IOA_WRITEMSG = 48;

constexpr uint8_t ADIOF_PERVOL = 0x10;
constexpr uint8_t ADIOF_SYNCCYCLE = 0x20;
constexpr uint8_t ADIOF_NOWAIT = 0x40;
constexpr uint8_t ADIOF_WRITEMESSAGE = 0x80;
constexpr int8_t IOERR_ABORTED = -2;
constexpr int8_t ADIOERR_NOALLOCATION = -10;
constexpr int8_t ADIOERR_ALLOCFAILED = -11;

constexpr uint16_t CMD_RESET = 1;
constexpr uint16_t CMD_WRITE = 3;
constexpr uint16_t CMD_FLUSH = 8;
constexpr uint16_t ADCMD_FREE = 9;
constexpr uint16_t ADCMD_FINISH = 11;
constexpr uint16_t ADCMD_PERVOL = 12;
constexpr uint16_t ADCMD_ALLOCATE = 32;

constexpr uint32_t AUD0LCH = 0xDFF0A0; // channel c's registers are 16 bytes apart
constexpr uint32_t AUD_LCL = 2;
constexpr uint32_t AUD_LEN = 4;
constexpr uint32_t AUD_PER = 6;
constexpr uint32_t AUD_VOL = 8;
constexpr uint32_t DMACON = 0xDFF096;
constexpr uint16_t SETCLR = 0x8000;
constexpr uint16_t DMAEN = 0x0200;
constexpr uint16_t AUD0_INT = 0x0080; // INTENA and INTREQ bit of channel 0; 1-3 follow

constexpr int MAX_WRITES = 8;
// The bus has 24 address lines, so an allocation map longer than that only
// repeats itself.
constexpr uint32_t MAP_REACH = 0x1000000;

static uint32_t aud_reg(int channel, uint32_t offset)
{
    return AUD0LCH + 16 * (uint32_t)channel + offset;
}

static uint16_t channel_int(int channel)
{
    return (uint16_t)(AUD0_INT << channel);
}

static uint8_t request_flags(Machine& m, uint32_t request)
{
    return hle_r8(m, request + IO_FLAGS);
}

// The entries of a channel's queue; a state file cannot make it reach past
// the array.
static int queued(const AudioDeviceChannel& ch)
{
    return ch.queued > MAX_WRITES ? MAX_WRITES : ch.queued;
}

static uint32_t remove_write(AudioDeviceChannel& ch, int index)
{
    int count = queued(ch);
    uint32_t request = ch.queue[index];
    for (int i = index + 1; i < count; i++)
        ch.queue[i - 1] = ch.queue[i];
    ch.queue[count - 1] = 0;
    ch.queued = (uint8_t)(count - 1);
    return request;
}

static void reply(Machine& m, uint32_t request, int8_t error)
{
    hle_w8(m, request + IO_ERROR, (uint8_t)error);
    hle_reply_msg(m, request);
}

static void stop_channel(Machine& m, int channel)
{
    hle_w16(m, DMACON, (uint16_t)(1u << channel));
    hle_w16(m, INTENA, channel_int(channel));
    hle_w16(m, INTREQ, channel_int(channel));
}

// Stops the channel and gives every queued write back, oldest first.
static void stop_and_flush(Machine& m, int channel)
{
    stop_channel(m, channel);
    AudioDeviceChannel& ch = m.hle.audio_channels[channel];
    while (queued(ch) > 0)
        reply(m, remove_write(ch, 0), IOERR_ABORTED);
}

// Where a write's sample lies, into Paula's registers. The location keeps
// only the bits the chip has, so a sample outside chip RAM plays whatever
// chip RAM lies at the wrapped address; DMA never reads anything else.
static void load_sample(Machine& m, int channel, uint32_t request)
{
    uint32_t data = hle_r32(m, request + IOA_DATA);
    hle_w16(m, aud_reg(channel, 0), (uint16_t)(data >> 16));
    hle_w16(m, aud_reg(channel, AUD_LCL), (uint16_t)data);
    hle_w16(m, aud_reg(channel, AUD_LEN), (uint16_t)(hle_r32(m, request + IOA_LENGTH) / 2));
}

static void set_period_volume(Machine& m, int channel, uint32_t request)
{
    hle_w16(m, aud_reg(channel, AUD_PER), hle_r16(m, request + IOA_PERIOD));
    hle_w16(m, aud_reg(channel, AUD_VOL), hle_r16(m, request + IOA_VOLUME));
}

// A write asking for its write message gets it as it starts playing,
// whether the channel starts afresh with it or moves on to it from the
// write before.
static void reply_write_message(Machine& m, uint32_t write)
{
    uint32_t message = write + IOA_WRITEMSG;
    if ((request_flags(m, write) & ADIOF_WRITEMESSAGE) && hle_r32(m, message + MN_REPLYPORT))
        hle_reply_msg(m, message);
}

// Starts the oldest queued write. Paula raises the channel interrupt as the
// DMA starts, which counts as the start of the first cycle.
static void aud_start(Machine& m, int channel)
{
    AudioDeviceChannel& ch = m.hle.audio_channels[channel];
    uint32_t write = ch.queue[0];
    uint8_t flags = request_flags(m, write);
    if (flags & ADIOF_PERVOL)
        set_period_volume(m, channel, write);
    load_sample(m, channel, write);
    ch.cycle_count = 0;
    ch.preloaded = 0;
    ch.finishing = 0;
    hle_w16(m, INTENA, SETCLR | channel_int(channel));
    hle_w16(m, DMACON, (uint16_t)(SETCLR | DMAEN | 1u << channel));
    reply_write_message(m, write);
}

// The playing write ends now with the given error; the next one starts.
static void end_playing(Machine& m, int channel, int8_t error)
{
    AudioDeviceChannel& ch = m.hle.audio_channels[channel];
    stop_channel(m, channel);
    reply(m, remove_write(ch, 0), error);
    if (queued(ch) > 0)
        aud_start(m, channel);
}

// The first set of the allocation map none of whose channels is taken wins.
static int32_t aud_allocate(Machine& m, uint32_t request)
{
    HleState& h = m.hle;
    if (hle_r16(m, request + IOA_ALLOCKEY) == 0) {
        h.audio_key_seq = (uint16_t)(h.audio_key_seq + 1);
        hle_w16(m, request + IOA_ALLOCKEY, h.audio_key_seq);
    }
    uint16_t key = hle_r16(m, request + IOA_ALLOCKEY);
    uint32_t map = hle_r32(m, request + IOA_DATA);
    uint32_t length = hle_r32(m, request + IOA_LENGTH);
    if (length == 0) {
        hle_w32(m, request + IO_UNIT, 0);
        return 0;
    }
    if (length > MAP_REACH)
        length = MAP_REACH;
    for (uint32_t i = 0; i < length; i++) {
        uint8_t set = hle_r8(m, map + i) & 0xF;
        bool available = true;
        for (int c = 0; c < 4; c++)
            if ((set & 1u << c) && h.audio_channels[c].allocated)
                available = false;
        if (!available)
            continue;
        for (int c = 0; c < 4; c++) {
            if (!(set & 1u << c))
                continue;
            stop_and_flush(m, c);
            AudioDeviceChannel& ch = h.audio_channels[c];
            ch.allocated = 1;
            ch.key = key;
            ch.precedence = (int8_t)hle_r8(m, request + LN_PRI);
            uint32_t vector = EXEC_INTVECTS + 12 * (uint32_t)(7 + c);
            hle_w32(m, vector, (uint32_t)c);
            hle_w32(m, vector + 4, HLE_AUDIO_INTERRUPT);
        }
        hle_w32(m, request + IO_UNIT, set);
        return 0;
    }
    if (request_flags(m, request) & ADIOF_NOWAIT) {
        hle_w32(m, request + IO_UNIT, 0);
        return ADIOERR_ALLOCFAILED;
    }
    amiga_fatal(m, "audio.device: ADCMD_ALLOCATE would wait or steal a channel; not implemented");
    return ADIOERR_ALLOCFAILED;
}

int32_t hle_audio_open(Machine& m, uint32_t request)
{
    hle_w32(m, request + IO_DEVICE, HLE_AUDIO_BASE);
    int32_t error = aud_allocate(m, request);
    hle_w8(m, request + IO_ERROR, (uint8_t)error);
    if (error)
        hle_w32(m, request + IO_DEVICE, 0xFFFFFFFF);
    else
        hle_open_count_add(m, HLE_AUDIO_BASE, 1);
    return error;
}

static bool owns(const AudioDeviceChannel& ch, uint16_t key)
{
    return ch.allocated && ch.key == key;
}

static int queue_write(Machine& m, uint32_t request)
{
    uint32_t unit = hle_r32(m, request + IO_UNIT) & 0xF;
    uint16_t key = hle_r16(m, request + IOA_ALLOCKEY);
    int channel = 0;
    while (channel < 4 && !(unit & 1u << channel))
        channel++;
    if (channel == 4 || !owns(m.hle.audio_channels[channel], key)) {
        hle_w8(m, request + IO_ERROR, (uint8_t)ADIOERR_NOALLOCATION);
        return 1;
    }
    AudioDeviceChannel& ch = m.hle.audio_channels[channel];
    if (queued(ch) >= MAX_WRITES) {
        amiga_fatal(m, "audio.device: more than %d writes queued on channel %d", MAX_WRITES, channel);
        return 1;
    }
    hle_w32(m, request + IO_UNIT, 1u << channel);
    hle_w8(m, request + IO_FLAGS, (uint8_t)(request_flags(m, request) & ~IOF_QUICK));
    hle_w8(m, request + LN_TYPE, NT_MESSAGE);
    int index = queued(ch);
    ch.queue[index] = request;
    ch.queued = (uint8_t)(index + 1);
    if (index == 0)
        aud_start(m, channel);
    return 0;
}

// The commands that act on every channel of io_Unit that the request's key
// owns; a channel it does not own gives -10 and is left alone.
static void channel_command(Machine& m, uint32_t request, uint16_t command)
{
    uint8_t flags = request_flags(m, request);
    if (command == ADCMD_PERVOL && (flags & ADIOF_SYNCCYCLE)) {
        amiga_fatal(m, "audio.device: ADCMD_PERVOL with ADIOF_SYNCCYCLE is not implemented");
        return;
    }
    uint32_t unit = hle_r32(m, request + IO_UNIT) & 0xF;
    uint16_t key = hle_r16(m, request + IOA_ALLOCKEY);
    uint32_t matched = 0;
    for (int c = 0; c < 4; c++) {
        if (!(unit & 1u << c))
            continue;
        AudioDeviceChannel& ch = m.hle.audio_channels[c];
        if (!owns(ch, key)) {
            hle_w8(m, request + IO_ERROR, (uint8_t)ADIOERR_NOALLOCATION);
            continue;
        }
        matched |= 1u << c;
        switch (command) {
        case CMD_RESET:
        case ADCMD_FREE:
            stop_and_flush(m, c);
            hle_w16(m, aud_reg(c, AUD_PER), 0);
            hle_w16(m, aud_reg(c, AUD_VOL), 0);
            if (command == ADCMD_FREE) {
                ch.allocated = 0;
                ch.key = 0;
            }
            break;
        case CMD_FLUSH:
            stop_and_flush(m, c);
            break;
        case ADCMD_FINISH:
            if (queued(ch) == 0)
                break;
            if (flags & ADIOF_SYNCCYCLE)
                ch.finishing = 1;
            else
                end_playing(m, c, IOERR_ABORTED);
            break;
        case ADCMD_PERVOL:
            if (queued(ch) > 0)
                set_period_volume(m, c, request);
            break;
        default:
            break;
        }
    }
    hle_w32(m, request + IO_UNIT, matched);
}

int hle_audio_io(Machine& m, uint32_t request)
{
    hle_w8(m, request + IO_ERROR, 0);
    uint16_t command = hle_r16(m, request + IO_COMMAND);
    switch (command) {
    case CMD_WRITE:
        return queue_write(m, request);
    case CMD_RESET:
    case CMD_FLUSH:
    case ADCMD_FREE:
    case ADCMD_FINISH:
    case ADCMD_PERVOL:
        channel_command(m, request, command);
        return 1;
    case ADCMD_ALLOCATE:
        hle_w8(m, request + IO_ERROR, (uint8_t)aud_allocate(m, request));
        return 1;
    default:
        amiga_fatal(m, "audio.device command %u is not implemented", command);
        return 1;
    }
}

// As the playing write's last cycle begins, Paula has taken its location
// and length; the next write's go into its registers now, so that the chip
// moves on to it without a gap. A write that sets its own period and volume
// is started afresh instead. True when the next write was loaded.
static bool preload_at_last_cycle(Machine& m, int channel)
{
    AudioDeviceChannel& ch = m.hle.audio_channels[channel];
    uint32_t cycles = hle_r16(m, ch.queue[0] + IOA_CYCLES);
    if (ch.cycle_count != cycles || queued(ch) < 2 || (request_flags(m, ch.queue[1]) & ADIOF_PERVOL))
        return false;
    load_sample(m, channel, ch.queue[1]);
    ch.preloaded = 1;
    return true;
}

void hle_audio_interrupt(Machine& m, int channel)
{
    channel &= 3;
    AudioDeviceChannel& ch = m.hle.audio_channels[channel];
    hle_w16(m, INTREQ, channel_int(channel));
    if (queued(ch) == 0) {
        stop_channel(m, channel);
        return;
    }
    uint32_t n = ch.cycle_count;
    ch.cycle_count = n + 1;
    uint32_t cycles = hle_r16(m, ch.queue[0] + IOA_CYCLES);
    if (ch.finishing) {
        if (n == 0)
            return;
    } else {
        if (cycles == 0)
            return; // repeats until it is stopped
        if (preload_at_last_cycle(m, channel) || n + 1 <= cycles)
            return;
    }
    if (ch.preloaded) {
        // The next write is playing its first cycle, which may be its last.
        reply(m, remove_write(ch, 0), 0);
        ch.cycle_count = 1;
        ch.preloaded = 0;
        ch.finishing = 0;
        reply_write_message(m, ch.queue[0]);
        preload_at_last_cycle(m, channel);
        return;
    }
    end_playing(m, channel, 0);
}

void hle_audio_abort(Machine& m, uint32_t request)
{
    for (int c = 0; c < 4; c++) {
        AudioDeviceChannel& ch = m.hle.audio_channels[c];
        for (int i = 0; i < queued(ch); i++) {
            if (ch.queue[i] != request)
                continue;
            if (i == 0) {
                end_playing(m, c, IOERR_ABORTED);
                return;
            }
            // The write whose sample already waits in Paula's registers is
            // going: the playing write's sample goes back, so that the chip
            // never moves on to a sample that was given back.
            if (i == 1 && ch.preloaded) {
                load_sample(m, c, ch.queue[0]);
                ch.preloaded = 0;
            }
            reply(m, remove_write(ch, i), IOERR_ABORTED);
            return;
        }
    }
}

// A program that opens the device for each scene of a game must find its
// channels free again when it opens the next.
void hle_audio_close(Machine& m, uint32_t request)
{
    channel_command(m, request, ADCMD_FREE);
    hle_open_count_add(m, HLE_AUDIO_BASE, -1);
}

static void begin_io(Machine& m)
{
    uint32_t request = m.cpu.a[1];
    int done = hle_audio_io(m, request);
    if (!m.fatal && done && !(request_flags(m, request) & IOF_QUICK))
        hle_reply_msg(m, request);
}

static void abort_io(Machine& m)
{
    hle_audio_abort(m, m.cpu.a[1]);
    m.cpu.d[0] = 0;
}

static const HleVector audio_vectors[] = {
    {30, "BeginIO", hle_done<begin_io>},
    {36, "AbortIO", hle_done<abort_io>},
};

const HleVectorTable hle_audio_vectors = {"audio.device", HLE_PAGE_AUDIO, HLE_AUDIO_BASE, 36, audio_vectors};

void hle_audio_build(Machine& m)
{
    hle_build_library(m, {hle_audio_vectors, 34, NT_DEVICE, 34, 0, AUDIO_NAME});
    hle_add_tail(m, EXEC_DEVICELIST, HLE_AUDIO_BASE);
}
