// audio.device: channel allocation, the write queue driven by the channel
// interrupts, the channel commands, AbortIO, and a program's writes played
// by Paula into the audio ring.
#include "tests/os/exec_fixture.h"

#include <algorithm>
#include <vector>

#include "asm/audio_messages.h"
#include "asm/audio_writes.h"
#include "core/machine/boot.h"

namespace {

constexpr uint16_t CMD_RESET = 1, CMD_WRITE = 3, CMD_FLUSH = 8, ADCMD_FREE = 9, ADCMD_FINISH = 11,
                   ADCMD_PERVOL = 12, ADCMD_ALLOCATE = 32;
constexpr uint8_t PERVOL = 0x10, SYNCCYCLE = 0x20, NOWAIT = 0x40, WRITEMESSAGE = 0x80;
constexpr int8_t ABORTED = -2, NOALLOCATION = -10, ALLOCFAILED = -11;
constexpr uint32_t MAP = WORK + 0x80; // allocation maps
constexpr uint32_t AUDIO_VECTORS = HLE_EXEC_BASE + 84 + 12 * 7; // IntVects[7]: AUD0

// IOAudio requests on the reply port of ExecPorts, 0x80 bytes apart.
struct Audio : ExecPorts {
    uint32_t req(int i) const { return WORK + 0x1000 + 0x80 * (uint32_t)i; }
    void SetUp() override
    {
        ExecPorts::SetUp();
        for (int i = 0; i < 12; i++) {
            poke32(m, req(i) + 14, reply);
            poke16(m, req(i) + 18, 68);
        }
    }
    int8_t error(uint32_t request) const { return (int8_t)peek8(request + 31); }
    uint32_t unit(uint32_t request) const { return peek32(m, request + 24); }
    uint16_t key(uint32_t request) const { return peek16(m, request + 32); }
    void set_map(uint32_t request, const std::vector<uint8_t>& map, uint8_t flags = 0, int8_t pri = 0)
    {
        poke_bytes(m, MAP, map.data(), map.size());
        poke32(m, request + 34, MAP);
        poke32(m, request + 38, (uint32_t)map.size());
        poke8(request + 30, flags);
        poke8(request + 9, (uint8_t)pri);
    }
    int32_t open(uint32_t request, const std::vector<uint8_t>& map, uint8_t flags = 0, int8_t pri = 0)
    {
        set_map(request, map, flags, pri);
        return hle_audio_open(m, request);
    }
    // A CMD_WRITE of the channels in mask under the key of owner.
    int write(uint32_t request, uint32_t owner, uint32_t mask, uint32_t data, uint32_t length,
              uint16_t cycles, uint8_t flags = 0, uint16_t period = 0, uint16_t volume = 0)
    {
        poke32(m, request + 20, HLE_AUDIO_BASE);
        poke32(m, request + 24, mask);
        poke16(m, request + 28, CMD_WRITE);
        poke8(request + 30, flags);
        poke16(m, request + 32, key(owner));
        poke32(m, request + 34, data);
        poke32(m, request + 38, length);
        poke16(m, request + 42, period);
        poke16(m, request + 44, volume);
        poke16(m, request + 46, cycles);
        return hle_audio_io(m, request);
    }
    int command(uint32_t request, uint32_t owner, uint16_t cmd, uint32_t mask, uint8_t flags = 0)
    {
        poke32(m, request + 24, mask);
        poke16(m, request + 28, cmd);
        poke8(request + 30, flags);
        poke16(m, request + 32, key(owner));
        return hle_audio_io(m, request);
    }
    // BeginIO through the device's own vector.
    void begin_io(uint32_t request)
    {
        m.cpu.a[1] = request;
        call(0x7000 + 30);
        expect_returned();
    }
    const PaulaChannel& channel(int c) const { return m.paula.channels[c]; }
    bool playing(int c) const { return (m.paula.dmacon & 0x0200) && (m.paula.dmacon & 1u << c); }
    std::vector<uint32_t> replies() const { return nodes(reply + 20); }
    const AudioDeviceChannel& device(int c) const { return m.hle.audio_channels[c]; }
    // A cleared machine with a new system image, for the next case of a table.
    void fresh()
    {
        amiga_init(m);
        m.log = log_recorder_line;
        SetUp();
    }
};

TEST_F(Audio, AllocationTakesTheFirstSetOfTheMapThatIsFree)
{
    const uint16_t opened = peek16(m, HLE_AUDIO_BASE + 32);
    EXPECT_EQ(open(req(0), {3, 5, 10, 12}, 0, 5), 0);
    EXPECT_EQ(peek32(m, req(0) + 20), HLE_AUDIO_BASE);
    EXPECT_EQ(unit(req(0)), 3u);
    EXPECT_EQ(key(req(0)), 1);
    EXPECT_EQ(error(req(0)), 0);
    EXPECT_EQ(peek16(m, HLE_AUDIO_BASE + 32), opened + 1);
    for (int c : {0, 1}) {
        EXPECT_EQ(device(c).allocated, 1) << c;
        EXPECT_EQ(device(c).key, 1) << c;
        EXPECT_EQ(device(c).precedence, 5) << c;
        EXPECT_EQ(peek32(m, AUDIO_VECTORS + 12 * c), (uint32_t)c) << "iv_Data";
        EXPECT_EQ(peek32(m, AUDIO_VECTORS + 12 * c + 4), HLE_AUDIO_INTERRUPT) << "iv_Code";
    }
    EXPECT_EQ(peek32(m, AUDIO_VECTORS + 12 * 2 + 4), 0u);

    // 3, 5 and 10 each hold a taken channel; 12 is free.
    EXPECT_EQ(open(req(1), {3, 5, 10, 12}), 0);
    EXPECT_EQ(unit(req(1)), 12u);
    EXPECT_EQ(key(req(1)), 2);

    // A request that brings its own key keeps it; an empty map takes nothing.
    poke16(m, req(2) + 32, 0x4242);
    EXPECT_EQ(open(req(2), {}), 0);
    EXPECT_EQ(unit(req(2)), 0u);
    EXPECT_EQ(key(req(2)), 0x4242);
    EXPECT_EQ(fatal(), "");
}

TEST_F(Audio, ATakenChannelIsNeverStolenWhateverThePrecedence)
{
    ASSERT_EQ(open(req(0), {1}, 0, -100), 0);
    // Refused at once with ADIOF_NOWAIT.
    const uint16_t opened = peek16(m, HLE_AUDIO_BASE + 32);
    EXPECT_EQ(open(req(1), {1}, NOWAIT, 127), ALLOCFAILED);
    EXPECT_EQ(error(req(1)), ALLOCFAILED);
    EXPECT_EQ(unit(req(1)), 0u);
    EXPECT_EQ(peek32(m, req(1) + 20), 0xFFFFFFFFu);
    EXPECT_EQ(peek16(m, HLE_AUDIO_BASE + 32), opened);
    EXPECT_EQ(device(0).key, key(req(0)));

    // ADCMD_ALLOCATE through BeginIO gives the same answer.
    poke32(m, req(2) + 20, HLE_AUDIO_BASE);
    poke16(m, req(2) + 28, ADCMD_ALLOCATE);
    set_map(req(2), {1, 3}, NOWAIT, 127);
    begin_io(req(2));
    EXPECT_EQ(error(req(2)), ALLOCFAILED);
    EXPECT_EQ(replies(), std::vector<uint32_t>{req(2)});
    EXPECT_EQ(device(0).key, key(req(0)));

    // Without it the request would have to wait, which is not provided.
    EXPECT_EQ(open(req(3), {1}, 0, 127), ALLOCFAILED);
    EXPECT_EQ(fatal(), "audio.device: ADCMD_ALLOCATE would wait or steal a channel; not implemented");
}

TEST_F(Audio, TwoWritesFollowEachOtherWithoutAGap)
{
    ASSERT_EQ(open(req(0), {1}), 0);
    EXPECT_EQ(write(req(1), req(0), 1, 0x20000, 16, 2, PERVOL, 300, 64), 0);
    EXPECT_EQ(write(req(2), req(0), 1, 0x20100, 32, 2), 0);
    EXPECT_EQ(peek8(req(1) + 8), 5) << "NT_MESSAGE while queued";
    EXPECT_EQ(channel(0).loc, 0x20000u);
    EXPECT_EQ(channel(0).len, 8);
    EXPECT_EQ(channel(0).per, 300);
    EXPECT_EQ(channel(0).vol, 64);
    EXPECT_TRUE(playing(0));
    EXPECT_EQ(m.paula.intena & 0x0080, 0x0080);
    EXPECT_EQ(m.paula.intreq & 0x0080, 0x0080) << "the DMA start asks for the next sample";

    hle_audio_interrupt(m, 0); // the first cycle of the first write begins
    EXPECT_EQ(m.paula.intreq & 0x0080, 0);
    EXPECT_EQ(device(0).cycle_count, 1u);
    EXPECT_EQ(device(0).preloaded, 0);
    hle_audio_interrupt(m, 0); // its second and last: the next sample goes in
    EXPECT_EQ(device(0).preloaded, 1);
    EXPECT_EQ(channel(0).loc, 0x20100u);
    EXPECT_EQ(channel(0).len, 16);
    EXPECT_TRUE(replies().empty());
    hle_audio_interrupt(m, 0); // the second write's first cycle
    EXPECT_EQ(replies(), std::vector<uint32_t>{req(1)});
    EXPECT_EQ(error(req(1)), 0);
    EXPECT_TRUE(playing(0)) << "DMA went on";
    EXPECT_EQ(device(0).cycle_count, 1u);
    EXPECT_EQ(device(0).preloaded, 0);
    EXPECT_EQ(device(0).queued, 1);
    hle_audio_interrupt(m, 0);
    EXPECT_TRUE(playing(0));
    hle_audio_interrupt(m, 0); // both cycles played, nothing follows
    EXPECT_EQ(replies(), (std::vector<uint32_t>{req(1), req(2)}));
    EXPECT_FALSE(playing(0));
    EXPECT_EQ(m.paula.intena & 0x0080, 0);
    EXPECT_EQ(device(0).queued, 0);
    EXPECT_EQ(fatal(), "");
}

// Double-buffered streaming: one-cycle writes queued up front follow each
// other at every switch, not only at every second one.
TEST_F(Audio, AChainOfOneCycleWritesPlaysWithoutAGap)
{
    ASSERT_EQ(open(req(0), {1}), 0);
    for (int i = 1; i <= 4; i++)
        write(req(i), req(0), 1, 0x20000 + 0x100 * (uint32_t)i, 8, 1, i == 1 ? PERVOL : 0, 300, 64);
    for (int i = 1; i <= 3; i++) {
        hle_audio_interrupt(m, 0); // write i begins its only cycle
        EXPECT_EQ(device(0).preloaded, 1) << i;
        EXPECT_EQ(channel(0).loc, 0x20000u + 0x100 * (uint32_t)(i + 1)) << "write " << i + 1
                                                                        << " is loaded next";
        EXPECT_TRUE(playing(0)) << i;
        EXPECT_EQ(replies().size(), (size_t)(i - 1));
    }
    hle_audio_interrupt(m, 0); // the fourth begins
    EXPECT_EQ(replies(), (std::vector<uint32_t>{req(1), req(2), req(3)}));
    EXPECT_TRUE(playing(0));
    EXPECT_EQ(device(0).preloaded, 0) << "nothing follows";
    hle_audio_interrupt(m, 0);
    EXPECT_EQ(replies().size(), 4u);
    EXPECT_FALSE(playing(0));
    EXPECT_EQ(fatal(), "");
}

// A program that opens audio.device for each scene and closes it again.
TEST_F(Audio, CloseDeviceGivesTheChannelsBack)
{
    const uint16_t opened = peek16(m, HLE_AUDIO_BASE + 32);
    for (int scene = 0; scene < 3; scene++) {
        SCOPED_TRACE(scene);
        ASSERT_EQ(open(req(0), {3}), 0) << fatal();
        EXPECT_EQ(unit(req(0)), 3u);
        write(req(1), req(0), 2, 0x20000, 8, 0, PERVOL, 300, 64);
        EXPECT_TRUE(playing(1));
        m.cpu.a[1] = req(0);
        call(450); // exec CloseDevice
        expect_returned();
        EXPECT_EQ(device(0).allocated, 0);
        EXPECT_EQ(device(1).allocated, 0);
        EXPECT_FALSE(playing(1));
        ASSERT_EQ(replies(), std::vector<uint32_t>{req(1)}) << "the write given back";
        EXPECT_EQ(error(req(1)), ABORTED);
        EXPECT_EQ(channel(1).vol, 0);
        EXPECT_EQ(peek16(m, HLE_AUDIO_BASE + 32), opened) << "lib_OpenCnt";
        hle_rem_head(m, reply + 20);
    }
    // Another opener's channels stay with it.
    ASSERT_EQ(open(req(2), {1}), 0);
    ASSERT_EQ(open(req(3), {2}), 0);
    m.cpu.a[1] = req(3);
    call(450);
    EXPECT_EQ(device(0).allocated, 1);
    EXPECT_EQ(device(1).allocated, 0);
    EXPECT_EQ(peek16(m, HLE_AUDIO_BASE + 32), opened + 1);
    // A request whose OpenDevice failed has nothing to give back.
    EXPECT_EQ(open(req(4), {1}, NOWAIT), ALLOCFAILED);
    m.cpu.a[1] = req(4);
    call(450);
    EXPECT_EQ(device(0).allocated, 1);
    EXPECT_EQ(peek16(m, HLE_AUDIO_BASE + 32), opened + 1);
    EXPECT_EQ(fatal(), "");
}

TEST_F(Audio, PeriodAndVolumeComeWithAWriteOnlyWhenItAsks)
{
    ASSERT_EQ(open(req(0), {2}), 0);
    write(req(1), req(0), 2, 0x20000, 8, 1, PERVOL, 400, 40);
    write(req(2), req(0), 2, 0x20100, 8, 1);
    write(req(3), req(0), 2, 0x20200, 8, 1, PERVOL, 500, 20);
    EXPECT_EQ(channel(1).per, 400);
    hle_audio_interrupt(m, 1); // the last cycle of the first: the second needs no new period
    EXPECT_EQ(channel(1).loc, 0x20100u);
    hle_audio_interrupt(m, 1);
    EXPECT_EQ(replies(), std::vector<uint32_t>{req(1)});
    EXPECT_EQ(channel(1).per, 400);
    EXPECT_EQ(channel(1).vol, 40);
    // The third changes the period, so it is not slipped in behind the
    // second: the channel stops and starts again with it.
    hle_audio_interrupt(m, 1);
    EXPECT_EQ(replies(), (std::vector<uint32_t>{req(1), req(2)}));
    EXPECT_EQ(channel(1).loc, 0x20200u);
    EXPECT_EQ(channel(1).per, 500);
    EXPECT_EQ(channel(1).vol, 20);
    EXPECT_TRUE(playing(1));
    EXPECT_EQ(device(1).cycle_count, 0u);

    // ADCMD_PERVOL changes the playing write at once.
    poke16(m, req(4) + 42, 600);
    poke16(m, req(4) + 44, 10);
    EXPECT_EQ(command(req(4), req(0), ADCMD_PERVOL, 2), 1);
    EXPECT_EQ(channel(1).per, 600);
    EXPECT_EQ(channel(1).vol, 10);
    EXPECT_EQ(error(req(4)), 0);
    command(req(4), req(0), ADCMD_PERVOL, 2, SYNCCYCLE);
    EXPECT_EQ(fatal(), "audio.device: ADCMD_PERVOL with ADIOF_SYNCCYCLE is not implemented");
}

TEST_F(Audio, AWriteMessageTellsWhenTheWriteStarts)
{
    ASSERT_EQ(open(req(0), {1}), 0);
    const uint32_t message = req(2) + 48;
    poke32(m, message + 14, reply);
    write(req(1), req(0), 1, 0x20000, 8, 1);
    write(req(2), req(0), 1, 0x20100, 8, 1, WRITEMESSAGE | PERVOL, 200, 64);
    EXPECT_TRUE(replies().empty()) << "queued, not started";
    hle_audio_interrupt(m, 0);
    hle_audio_interrupt(m, 0);
    EXPECT_EQ(replies(), (std::vector<uint32_t>{req(1), message}));
    EXPECT_EQ(peek8(message + 8), 7);
}

// A write that follows another without a gap starts from the sample loaded
// as the one before began its last cycle; its write message comes as it
// starts, just after the one before is replied.
TEST_F(Audio, AWriteThatStartsFromItsPreloadSendsItsWriteMessage)
{
    struct Case {
        const char* what;
        std::vector<uint16_t> cycles; // of each write, all asking for their messages
        int interrupts;
        std::vector<std::string> replies; // "rN" the write N, "mN" its write message
    } cases[] = {
        {"four one-cycle writes", {1, 1, 1, 1}, 4, {"m1", "r1", "m2", "r2", "m3", "r3", "m4"}},
        {"a one-cycle write, then another", {1, 1}, 2, {"m1", "r1", "m2"}},
        {"a two-cycle write, then a one-cycle one", {2, 1}, 3, {"m1", "r1", "m2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        ASSERT_EQ(open(req(0), {1}), 0);
        for (uint32_t i = 1; i <= c.cycles.size(); i++) {
            poke32(m, req(i) + 48 + 14, reply);
            write(req(i), req(0), 1, 0x20000 + 0x100 * i, 8, c.cycles[i - 1],
                  (uint8_t)(WRITEMESSAGE | (i == 1 ? PERVOL : 0)), 300, 64);
        }
        for (int i = 0; i < c.interrupts; i++)
            hle_audio_interrupt(m, 0);
        std::vector<std::string> names;
        for (uint32_t node : replies()) {
            uint32_t i = (node - req(1)) / 0x80;
            names.push_back((node == req(1 + i) ? "r" : "m") + std::to_string(1 + i));
        }
        EXPECT_EQ(names, c.replies);
        EXPECT_TRUE(playing(0)) << "the last write plays";
        EXPECT_EQ(fatal(), "");
    }
}

TEST_F(Audio, EndlessWritesEndByFinishFlushOrAbort)
{
    ASSERT_EQ(open(req(0), {1}), 0);
    write(req(1), req(0), 1, 0x20000, 8, 0);
    write(req(2), req(0), 1, 0x20100, 8, 0);
    for (int i = 0; i < 5; i++)
        hle_audio_interrupt(m, 0);
    EXPECT_TRUE(replies().empty()) << "cycles 0 repeats";
    EXPECT_EQ(channel(0).loc, 0x20000u);

    // ADIOF_SYNCCYCLE: at the next cycle's start, with io_Error 0.
    EXPECT_EQ(command(req(5), req(0), ADCMD_FINISH, 1, SYNCCYCLE), 1);
    EXPECT_TRUE(replies().empty());
    hle_audio_interrupt(m, 0);
    EXPECT_EQ(replies(), std::vector<uint32_t>{req(1)});
    EXPECT_EQ(error(req(1)), 0);
    EXPECT_EQ(channel(0).loc, 0x20100u) << "the next one started";

    // Without it: at once, as aborted.
    write(req(3), req(0), 1, 0x20200, 8, 0);
    command(req(5), req(0), ADCMD_FINISH, 1);
    EXPECT_EQ(replies(), (std::vector<uint32_t>{req(1), req(2)}));
    EXPECT_EQ(error(req(2)), ABORTED);
    EXPECT_EQ(channel(0).loc, 0x20200u);

    // CMD_FLUSH gives every write back, oldest first, and stops the channel.
    write(req(4), req(0), 1, 0x20300, 8, 0);
    EXPECT_EQ(command(req(5), req(0), CMD_FLUSH, 1), 1);
    EXPECT_EQ(replies(), (std::vector<uint32_t>{req(1), req(2), req(3), req(4)}));
    EXPECT_EQ(error(req(3)), ABORTED);
    EXPECT_EQ(error(req(4)), ABORTED);
    EXPECT_FALSE(playing(0));
    EXPECT_EQ(device(0).queued, 0);
}

TEST_F(Audio, AbortIOTakesAWriteOutOfItsQueue)
{
    ASSERT_EQ(open(req(0), {4}), 0);
    write(req(1), req(0), 4, 0x20000, 8, 0);
    write(req(2), req(0), 4, 0x20100, 8, 0);
    write(req(3), req(0), 4, 0x20200, 8, 0);

    // A waiting write: given back, the channel plays on.
    m.cpu.a[1] = req(2);
    m.cpu.d[0] = 0x5555;
    call(480); // exec AbortIO
    EXPECT_EQ(m.cpu.d[0], 0u);
    EXPECT_EQ(replies(), std::vector<uint32_t>{req(2)});
    EXPECT_EQ(error(req(2)), ABORTED);
    EXPECT_TRUE(playing(2));
    EXPECT_EQ(channel(2).loc, 0x20000u);

    // The playing write: the next one starts.
    m.cpu.a[1] = req(1);
    call(0x7000 + 36); // the device's AbortIO
    EXPECT_EQ(m.cpu.d[0], 0u);
    EXPECT_EQ(replies(), (std::vector<uint32_t>{req(2), req(1)}));
    EXPECT_EQ(channel(2).loc, 0x20200u);
    EXPECT_TRUE(playing(2));

    // A request in no queue: nothing happens.
    hle_audio_abort(m, req(1));
    hle_audio_abort(m, req(7));
    EXPECT_EQ(replies().size(), 2u);
    EXPECT_EQ(device(2).queued, 1);
    EXPECT_EQ(fatal(), "");
}

// A write whose sample already sits in Paula's registers for the next cycle
// takes its sample with it when aborted: the chip must not play it.
TEST_F(Audio, AbortingTheWriteThatIsLoadedNextPutsThePlayingSampleBack)
{
    ASSERT_EQ(open(req(0), {1}), 0);
    write(req(1), req(0), 1, 0x20000, 8, 1);
    write(req(2), req(0), 1, 0x20100, 16, 1);
    hle_audio_interrupt(m, 0);
    ASSERT_EQ(channel(0).loc, 0x20100u);
    hle_audio_abort(m, req(2));
    EXPECT_EQ(channel(0).loc, 0x20000u);
    EXPECT_EQ(channel(0).len, 4);
    EXPECT_EQ(device(0).preloaded, 0);
    hle_audio_interrupt(m, 0);
    EXPECT_EQ(replies(), (std::vector<uint32_t>{req(2), req(1)}));
    EXPECT_EQ(error(req(1)), 0);
    EXPECT_FALSE(playing(0));
}

TEST_F(Audio, OnlyTheOwnersKeyReachesAChannel)
{
    ASSERT_EQ(open(req(0), {1}), 0);
    ASSERT_EQ(open(req(1), {2}), 0);

    // CMD_WRITE: refused at once and replied.
    struct Case {
        const char* what;
        uint32_t mask;
        uint16_t key;
    } refused[] = {
        {"another key", 1, key(req(1))},
        {"no channel", 0, key(req(0))},
        {"a free channel", 4, key(req(0))},
        {"beyond the four channels", 0x10, key(req(0))},
    };
    for (const Case& c : refused) {
        poke32(m, req(2) + 20, HLE_AUDIO_BASE);
        poke32(m, req(2) + 24, c.mask);
        poke16(m, req(2) + 28, CMD_WRITE);
        poke8(req(2) + 30, 0);
        poke16(m, req(2) + 32, c.key);
        poke8(req(2) + 8, 0);
        begin_io(req(2));
        EXPECT_EQ(error(req(2)), NOALLOCATION) << c.what;
        EXPECT_EQ(peek8(req(2) + 8), 7) << c.what;
        hle_remove(m, req(2));
    }
    EXPECT_EQ(device(0).queued + device(1).queued, 0);

    // A channel command serves the channels the key owns and names them.
    write(req(3), req(0), 1, 0x20000, 8, 0, PERVOL, 300, 50);
    write(req(4), req(1), 2, 0x20100, 8, 0, PERVOL, 300, 50);
    EXPECT_EQ(command(req(5), req(0), CMD_RESET, 3), 1);
    EXPECT_EQ(error(req(5)), NOALLOCATION);
    EXPECT_EQ(unit(req(5)), 1u);
    EXPECT_EQ(replies(), std::vector<uint32_t>{req(3)});
    EXPECT_EQ(channel(0).per, 0);
    EXPECT_EQ(channel(0).vol, 0);
    EXPECT_EQ(channel(1).per, 300);
    EXPECT_TRUE(playing(1));
    EXPECT_EQ(device(0).allocated, 1) << "a reset keeps the channel";

    // ADCMD_FREE lets it go; the old key no longer writes there.
    EXPECT_EQ(command(req(5), req(1), ADCMD_FREE, 2), 1);
    EXPECT_EQ(error(req(5)), 0);
    EXPECT_EQ(replies(), (std::vector<uint32_t>{req(3), req(4)}));
    EXPECT_EQ(device(1).allocated, 0);
    EXPECT_EQ(device(1).key, 0);
    EXPECT_FALSE(playing(1));
    write(req(6), req(1), 2, 0x20100, 8, 1);
    EXPECT_EQ(error(req(6)), NOALLOCATION);
    EXPECT_EQ(open(req(7), {2}, NOWAIT), 0) << "free for the next allocation";
}

TEST_F(Audio, LimitsEndTheRun)
{
    ASSERT_EQ(open(req(0), {8}), 0);
    for (int i = 1; i <= 8; i++)
        EXPECT_EQ(write(req(i), req(0), 8, 0x20000, 8, 0), 0);
    EXPECT_EQ(fatal(), "");
    write(req(9), req(0), 8, 0x20000, 8, 0);
    EXPECT_EQ(fatal(), "audio.device: more than 8 writes queued on channel 3");

    auto other = make_machine();
    hle_build(*other);
    poke16(*other, req(0) + 28, 5); // CMD_STOP
    hle_audio_io(*other, req(0));
    EXPECT_STREQ(other->fatal_message, "audio.device command 5 is not implemented");

    auto vectors = make_machine();
    hle_build(*vectors);
    vectors->cpu.a[7] = STACK;
    poke32(*vectors, STACK, RETURN);
    vectors->cpu.pc = HLE_BASE + 0x7000 + 6;
    hle_dispatch(*vectors);
    EXPECT_STREQ(vectors->fatal_message, "audio.device LVO -6 (0x006) is not implemented, called from 0x012344");
}

// Paula keeps 21 bits of a location and its DMA fetches wrap within chip
// RAM: a sample placed past its end plays chip RAM from address 0, and
// never anything beyond.
TEST_F(Audio, ASampleBeyondChipRamPlaysWrappedChipRam)
{
    ASSERT_EQ(open(req(0), {1}), 0);
    poke16(m, 0x7FFFC, 0x5566);
    poke16(m, 0x7FFFE, 0x7788);
    poke16(m, 0x00000, 0x1234);
    write(req(1), req(0), 1, 0x7FFFC, 8, 1, PERVOL, 124, 64);
    std::vector<uint16_t> words = {channel(0).data_word};
    for (int i = 0; i < 3; i++) {
        paula_audio_run(m, 2 * 124);
        words.push_back(channel(0).data_word);
    }
    EXPECT_EQ(words, (std::vector<uint16_t>{0x5566, 0x7788, 0x1234, peek16(m, 2)}));
    EXPECT_EQ(channel(0).dma_ptr, 0x80004u) << "the pointer keeps counting; the fetch wraps";

    // A sample in slow RAM names chip RAM at the same low address bits.
    command(req(2), req(0), CMD_FLUSH, 1);
    write(req(3), req(0), 1, 0xC10000, 8, 1);
    EXPECT_EQ(channel(0).loc, 0x010000u);
    EXPECT_EQ(error(req(3)), 0);
}

// A machine booted from a disk whose bootblock is the program given.
MachinePtr booted(std::vector<uint8_t>& disk, const unsigned char* bootblock, size_t size)
{
    std::memcpy(disk.data(), bootblock, size);
    return machine_booted(disk);
}

// The program of audio_writes.s as a bootblock; its results at 0x3000.
TEST(AudioProgram, WritesPlayInOrderIntoTheAudioRingAndAreReplied)
{
    constexpr uint32_t RESULTS = 0x3000;
    std::vector<uint8_t> disk(ADF_SIZE, 0);
    auto m = booted(disk, asm_audio_writes, asm_audio_writes_size);
    std::vector<AudioFrame> ring;
    for (int frame = 0; frame < 20 && peek32(*m, RESULTS) != 0x600D; frame++) {
        uint32_t from = m->paula.audio_count;
        ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
        for (uint32_t i = from; i != m->paula.audio_count; i++)
            ring.push_back(m->paula.audio[i & 0xFFF]);
    }
    ASSERT_EQ(peek32(*m, RESULTS), 0x600Du);
    EXPECT_EQ(peek32(*m, RESULTS + 4), 0u) << "OpenDevice";
    const uint32_t first = peek32(*m, RESULTS + 8), second = peek32(*m, RESULTS + 12);
    EXPECT_NE(first, 0u);
    EXPECT_GT(second, first) << "the first write was replied first";
    EXPECT_EQ(peek32(*m, RESULTS + 16), 0u) << "DoIO";
    EXPECT_EQ(peek32(*m, RESULTS + 20), 0u);
    EXPECT_EQ(peek32(*m, RESULTS + 24), 0u);
    EXPECT_EQ(peek32(*m, RESULTS + 28), 7u) << "DoIO came back with the reply";
    EXPECT_EQ(m->paula.dmacon & 1, 0) << "the channel stopped";
    EXPECT_EQ(m->hle.audio_channels[0].queued, 0);

    // Channel 0 is on the left: 0x7F, then -0x80, then 0x40, at volume 64.
    auto at = [&](size_t from, auto test) {
        return (size_t)(std::find_if(ring.begin() + (long)from, ring.end(), test) - ring.begin());
    };
    size_t high = at(0, [](const AudioFrame& f) { return f.left > 16000; });
    size_t low = at(high, [](const AudioFrame& f) { return f.left < -16000; });
    size_t mid = at(low, [](const AudioFrame& f) { return f.left > 8100 && f.left < 8300; });
    EXPECT_LT(high, low);
    EXPECT_LT(low, mid);
    EXPECT_LT(mid, ring.size());
    EXPECT_TRUE(std::all_of(ring.begin(), ring.end(), [](const AudioFrame& f) { return f.right == 0; }));
}

// The program of audio_messages.s: a program that queues its next buffer
// when a write message says the last one has started hears of every write,
// those that follow the one before without a gap included.
TEST(AudioProgram, EveryWriteOfAChainSendsItsWriteMessage)
{
    constexpr uint32_t RESULTS = 0x3000, WRITES = 0x3400;
    std::vector<uint8_t> disk(ADF_SIZE, 0);
    ASSERT_LE(asm_audio_messages_size, 1024u);
    auto m = booted(disk, asm_audio_messages, asm_audio_messages_size);
    for (int frame = 0; frame < 20 && peek32(*m, RESULTS) != 0x600D; frame++)
        ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
    ASSERT_EQ(peek32(*m, RESULTS), 0x600Du);
    EXPECT_EQ(peek32(*m, RESULTS + 4), 0u) << "OpenDevice";
    struct Run {
        const char* what;
        uint32_t writes;
    } runs[] = {
        {"four one-cycle writes", 4},
        {"a one-cycle write, then another", 2},
        {"a two-cycle write, then a one-cycle one", 2},
    };
    for (uint32_t r = 0; r < 3; r++) {
        SCOPED_TRACE(runs[r].what);
        const uint32_t results = RESULTS + 16 + 32 * r;
        std::vector<uint32_t> messages, expected;
        for (uint32_t i = 0; i < peek32(*m, results) && i < 7; i++)
            messages.push_back(peek32(*m, results + 4 + 4 * i));
        for (uint32_t i = 0; i < runs[r].writes; i++)
            expected.push_back(WRITES + 0x80 * i + 48);
        EXPECT_EQ(messages, expected);
    }
    EXPECT_EQ(m->paula.dmacon & 1, 0) << "the channel stopped";
}

} // namespace
