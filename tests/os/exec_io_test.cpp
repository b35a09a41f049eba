// exec's port, message, I/O and semaphore vectors called natively.
#include "tests/os/exec_fixture.h"

#include "core/hooks/game.h"

namespace {

TEST_F(ExecPorts, AddPortAndFindPort)
{
    node(port, 0, "first");
    node(reply, 3, "second");
    for (uint32_t p : {port, reply}) {
        poke32(m, p + 20, 0xDEAD);
        m.cpu.a[1] = p;
        call(354);
        EXPECT_EQ(peek8(p + 8), 4);
        EXPECT_EQ(nodes(p + 20), std::vector<uint32_t>{});
        EXPECT_EQ(peek8(p + 32), 5); // lh_Type NT_MESSAGE
    }
    EXPECT_EQ(nodes(PORT_LIST), (std::vector<uint32_t>{reply, port}));
    poke_string(WORK + 0x800, "first");
    m.cpu.a[1] = WORK + 0x800;
    call(390);
    EXPECT_EQ(m.cpu.d[0], port);
    m.cpu.a[1] = reply;
    call(360); // RemPort
    EXPECT_EQ(nodes(PORT_LIST), std::vector<uint32_t>{port});
    expect_returned();
}

TEST_F(ExecPorts, PutGetAndReplyMessages)
{
    m.cpu.a[0] = port;
    m.cpu.a[1] = message;
    call(366); // PutMsg
    EXPECT_EQ(peek8(message + 8), 5);
    EXPECT_EQ(nodes(port + 20), std::vector<uint32_t>{message});
    EXPECT_EQ(received(), 0x80000000u);

    call(372); // GetMsg
    EXPECT_EQ(m.cpu.d[0], message);
    call(372);
    EXPECT_EQ(m.cpu.d[0], 0u);

    call(378); // ReplyMsg
    EXPECT_EQ(peek8(message + 8), 7);
    EXPECT_EQ(nodes(reply + 20), std::vector<uint32_t>{message});

    poke32(m, message + 14, 0);
    m.cpu.a[1] = message + 0x40;
    poke32(m, message + 0x40 + 14, 0);
    call(378); // no reply port: the message is free
    EXPECT_EQ(peek8(message + 0x40 + 8), 6);
    expect_returned();
}

TEST_F(ExecPorts, PortWithoutSignalTaskOnlyQueues)
{
    poke32(m, port + 16, 0);
    m.cpu.a[0] = port;
    m.cpu.a[1] = message;
    call(366);
    EXPECT_EQ(nodes(port + 20), std::vector<uint32_t>{message});
    EXPECT_EQ(received(), 0u);
}

TEST_F(ExecPorts, WaitPortReturnsAQueuedMessageAndLeavesIt)
{
    m.cpu.a[0] = port;
    m.cpu.a[1] = message;
    call(366);
    call(384);
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], message);
    EXPECT_EQ(nodes(port + 20), std::vector<uint32_t>{message});
}

TEST_F(ExecPorts, WaitPortIdlesUntilAMessageArrives)
{
    m.cpu.a[0] = port;
    call(384);
    EXPECT_EQ(m.cpu.pc, (uint32_t)HLE_WAIT);
    EXPECT_EQ(m.hle.wait_port, port);
    EXPECT_EQ(m.hle.wait_mask, 0x80000000u);

    poke32(m, TASK + 26, 0x80000000); // a signal without a message
    EXPECT_EQ(hle_dispatch(m), 1);
    EXPECT_EQ(received(), 0u);

    hle_put_msg(m, port, message);
    EXPECT_EQ(hle_dispatch(m), 0);
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], message);
    EXPECT_EQ(m.hle.wait_port, 0u);
    EXPECT_EQ(nodes(port + 20), std::vector<uint32_t>{message});
}

TEST_F(ExecPorts, CreateMsgPortTakesASignalAndMemory)
{
    call(666);
    const uint32_t made = m.cpu.d[0];
    ASSERT_NE(made, 0u);
    EXPECT_GE(made, 0xC00000u); // public memory comes from slow RAM first
    EXPECT_EQ(peek8(made + 8), 4);
    EXPECT_EQ(peek8(made + 15), 30); // bit 31 was taken by the fixture
    EXPECT_EQ(peek32(m, made + 16), TASK);
    EXPECT_EQ(nodes(made + 20), std::vector<uint32_t>{});
    EXPECT_EQ(peek8(made + 32), 5);
    EXPECT_EQ(allocated(), 0xC000FFFFu);
}

TEST_F(ExecPorts, CreateMsgPortWithoutAFreeSignalGivesBackItsMemory)
{
    poke32(m, TASK + 18, 0xFFFFFFFF);
    const uint32_t free_before = hle_avail(m, 0);
    call(666);
    EXPECT_EQ(m.cpu.d[0], 0u);
    EXPECT_EQ(hle_avail(m, 0), free_before);
}

TEST_F(ExecPorts, CreateIORequest)
{
    struct Case {
        uint32_t port, size;
        bool made;
    } cases[] = {{0, 48, false}, {port, 48, true}, {port, 20, true}, {port, 8, false}, {port, 0, false}};
    for (const Case& c : cases) {
        m.cpu.a[0] = c.port;
        m.cpu.d[0] = c.size;
        call(654);
        const uint32_t request = m.cpu.d[0];
        EXPECT_EQ(request != 0, c.made) << c.size;
        if (!request)
            continue;
        EXPECT_EQ(peek32(m, request + 14), c.port);
        EXPECT_EQ(peek16(m, request + 18), c.size);
        EXPECT_EQ(peek32(m, request + 20), 0u);
    }
}

TEST_F(ExecIO, OpenDeviceFillsTheRequest)
{
    struct Case {
        const char* name;
        uint32_t unit, device, io_unit;
    } cases[] = {
        {"trackdisk.device", 0, HLE_TD_BASE, 0xC02A80},
        {"trackdisk.device", 1, HLE_TD_BASE, 0xC02AC0},
        {"input.device", 0, HLE_INPUT_BASE, 0},
    };
    m.paula.ports.mouse_x = 0x33;
    m.paula.ports.mouse_y = 0x44;
    m.paula.ports.right = 1;
    for (const Case& c : cases) {
        poke_string(WORK + 0x800, c.name);
        poke32(m, request + 20, 0);
        poke32(m, request + 24, 0);
        poke8(request + 31, 0xFF);
        const uint16_t opened = peek16(m, c.device + 32);
        m.cpu.a[0] = WORK + 0x800;
        m.cpu.d[0] = c.unit;
        m.cpu.d[1] = 0xFFFFFFFF; // the flags are not read
        call(444);
        expect_returned();
        EXPECT_EQ(m.cpu.d[0], 0u);
        EXPECT_EQ(peek32(m, request + 20), c.device) << c.name;
        EXPECT_EQ(peek32(m, request + 24), c.io_unit) << c.name;
        EXPECT_EQ(peek8(request + 31), 0);
        EXPECT_EQ(peek16(m, c.device + 32), opened + 1);
    }
    EXPECT_EQ(m.hle.input_active, 1);
    EXPECT_EQ(m.hle.input_last_x, 0x33);
    EXPECT_EQ(m.hle.input_last_y, 0x44);
    EXPECT_EQ(m.hle.input_last_right, 1);
    EXPECT_EQ(fatal(), "");
}

TEST_F(ExecIO, OpenDeviceOfAnotherDeviceOrUnit)
{
    struct Case {
        const char* name;
        uint32_t unit;
        const char* message;
    } cases[] = {
        {"input.device", 1, "OpenDevice(\"input.device\", unit 1) is not implemented"},
        {"timer.device", 0, "OpenDevice(\"timer.device\", unit 0) is not implemented"},
    };
    for (const Case& c : cases) {
        auto mp = make_machine();
        hle_build(*mp);
        poke_bytes(*mp, WORK, reinterpret_cast<const unsigned char*>(c.name), strlen(c.name) + 1);
        mp->cpu.a[7] = STACK;
        mp->cpu.a[0] = WORK;
        mp->cpu.a[1] = request;
        mp->cpu.d[0] = c.unit;
        mp->cpu.pc = HLE_BASE + 444;
        hle_dispatch(*mp);
        EXPECT_EQ(std::string(mp->fatal_message), c.message);
        EXPECT_EQ(peek32(*mp, request + 20), 0u);
    }
}

// A program probing for drives opens unit after unit until one fails: the
// units past the game's drives answer TDERR_BadUnitNum and stay unopened.
TEST_F(ExecIO, OpenDeviceOfATrackdiskUnitTheMachineLacks)
{
    ASSERT_EQ(game_def.drive_count, 2u);
    poke_string(WORK + 0x800, "trackdisk.device");
    for (uint32_t unit : {2u, 3u, 4u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(unit);
        poke32(m, request + 20, 0x1111);
        poke32(m, request + 24, 0x2222);
        poke8(request + 31, 0);
        const uint16_t opened = peek16(m, HLE_TD_BASE + 32);
        m.cpu.a[0] = WORK + 0x800;
        m.cpu.d[0] = unit;
        call(444);
        expect_returned();
        EXPECT_EQ(m.cpu.d[0], 32u);
        EXPECT_EQ(peek8(request + 31), 32); // TDERR_BadUnitNum
        EXPECT_EQ(peek32(m, request + 20), 0x1111u);
        EXPECT_EQ(peek32(m, request + 24), 0x2222u);
        EXPECT_EQ(peek16(m, HLE_TD_BASE + 32), opened);
    }
    EXPECT_EQ(fatal(), "");
}

TEST_F(ExecIO, CheckIO)
{
    struct Case {
        uint8_t flags, type;
        bool done;
    } cases[] = {{0, 5, false}, {1, 5, true}, {0, 7, true}, {0, 0, false}};
    for (const Case& c : cases) {
        poke8(request + 30, c.flags);
        poke8(request + 8, c.type);
        call(468);
        EXPECT_EQ(m.cpu.d[0], c.done ? request : 0u) << (int)c.flags << " " << (int)c.type;
    }
}

TEST_F(ExecIO, WaitIOOnAReplyAlreadyQueuedTakesItOffThePort)
{
    poke8(request + 31, 0xFD); // io_Error -3
    hle_reply_msg(m, request);
    EXPECT_EQ(received(), 0x80000000u);
    call(474);
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], 0xFFFFFFFDu);
    EXPECT_EQ(nodes(reply + 20), std::vector<uint32_t>{});
}

TEST_F(ExecIO, WaitIOOnARequestInFlightEndsWhenItIsReplied)
{
    poke8(request + 8, 5); // kept by its device
    poke8(request + 31, 0x02);
    call(474);
    EXPECT_EQ(m.cpu.pc, (uint32_t)HLE_WAIT);
    EXPECT_EQ(m.hle.wait_request, request);
    EXPECT_EQ(m.hle.wait_mask, 0x80000000u);

    poke32(m, TASK + 26, 0x80000000); // the port's signal for something else
    EXPECT_EQ(hle_dispatch(m), 1);

    hle_reply_msg(m, request);
    EXPECT_EQ(hle_dispatch(m), 0);
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], 2u);
    EXPECT_EQ(m.hle.wait_request, 0u);
    EXPECT_EQ(nodes(reply + 20), std::vector<uint32_t>{});
    EXPECT_EQ(received(), 0u);
}

TEST_F(ExecIO, WaitIOWithoutAReplyPort)
{
    poke32(m, request + 14, 0);
    poke8(request + 8, 5);
    call(474);
    EXPECT_EQ(fatal(), "WaitIO(0x010300) on a request with no reply port");
}

TEST_F(ExecIO, QuickRequestIsFinishedForWaitIOWhateverItsType)
{
    poke8(request + 30, 1);
    poke8(request + 8, 5);
    poke8(request + 31, 0x15);
    call(474);
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], 0x15u);
}

TEST_F(ExecTrackdisk, DoIOFinishesInTheCallWithoutAReply)
{
    call(456);
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], 0u);
    expect_read();
    EXPECT_EQ(peek8(request + 30), 1); // IOF_QUICK
    EXPECT_EQ(peek8(request + 8), 7);
    EXPECT_EQ(nodes(reply + 20), std::vector<uint32_t>{});
    EXPECT_EQ(received(), 0u);
}

TEST_F(ExecTrackdisk, DoIOReturnsTheDevicesError)
{
    poke32(m, request + 44, ADF_SIZE); // past the end of the disk
    call(456);
    EXPECT_EQ(m.cpu.d[0], 20u); // TDERR_NOT_SPECIFIED
    amiga_insert(m, 0, -1);
    poke8(request + 31, 0);
    call(456);
    EXPECT_EQ(m.cpu.d[0], 29u); // TDERR_DISK_CHANGED
    expect_returned();
}

TEST_F(ExecTrackdisk, SendIOThenWaitIOTakesTheReplyOffThePort)
{
    call(462);
    expect_returned();
    expect_read();
    EXPECT_EQ(peek8(request + 30), 0);
    EXPECT_EQ(peek8(request + 8), 7);
    EXPECT_EQ(nodes(reply + 20), std::vector<uint32_t>{request});
    EXPECT_EQ(received(), 0x80000000u);
    call(468); // CheckIO
    EXPECT_EQ(m.cpu.d[0], request);

    poke8(request + 31, 0xEC); // io_Error -20, as WaitIO gives it
    call(474);
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], 0xFFFFFFECu);
    EXPECT_EQ(nodes(reply + 20), std::vector<uint32_t>{});
}

// A request sent without a reply port is done when the device finishes it,
// whether it went through exec's SendIO or the device's own BeginIO.
TEST_F(ExecTrackdisk, SendIOOrBeginIOWithoutAReplyPortIsDoneForWaitIO)
{
    for (uint32_t send : {462u, 0x2000u + 30}) { // SendIO; trackdisk BeginIO
        SCOPED_TRACE(send);
        poke32(m, request + 14, 0);
        poke8(request + 8, 5);
        poke8(request + 30, 0);
        poke32(m, request + 32, 0);
        m.cpu.a[1] = request;
        call(send);
        expect_returned();
        expect_read();
        EXPECT_EQ(peek8(request + 8), 7); // NT_REPLYMSG
        call(468); // CheckIO
        EXPECT_EQ(m.cpu.d[0], request);
        call(474); // WaitIO
        expect_returned();
        EXPECT_EQ(m.cpu.d[0], 0u);
        EXPECT_EQ(fatal(), "");
    }
}

// Commands a device does not carry out, and devices not provided, end the
// run before the request is replied.
TEST_F(ExecIO, RequestsADeviceDoesNotCarryOutEndTheRun)
{
    struct Case {
        uint32_t device;
        const char* message;
    } cases[] = {
        {HLE_INPUT_BASE, "input.device command 0 is not implemented"},
        {HLE_AUDIO_BASE, "audio.device command 0 is not implemented"},
        {HLE_GFX_BASE, "I/O on device 0xC0228E, which this runtime does not provide"},
    };
    for (uint32_t offset : {456u, 462u}) { // DoIO, SendIO
        for (const Case& c : cases) {
            auto mp = make_machine();
            hle_build(*mp);
            poke32(*mp, request + 14, reply);
            poke32(*mp, request + 20, c.device);
            const uint8_t flags = 0x80;
            poke_bytes(*mp, request + 30, &flags, 1);
            mp->cpu.a[7] = STACK;
            mp->cpu.a[1] = request;
            mp->cpu.pc = HLE_BASE + offset;
            hle_dispatch(*mp);
            EXPECT_EQ(std::string(mp->fatal_message), c.message) << offset;
            EXPECT_EQ(peek16(*mp, request + 30) >> 8, offset == 456 ? 1 : 0);
            EXPECT_EQ(peek16(*mp, request + 8) >> 8, 0) << "replied";
        }
    }
}

TEST_F(ExecIO, AbortIOAndCloseDeviceOfTrackdiskDoNothing)
{
    m.cpu.d[0] = 0x5555;
    call(480);
    EXPECT_EQ(m.cpu.d[0], 0u);
    call(450);
    expect_returned();
    EXPECT_EQ(fatal(), "");
}

TEST_F(Exec, InitSemaphoreKeepsPriorityAndName)
{
    const uint32_t sem = WORK;
    for (uint32_t i = 0; i < 46; i++)
        poke8(sem + i, 0xAA);
    node(sem, -7, "lock");
    m.cpu.a[0] = sem;
    call(558);
    EXPECT_EQ(peek32(m, sem), 0xAAAAAAAAu) << "ln_Succ is the list's business";
    EXPECT_EQ(peek8(sem + 8), 15);
    EXPECT_EQ(peek8(sem + 9), 0xF9);
    EXPECT_EQ(peek32(m, sem + 10), sem + 0x40);
    EXPECT_EQ(peek16(m, sem + 14), 0);
    EXPECT_EQ(peek32(m, sem + 16), sem + 20); // an empty MinList
    EXPECT_EQ(peek32(m, sem + 20), 0u);
    EXPECT_EQ(peek32(m, sem + 24), sem + 16);
    for (uint32_t i = 28; i < 44; i++)
        EXPECT_EQ(peek8(sem + i), 0) << i;
    EXPECT_EQ(peek16(m, sem + 44), 0xFFFF);
}

TEST_F(Exec, SemaphoreNestsForTheOneTask)
{
    const uint32_t sem = WORK;
    m.cpu.a[0] = sem;
    call(558);
    struct Step {
        uint32_t offset;
        uint16_t nest, queue;
        uint32_t owner;
    } steps[] = {
        {564, 1, 0, TASK},      // ObtainSemaphore
        {576, 2, 1, TASK},      // AttemptSemaphore nests too
        {570, 1, 0, TASK},      // ReleaseSemaphore keeps the owner
        {570, 0, 0xFFFF, 0},    // the last one frees it
        {678, 1, 0, TASK},      // ObtainSemaphoreShared
        {720, 2, 1, TASK},      // AttemptSemaphoreShared
    };
    for (const Step& s : steps) {
        m.cpu.d[0] = 0x5555;
        call(s.offset);
        expect_returned();
        EXPECT_EQ(peek16(m, sem + 14), s.nest) << s.offset;
        EXPECT_EQ(peek16(m, sem + 44), s.queue) << s.offset;
        EXPECT_EQ(peek32(m, sem + 40), s.owner) << s.offset;
        if (s.offset != 570) {
            EXPECT_EQ(m.cpu.d[0], 1u) << s.offset;
        }
    }
}

TEST_F(Exec, SemaphoreHeldByAnotherTask)
{
    const uint32_t sem = WORK;
    m.cpu.a[0] = sem;
    call(558);
    poke32(m, sem + 40, 0x23456);
    poke16(m, sem + 14, 1);
    call(564);
    EXPECT_EQ(fatal(), "exec: semaphore 0x010000 is held by task 0x023456; only one task runs");
    EXPECT_EQ(peek16(m, sem + 14), 1);
}

TEST_F(Exec, AddSemaphoreKeepsItsNameForFindSemaphore)
{
    const uint32_t high = WORK, low = WORK + 0x100;
    node(low, -1, "low");
    node(high, 4, "high");
    for (uint32_t sem : {low, high}) {
        m.cpu.a[1] = sem;
        call(600);
        EXPECT_EQ(peek8(sem + 8), 15);
        EXPECT_EQ(peek16(m, sem + 44), 0xFFFF);
    }
    EXPECT_EQ(nodes(SEMAPHORE_LIST), (std::vector<uint32_t>{high, low}));
    for (auto [name, found] : {std::pair{"low", low}, std::pair{"high", high}, std::pair{"none", 0u}}) {
        poke_string(WORK + 0x800, name);
        m.cpu.a[1] = WORK + 0x800;
        call(594);
        EXPECT_EQ(m.cpu.d[0], found) << name;
    }
    m.cpu.a[1] = high;
    call(606); // RemSemaphore
    EXPECT_EQ(nodes(SEMAPHORE_LIST), std::vector<uint32_t>{low});
}

TEST_F(Exec, CopyMemCopiesForwardsByteByByte)
{
    for (uint32_t offset : {624u, 630u}) {
        poke_string(WORK, "abcdefgh");
        m.cpu.a[0] = WORK;
        m.cpu.a[1] = WORK + 0x101; // odd destination
        m.cpu.d[0] = 9;
        call(offset);
        EXPECT_EQ(peek32(m, WORK + 0x100) & 0x00FFFFFF, 0x616263u);
        // Overlapping upwards: the first byte runs through the block.
        m.cpu.a[0] = WORK;
        m.cpu.a[1] = WORK + 1;
        m.cpu.d[0] = 4;
        call(offset);
        EXPECT_EQ(peek32(m, WORK), 0x61616161u);
        EXPECT_EQ(peek8(WORK + 4), 'a');
        EXPECT_EQ(peek8(WORK + 5), 'f');
    }
    m.cpu.d[0] = 0;
    call(624);
    expect_returned();
    EXPECT_EQ(fatal(), "");
}

TEST_F(Exec, CopyMemLongerThanTheAddressSpace)
{
    m.cpu.a[0] = WORK;
    m.cpu.a[1] = WORK + 0x100;
    m.cpu.d[0] = 0xFFFFFFF0;
    call(624);
    EXPECT_EQ(fatal(), "CopyMem(0x010000, 0x010100, 4294967280) is longer than the address space");
}

TEST_F(Exec, CacheControlChangesOnlyTheMaskedBitsOfCACR)
{
    m68k_set_reg(M68K_REG_CACR, 0x0000F00F);
    m.cpu.d[0] = 0x00000FF0;
    m.cpu.d[1] = 0x0000FF00;
    call(648);
    EXPECT_EQ(m.cpu.d[0], 0x0000F00Fu);
    EXPECT_EQ(m68k_get_reg(M68K_REG_CACR), 0x00000F0Fu);
    for (uint32_t offset : {636u, 642u}) // CacheClearU, CacheClearE
        call(offset);
    expect_returned();
}

TEST_F(Exec, AlertAndVectorsNotProvidedEndTheRun)
{
    struct Case {
        uint32_t offset;
        const char* message;
    } cases[] = {
        {108, "exec Alert(0x8100000C)"},
        {282, "exec.library LVO -282 (0x11A) AddTask is not implemented, called from 0x012344"},
        {498, "exec.library LVO -498 (0x1F2) OpenResource is not implemented, called from 0x012344"},
        {672, "exec.library LVO -672 (0x2A0) DeleteMsgPort is not implemented, called from 0x012344"},
        {588, "exec.library LVO -588 (0x24C) is not implemented, called from 0x012344"}, // not named
    };
    for (const Case& c : cases) {
        auto mp = make_machine();
        hle_build(*mp);
        mp->cpu.a[7] = STACK;
        poke32(*mp, STACK, RETURN);
        mp->cpu.d[7] = 0x8100000C;
        mp->cpu.pc = HLE_BASE + c.offset;
        hle_dispatch(*mp);
        EXPECT_EQ(std::string(mp->fatal_message), c.message);
    }
}

} // namespace
