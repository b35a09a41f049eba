// input.device: key bytes and mouse counters to InputEvents, the queue, the
// commands, and a program's handlers fed through CIA-A and the frame loop.
#include "tests/os/exec_fixture.h"

#include <vector>

#include "asm/input_handlers.h"
#include "core/machine/boot.h"

namespace {

constexpr uint32_t EVENTS = HLE_INPUT_EVENTS;

// One InputEvent as a test expects it.
struct Event {
    uint8_t ie_class;
    uint16_t code;
    uint16_t qualifier;
    int16_t x, y;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e)
{
    return out << "{class " << (int)e.ie_class << std::hex << " code 0x" << e.code << " qual 0x"
               << e.qualifier << std::dec << " x " << e.x << " y " << e.y << "}";
}

// The byte a key code reaches CIA-A's serial register as.
uint8_t serial_byte(uint8_t code, bool released)
{
    uint8_t b = (uint8_t)(code | (released ? 0x80 : 0));
    return (uint8_t)~(b << 1 | b >> 7);
}

struct Input : Exec {
    void SetUp() override
    {
        Exec::SetUp();
        hle_input_activate(m);
    }
    void key(uint8_t code, bool released = false) { hle_input_key(m, serial_byte(code, released)); }
    void mouse(int dx, int dy, int left, int right)
    {
        amiga_mouse(m, dx, dy, left, right);
        hle_input_vblank(m);
    }
    // The queued events, following ie_NextEvent from the first slot.
    std::vector<Event> queued() const
    {
        std::vector<Event> out;
        for (int i = 0; i < m.hle.input_queued; i++) {
            uint32_t e = EVENTS + 22 * (uint32_t)i;
            EXPECT_EQ(peek32(m, e), i + 1 < m.hle.input_queued ? e + 22 : 0u) << "link of " << i;
            EXPECT_EQ(peek8(e + 5), 0) << "ie_SubClass";
            EXPECT_EQ(peek32(m, e + 14) | peek32(m, e + 18), 0u) << "ie_TimeStamp";
            out.push_back({peek8(e + 4), peek16(m, e + 6), peek16(m, e + 8), (int16_t)peek16(m, e + 10),
                           (int16_t)peek16(m, e + 12)});
        }
        return out;
    }
};

TEST_F(Input, KeysGiveRawKeyEventsWithTheQualifierKeysHeld)
{
    key(0x60);       // left shift
    key(0x20);       // A
    key(0x20, true);
    key(0x60, true);
    key(0x67);       // right Amiga
    key(0x63);       // control
    key(0x62);       // caps lock counts only while held
    key(0x62, true);
    key(0x45);       // Escape
    std::vector<Event> expected = {
        {1, 0x60, 0x0001, 0, 0}, {1, 0x20, 0x0001, 0, 0}, {1, 0xA0, 0x0001, 0, 0},
        {1, 0xE0, 0x0000, 0, 0}, {1, 0x67, 0x0080, 0, 0}, {1, 0x63, 0x0088, 0, 0},
        {1, 0x62, 0x008C, 0, 0}, {1, 0xE2, 0x0088, 0, 0}, {1, 0x45, 0x0088, 0, 0},
    };
    EXPECT_EQ(queued(), expected);
    EXPECT_EQ(m.hle.input_qualifier, 0x0088);
}

TEST_F(Input, EveryQualifierKeyHasItsOwnBit)
{
    for (uint8_t code = 0x60; code <= 0x67; code++) {
        key(code);
        EXPECT_EQ(m.hle.input_qualifier, 1u << (code - 0x60)) << (int)code;
        key(code, true);
        EXPECT_EQ(m.hle.input_qualifier, 0) << (int)code;
    }
}

TEST_F(Input, NothingBeforeActivation)
{
    m.hle.input_active = 0;
    key(0x60);
    key(0x20);
    mouse(5, 5, 1, 1);
    EXPECT_EQ(m.hle.input_queued, 0);
    EXPECT_EQ(m.hle.input_qualifier, 0);
    EXPECT_EQ(peek32(m, EVENTS + 4), 0u);

    // Activation takes the ports as they are: the held buttons and the
    // moved counters are no news.
    hle_input_activate(m);
    hle_input_vblank(m);
    EXPECT_EQ(m.hle.input_queued, 0);
    key(0x20, true);
    EXPECT_EQ(queued(), (std::vector<Event>{{1, 0xA0, 0x6000, 0, 0}}));
}

TEST_F(Input, MouseMotionAndButtonsOncePerFrame)
{
    struct Case {
        const char* what;
        int dx, dy, left, right;
        std::vector<Event> events;
    } cases[] = {
        {"motion only", 3, -2, 0, 0, {{2, 0xFF, 0x8000, 3, -2}}},
        {"no change", 0, 0, 0, 0, {}},
        {"left pressed while moving", -1, 4, 1, 0, {{2, 0x68, 0xC000, -1, 4}}},
        {"left held, motion", 1, 0, 1, 0, {{2, 0xFF, 0xC000, 1, 0}}},
        {"right pressed", 2, 2, 1, 1, {{2, 0x69, 0xE000, 2, 2}}},
        {"both released", 0, -3, 0, 0, {{2, 0xE8, 0x8000, 0, -3}, {2, 0xE9, 0x8000, 0, 0}}},
        {"both pressed", 0, 0, 1, 1, {{2, 0x68, 0xE000, 0, 0}, {2, 0x69, 0xE000, 0, 0}}},
        {"right released", 0, 0, 1, 0, {{2, 0xE9, 0xC000, 0, 0}}},
    };
    for (const Case& c : cases) {
        m.hle.input_queued = 0;
        mouse(c.dx, c.dy, c.left, c.right);
        EXPECT_EQ(queued(), c.events) << c.what;
    }
}

TEST_F(Input, MouseCountersWrapAsSmallSteps)
{
    // The horizontal counter goes from one value to the other, the vertical
    // one back.
    struct Case {
        uint8_t from, to;
        int16_t dx, dy;
    } cases[] = {{0xFE, 0x02, 4, -4}, {0x02, 0xFE, -4, 4}, {0x00, 0x7F, 127, -127}, {0x00, 0x80, -128, -128}};
    for (const Case& c : cases) {
        m.paula.ports.mouse_x = c.from;
        m.paula.ports.mouse_y = c.to;
        hle_input_activate(m);
        m.paula.ports.mouse_x = c.to;
        m.paula.ports.mouse_y = c.from;
        m.hle.input_queued = 0;
        hle_input_vblank(m);
        EXPECT_EQ(queued(), (std::vector<Event>{{2, 0xFF, 0x8000, c.dx, c.dy}}))
            << (int)c.from << " to " << (int)c.to;
    }
}

TEST_F(Input, AFullQueueDropsEventsAndSaysSoOnce)
{
    for (int i = 0; i < 18; i++)
        key((uint8_t)i);
    EXPECT_EQ(m.hle.input_queued, 16);
    std::vector<Event> events = queued();
    ASSERT_EQ(events.size(), 16u);
    EXPECT_EQ(events[15].code, 15);
    EXPECT_EQ(log_recorder_count("input.device event queue full; event dropped"), 1);
}

TEST_F(Input, EventsQueuedWhileTheChainRanMoveToTheFront)
{
    key(0x10);
    key(0x11);
    m.hle.input_handed = 2;
    key(0x12);
    key(0x13);
    hle_input_take(m);
    EXPECT_EQ(m.hle.input_handed, 0);
    EXPECT_EQ(queued(), (std::vector<Event>{{1, 0x12, 0, 0, 0}, {1, 0x13, 0, 0, 0}}));
}

// An IOStdReq of input.device with a reply port.
struct InputIO : Input {
    const uint32_t request = WORK + 0x300;
    const uint32_t reply = WORK + 0x100;
    void SetUp() override
    {
        Input::SetUp();
        new_list(reply + 20);
        poke8(reply + 15, 31);
        poke32(m, reply + 16, TASK);
        poke32(m, request + 14, reply);
        poke32(m, request + 20, HLE_INPUT_BASE);
        m.cpu.a[1] = request;
    }
    // BeginIO through the device's own vector.
    void begin_io(uint16_t command, uint32_t data, uint8_t flags)
    {
        poke16(m, request + 28, command);
        poke32(m, request + 40, data);
        poke8(request + 30, flags);
        poke8(request + 31, 0x55);
        poke8(request + 8, 5);
        m.cpu.a[7] -= 4;
        poke32(m, m.cpu.a[7], RETURN);
        m.cpu.pc = HLE_BASE + 0x3000 + 30;
        EXPECT_EQ(hle_dispatch(m), 0);
        expect_returned();
    }
};

TEST_F(InputIO, HandlersAreAddedByPriorityAndRemoved)
{
    const uint32_t a = WORK + 0x400, b = WORK + 0x440, c = WORK + 0x480;
    node(a, 0, "");
    node(b, 50, "");
    node(c, 0, "");
    for (uint32_t handler : {a, b, c})
        begin_io(9, handler, IOF_QUICK); // IND_ADDHANDLER
    EXPECT_EQ(nodes(HLE_INPUT_HANDLERS), (std::vector<uint32_t>{b, a, c}));
    begin_io(10, a, IOF_QUICK); // IND_REMHANDLER
    EXPECT_EQ(nodes(HLE_INPUT_HANDLERS), (std::vector<uint32_t>{b, c}));
    EXPECT_EQ(peek8(request + 31), 0) << "io_Error";
    EXPECT_EQ(peek8(request + 8), 5) << "a quick request is not replied";
    EXPECT_TRUE(nodes(reply + 20).empty());
}

TEST_F(InputIO, ARequestThatIsNotQuickIsReplied)
{
    begin_io(9, WORK + 0x400, 0);
    EXPECT_EQ(peek8(request + 8), 7);
    EXPECT_EQ(nodes(reply + 20), std::vector<uint32_t>{request});
    EXPECT_EQ(received(), 0x80000000u);
}

TEST_F(InputIO, SettingsAreAcceptedAndIgnoredOthersEndTheRun)
{
    for (uint16_t command : {1, 12, 13, 14, 15, 16, 12}) {
        begin_io(command, 0, IOF_QUICK);
        EXPECT_EQ(peek8(request + 31), 0) << command;
    }
    EXPECT_EQ(log_recorder_count("input.device command 12 accepted and ignored"), 1);
    EXPECT_EQ(log_recorder_count("input.device command 1 accepted and ignored"), 1);
    EXPECT_EQ(fatal(), "");
    EXPECT_EQ(m.hle.input_queued, 0);

    begin_io(11, 0, 0); // IND_WRITEEVENT
    EXPECT_EQ(fatal(), "input.device command 11 is not implemented");
    EXPECT_EQ(peek8(request + 8), 5) << "not replied";
}

TEST_F(InputIO, AbortIOAnswersZeroAndOtherVectorsAreNotImplemented)
{
    m.cpu.d[0] = 0x1234;
    m.cpu.a[7] -= 4;
    poke32(m, m.cpu.a[7], RETURN);
    m.cpu.pc = HLE_BASE + 0x3000 + 36;
    EXPECT_EQ(hle_dispatch(m), 0);
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], 0u);

    m.cpu.a[7] -= 4;
    poke32(m, m.cpu.a[7], RETURN);
    m.cpu.pc = HLE_BASE + 0x3000 + 42;
    hle_dispatch(m);
    EXPECT_EQ(fatal(), "input.device LVO -42 (0x02A) is not implemented, called from 0x012344");
}

// The program of input_handlers.s as a bootblock; its results at 0x3000.
struct InputProgram : ::testing::Test {
    std::vector<uint8_t> disk = std::vector<uint8_t>(ADF_SIZE, 0);
    MachinePtr machine = make_machine();
    Machine& m = *machine;
    static constexpr uint32_t RESULTS = 0x3000;

    void SetUp() override
    {
        std::memcpy(disk.data(), asm_input_handlers, asm_input_handlers_size);
        amiga_attach(m, 0, disk.data(), 0);
        amiga_insert(m, 0, 0);
        ASSERT_EQ(amiga_boot(m), 0);
        frames(3);
        ASSERT_EQ(peek32(m, RESULTS), 0x600Du) << "the handlers are in";
    }
    void frames(int count)
    {
        for (int i = 0; i < count; i++)
            ASSERT_EQ(amiga_run_frame(m), 0) << m.fatal_message;
    }
    std::vector<Event> logged() const
    {
        std::vector<Event> out;
        for (uint32_t at = RESULTS + 24; at < RESULTS + 24 + peek32(m, RESULTS + 20); at += 10)
            out.push_back({(uint8_t)(peek16(m, at) >> 8), peek16(m, at + 2), peek16(m, at + 4),
                           (int16_t)peek16(m, at + 6), (int16_t)peek16(m, at + 8)});
        return out;
    }
};

TEST_F(InputProgram, KeysFromTheKeyboardAndTheMouseReachTheProgramsHandlers)
{
    EXPECT_EQ(peek32(m, RESULTS + 4), 0u) << "OpenDevice";
    EXPECT_EQ(peek32(m, RESULTS + 8), 0u) << "DoIO";
    amiga_key(m, 0x60, 0);
    amiga_key(m, 0x20, 0);
    amiga_key(m, 0x20, 1);
    amiga_key(m, 0x60, 1);
    frames(6); // one key byte a frame
    amiga_mouse(m, 3, -2, 1, 0);
    frames(1);
    amiga_key(m, 0x45, 0); // Escape: the first handler keeps it from the second
    frames(3);
    std::vector<Event> expected = {
        {1, 0x60, 0x0001, 0, 0}, {1, 0x20, 0x0001, 0, 0}, {1, 0xA0, 0x0001, 0, 0},
        {1, 0xE0, 0x0000, 0, 0}, {2, 0x68, 0xC000, 3, -2}, {1, 0x45, 0x4000, 0, 0},
    };
    EXPECT_EQ(logged(), expected);
    EXPECT_EQ(peek32(m, RESULTS + 16), 5u) << "events the second handler saw";
    EXPECT_EQ(m.hle.input_queued, 0);
    EXPECT_EQ(m.hle.frame_depth, 0);
}

} // namespace
