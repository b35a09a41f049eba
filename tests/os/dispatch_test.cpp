// The dispatcher of the reserved range: library calls, internal entries,
// exceptions, interrupt delivery, continuations and the Wait poll. The
// 68000 routines that the system calls are played by the test: where the
// PC lands in RAM, the test does what the routine would and returns.
#include <gtest/gtest.h>

#include "core/os/hle.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint32_t USER_SP = 0x7000;
constexpr uint32_t SUPER_SP = 0x9000;
constexpr uint32_t USER_PC = 0x1234;
constexpr uint16_t VERTB = 0x0020, BLIT = 0x0040, PORTS = 0x0008, SOFTINT = 0x0004, AUD0 = 0x0080;

struct Dispatcher : ::testing::Test {
    MachinePtr m = make_machine();

    void SetUp() override
    {
        hle_build(*m);
        CpuState& cpu = m->cpu;
        cpu.sr = 0x0000; // user mode, mask 0
        cpu.a[7] = USER_SP;
        cpu.other_sp = SUPER_SP;
        cpu.pc = USER_PC;
        const uint32_t regs[6] = {0xD0D0D0D0, 0xD1D1D1D1, 0xA0A0A0A0, 0xA1A1A1A1, 0xA5A5A5A5, 0xA6A6A6A6};
        cpu.d[0] = regs[0];
        cpu.d[1] = regs[1];
        cpu.a[0] = regs[2];
        cpu.a[1] = regs[3];
        cpu.a[5] = regs[4];
        cpu.a[6] = regs[5];
    }

    // Starts over on a new machine.
    void fresh()
    {
        m = make_machine();
        SetUp();
    }

    void request(uint16_t bits)
    {
        m->paula.intena |= 0xC000 | bits;
        m->paula.intreq |= bits;
    }

    // The frame loop's entry into an autovectored interrupt.
    void enter(int level)
    {
        CpuState& cpu = m->cpu;
        uint16_t old = (uint16_t)(cpu.sr | cpu.x << 4 | cpu.n << 3 | cpu.z << 2 | cpu.v << 1 | cpu.c);
        cpu.sr = (uint16_t)(((old & 0x7800) | level << 8 | 0x2000) & 0xA700);
        if (!(old & 0x2000)) {
            uint32_t sp = cpu.a[7];
            cpu.a[7] = cpu.other_sp;
            cpu.other_sp = sp;
        }
        cpu.a[7] -= 4;
        poke32(*m, cpu.a[7], cpu.pc);
        cpu.a[7] -= 2;
        poke16(*m, cpu.a[7], old);
        cpu.pc = peek32(*m, (uint32_t)(24 + level) * 4);
    }

    bool native() const { return (m->cpu.pc & 0xFFFFFF) - HLE_BASE < HLE_SIZE; }

    // Dispatches until the PC leaves the reserved range or a call waits.
    void run_native()
    {
        for (int i = 0; i < 100 && native() && !m->fatal; i++)
            if (hle_dispatch(*m))
                return;
    }

    // A 68000 routine's RTS.
    void rts()
    {
        m->cpu.pc = peek32(*m, m->cpu.a[7]);
        m->cpu.a[7] += 4;
    }

    // A JSR from user code into the reserved range.
    void call(uint32_t target)
    {
        m->cpu.a[7] -= 4;
        poke32(*m, m->cpu.a[7], USER_PC);
        m->cpu.pc = target;
    }

    void expect_interrupted_code_resumed()
    {
        const CpuState& cpu = m->cpu;
        EXPECT_EQ(cpu.pc, USER_PC);
        EXPECT_EQ(cpu.sr, 0x0000);
        EXPECT_EQ(cpu.a[7], USER_SP);
        EXPECT_EQ(cpu.other_sp, SUPER_SP);
        EXPECT_EQ(cpu.d[0], 0xD0D0D0D0u);
        EXPECT_EQ(cpu.d[1], 0xD1D1D1D1u);
        EXPECT_EQ(cpu.a[0], 0xA0A0A0A0u);
        EXPECT_EQ(cpu.a[1], 0xA1A1A1A1u);
        EXPECT_EQ(cpu.a[5], 0xA5A5A5A5u);
        EXPECT_EQ(cpu.a[6], 0xA6A6A6A6u);
        EXPECT_EQ(m->hle.frame_depth, 0);
        EXPECT_EQ(m->fatal, 0u) << m->fatal_message;
    }

    // An Interrupt node whose is_Code is 68000 code at code.
    void make_node(uint32_t node, int8_t pri, uint32_t data, uint32_t code)
    {
        poke16(*m, node + 8, (uint16_t)(2 << 8 | (uint8_t)pri));
        poke32(*m, node + 14, data);
        poke32(*m, node + 18, code);
    }
};

TEST_F(Dispatcher, LibraryCallsAreCountedAndRefusedCallsEndTheRun)
{
    struct Case {
        uint32_t pc;
        const char* message;
        int page, slot; // counter that goes up, or page -1
    } cases[] = {
        {0xF00006, "exec.library LVO -6 (0x006) is not implemented, called from 0x001234", 0, 1},
        {0xF01024, "graphics.library LVO -36 (0x024) is not implemented, called from 0x001234", 1, 6},
        {0xF055FA, "dos.library LVO -1530 (0x5FA) is not implemented, called from 0x001234", 5, 255},
        {0xF05600, "dos.library LVO -1536 (0x600) is not implemented, called from 0x001234", -1, 0},
        {0xF07006, "audio.device LVO -6 (0x006) is not implemented, called from 0x001234", 7, 1},
        {0xF0801E, "expansion.library LVO -30 (0x01E) is not implemented, called from 0x001234", -1, 0},
        {0xF0901E, "unknown library LVO -30 (0x01E) is not implemented, called from 0x001234", -1, 0},
        {0xF1001E, "potgo.resource LVO -30 (0x01E) is not implemented, called from 0x001234", -1, 0},
        {0xF1602A, "disk.resource LVO -42 (0x02A) is not implemented, called from 0x001234", -1, 0},
        {0xF1701E, "unknown library LVO -30 (0x01E) is not implemented, called from 0x001234", -1, 0},
        {0x01F1F006, "unknown library LVO -6 (0x006) is not implemented, called from 0x001234", -1, 0},
    };
    for (const Case& c : cases) {
        auto other = make_machine();
        hle_build(*other);
        other->cpu.a[7] = USER_SP;
        poke32(*other, USER_SP, 0xFF001234); // the caller's high byte does not count
        other->cpu.pc = c.pc;
        EXPECT_EQ(hle_dispatch(*other), 0);
        EXPECT_STREQ(other->fatal_message, c.message);
        uint32_t counted = 0;
        for (auto& page : other->hle.calls)
            for (uint32_t n : page)
                counted += n;
        EXPECT_EQ(counted, c.page < 0 ? 0u : 1u) << c.message;
        if (c.page >= 0) {
            EXPECT_EQ(other->hle.calls[c.page][c.slot], 1u) << c.message;
        }
    }
}

TEST_F(Dispatcher, InternalEntriesThatReturnOrWait)
{
    struct Case {
        uint32_t entry;
        uint32_t frame_count, target; // target goes to tof_frame or delay_until
        int waits;
    } cases[] = {
        {HLE_NOP, 0, 0, 0},
        {HLE_WAIT_TOF, 4, 5, 1},
        {HLE_WAIT_TOF, 5, 5, 0},
        {HLE_WAIT_TOF, 0xFFFFFFFF, 5, 0}, // unsigned: a frame count past the target
        {HLE_DELAY_WAIT, 9, 10, 1},
        {HLE_DELAY_WAIT, 10, 10, 0},
    };
    for (const Case& c : cases) {
        fresh();
        m->frame_count = c.frame_count;
        m->hle.tof_frame = c.entry == HLE_WAIT_TOF ? c.target : 0;
        m->hle.delay_until = c.entry == HLE_DELAY_WAIT ? c.target : 0;
        call(c.entry);
        EXPECT_EQ(hle_dispatch(*m), c.waits) << std::hex << c.entry;
        EXPECT_EQ(m->cpu.pc, c.waits ? c.entry : USER_PC) << std::hex << c.entry;
        EXPECT_EQ(m->cpu.a[7], c.waits ? USER_SP - 4 : USER_SP);
    }
    EXPECT_EQ(m->fatal, 0u);
}

TEST_F(Dispatcher, ServersSetZAndReturn)
{
    for (uint32_t entry : {HLE_VERTB_SERVER, HLE_PORTS_SERVER, HLE_EXTER_SERVER}) {
        fresh();
        m->cpu.z = 0;
        call(entry);
        EXPECT_EQ(hle_dispatch(*m), 0);
        EXPECT_EQ(m->cpu.z, 1);
        EXPECT_EQ(m->cpu.pc, USER_PC);
    }
}

TEST_F(Dispatcher, BadEntriesAndExceptionsEndTheRun)
{
    struct Case {
        uint32_t pc;
        const char* message;
    } cases[] = {
        {HLE_SERVER_CHAIN, "jump to internal HLE entry 0x404"},
        {0xF0F43C, "jump to internal HLE entry 0x43C"},
        {0xF0F402, "jump to internal HLE entry 0x402"},
        {0xF0FFFC, "jump to internal HLE entry 0xFFC"},
        {0xF0F010, "unhandled exception 4, stacked SR 0x2715 PC 0x001234"},
        {0xF0F07C, "unhandled exception 31, stacked SR 0x2715 PC 0x001234"},
        {0xF0F080, "unhandled exception 32, stacked SR 0x2715 PC 0x001234"},
        {0xF0F008, "unhandled exception 2, stacked SR 0x2715 PC 0x001234"},
    };
    for (const Case& c : cases) {
        auto other = make_machine();
        other->cpu.a[7] = SUPER_SP - 6;
        poke16(*other, SUPER_SP - 6, 0x2715);
        poke32(*other, SUPER_SP - 4, 0xAB001234);
        other->cpu.pc = c.pc;
        EXPECT_EQ(hle_dispatch(*other), 0);
        EXPECT_STREQ(other->fatal_message, c.message);
    }
}

// A vector past exec's jump table lies in the CIA space below slow RAM,
// past the slots that the memory map answers there, where the 68000 reads
// 0xFFFF and takes a line-F exception at the very address it jumped to; the
// caller's return address is on the stack that was in use.
TEST_F(Dispatcher, LineFBelowExecsJumpTableNamesTheVector)
{
    struct Case {
        uint16_t sr;  // stacked SR
        uint32_t pc;  // stacked PC
        const char* message;
    } cases[] = {
        {0x2700, 0xBFFFA0,
         "exec.library LVO -726 (0x2D6) lies beyond its jump table of 720 bytes, called from 0x005678"},
        {0x0000, 0xBFFF04,
         "exec.library LVO -882 (0x372) lies beyond its jump table of 720 bytes, called from 0x001234"},
        {0x2700, 0xBF8278,
         "exec.library LVO -32766 (0x7FFE) lies beyond its jump table of 720 bytes, called from 0x005678"},
        {0x2700, 0xBFFFA6, "unhandled exception 11, stacked SR 0x2700 PC 0xBFFFA6"},  // a slot there
        {0x2700, 0xBFFF9C, "unhandled exception 11, stacked SR 0x2700 PC 0xBFFF9C"},  // no vector there
        {0x2700, 0xBF8270, "unhandled exception 11, stacked SR 0x2700 PC 0xBF8270"},  // out of a JSR's reach
        {0x2700, 0xC00276, "unhandled exception 11, stacked SR 0x2700 PC 0xC00276"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pc);
        fresh();
        poke32(*m, USER_SP, USER_PC);        // a JSR from user code
        poke32(*m, SUPER_SP, 0x5678);        // one from supervisor code
        m->cpu.other_sp = USER_SP;
        m->cpu.a[7] = SUPER_SP - 6;
        poke16(*m, SUPER_SP - 6, c.sr);
        poke32(*m, SUPER_SP - 4, c.pc);
        m->cpu.pc = 0xF0F000 + 4 * 11;
        EXPECT_EQ(hle_dispatch(*m), 0);
        EXPECT_STREQ(m->fatal_message, c.message);
    }
}

TEST_F(Dispatcher, TheHighestRequestedBitOfTheLevelIsServedFirst)
{
    request(VERTB | BLIT);
    enter(3);
    run_native();
    // BLIT has no code: acknowledged and returned from; VERTB waits for the
    // next level-3 interrupt.
    expect_interrupted_code_resumed();
    EXPECT_EQ(m->paula.intreq, VERTB);
}

TEST_F(Dispatcher, AnInterruptNoLongerRequestedOrDisabledReturnsAtOnce)
{
    struct Case {
        uint16_t intena, intreq;
    } cases[] = {
        {0xC000 | VERTB, 0},          // cleared before delivery
        {0xC000, VERTB},              // not enabled
        {0x8000 | VERTB, VERTB},      // master enable off
        {0xC000 | PORTS, PORTS},      // not a level-3 bit
    };
    for (const Case& c : cases) {
        fresh();
        m->paula.intena = c.intena;
        m->paula.intreq = c.intreq;
        enter(3);
        EXPECT_EQ(hle_dispatch(*m), 0);
        expect_interrupted_code_resumed();
        EXPECT_EQ(m->paula.intreq, c.intreq);
    }
}

TEST_F(Dispatcher, NativeServerChainsRunAndAcknowledge)
{
    struct Case {
        int level;
        uint16_t bit;
        uint32_t server, data;
    } cases[] = {
        {3, VERTB, HLE_VERTB_SERVER, HLE_GFX_BASE},
        {2, PORTS, HLE_PORTS_SERVER, 0},
        {6, 0x2000, HLE_EXTER_SERVER, 0},
    };
    for (const Case& c : cases) {
        fresh();
        request(c.bit);
        enter(c.level);
        EXPECT_EQ(hle_dispatch(*m), 0);
        // The server is called as interrupt code, HLE_CONTINUE on the stack.
        EXPECT_EQ(m->cpu.pc, c.server);
        EXPECT_EQ(m->cpu.a[1], c.data);
        EXPECT_EQ(m->cpu.a[5], c.server);
        EXPECT_EQ(m->cpu.a[0], 0xDFF000u);
        EXPECT_EQ(m->cpu.a[6], HLE_EXEC_BASE);
        EXPECT_EQ(m->cpu.d[1], (uint32_t)c.bit);
        EXPECT_EQ(m->cpu.d[0], 0xD0D0D0D0u);
        EXPECT_EQ(peek32(*m, m->cpu.a[7]), (uint32_t)HLE_CONTINUE);
        EXPECT_EQ(m->hle.frame_depth, 1);
        EXPECT_EQ(m->hle.frames[0].kind, HLE_FRAME_SERVER);
        run_native();
        expect_interrupted_code_resumed();
        EXPECT_EQ(m->paula.intreq, 0);
    }
}

TEST_F(Dispatcher, AServerWithZClearEndsTheChain)
{
    // A 68000 server ahead of graphics' vertical-blank server.
    constexpr uint32_t node = 0x3000, code = 0x5000;
    for (int z : {0, 1}) {
        fresh();
        make_node(node, 20, 0x4444, code);
        hle_enqueue(*m, 0xC02B20, node);
        request(VERTB);
        enter(3);
        run_native();
        ASSERT_EQ(m->cpu.pc, code);
        EXPECT_EQ(m->cpu.a[1], 0x4444u);
        m->cpu.z = (uint8_t)z;
        rts();
        EXPECT_EQ(hle_dispatch(*m), 0);
        if (z) {
            EXPECT_EQ(m->cpu.pc, (uint32_t)HLE_VERTB_SERVER); // passed on
            EXPECT_EQ(m->paula.intreq, VERTB);
            run_native();
        }
        expect_interrupted_code_resumed();
        EXPECT_EQ(m->paula.intreq, 0);
    }
}

TEST_F(Dispatcher, AHandlerOfSetIntVectorAcknowledgesItself)
{
    constexpr uint32_t code = 0x6000;
    poke32(*m, EXEC_INTVECTS + 12 * 7, 0x7777); // AUD0: iv_Data
    poke32(*m, EXEC_INTVECTS + 12 * 7 + 4, code);
    request(AUD0);
    enter(4);
    EXPECT_EQ(hle_dispatch(*m), 0);
    EXPECT_EQ(m->cpu.pc, code);
    EXPECT_EQ(m->cpu.a[1], 0x7777u);
    EXPECT_EQ(m->cpu.a[5], code);
    EXPECT_EQ(m->hle.frames[0].kind, HLE_FRAME_INTERRUPT);
    EXPECT_EQ(m->paula.intreq, AUD0); // not cleared for a handler
    rts();
    run_native();
    expect_interrupted_code_resumed();
    EXPECT_EQ(m->paula.intreq, AUD0);
}

TEST_F(Dispatcher, SoftwareInterruptsRunInOrderOfArrival)
{
    make_node(0x3000, 0, 0x1111, 0x5000);
    make_node(0x3100, 0, 0x2222, 0x5100);
    poke16(*m, 0x3000 + 8, 11 << 8); // NT_SOFTINT while queued
    poke16(*m, 0x3100 + 8, 11 << 8);
    m->hle.soft_queue[0] = 0x3000;
    m->hle.soft_queue[1] = 0x3100;
    m->hle.soft_count = 2;
    request(SOFTINT);
    enter(1);
    EXPECT_EQ(hle_dispatch(*m), 0);
    EXPECT_EQ(m->paula.intreq, 0);
    for (uint32_t node : {0x3000u, 0x3100u}) {
        ASSERT_EQ(m->cpu.pc, peek32(*m, node + 18));
        EXPECT_EQ(m->cpu.a[1], peek32(*m, node + 14));
        EXPECT_EQ(peek16(*m, node + 8) >> 8, 2); // NT_INTERRUPT once it runs
        rts();
        run_native();
    }
    expect_interrupted_code_resumed();
    EXPECT_EQ(m->hle.soft_count, 0);
}

TEST_F(Dispatcher, AnInterruptNestedInAServerResumesBothInOrder)
{
    // A 68000 vertical-blank server runs at level 3; an audio interrupt at
    // level 4 arrives while it runs and is served by its own handler.
    constexpr uint32_t server = 0x3000, server_code = 0x5000, handler = 0x6000;
    make_node(server, 20, 0x4444, server_code);
    hle_enqueue(*m, 0xC02B20, server);
    poke32(*m, EXEC_INTVECTS + 12 * 7, 0x7777);
    poke32(*m, EXEC_INTVECTS + 12 * 7 + 4, handler);
    request(VERTB);
    enter(3);
    run_native();
    ASSERT_EQ(m->cpu.pc, server_code);
    uint32_t server_sp = m->cpu.a[7];
    // The server has loaded its own registers when the audio interrupt comes.
    m->cpu.d[0] = 0x5E5E0000;
    m->cpu.a[0] = 0x5E5E0001;
    m->cpu.c = 1;
    m->cpu.pc = server_code + 8;
    request(AUD0);
    enter(4);
    EXPECT_EQ(hle_dispatch(*m), 0);
    ASSERT_EQ(m->cpu.pc, handler);
    EXPECT_EQ(m->hle.frame_depth, 2);
    EXPECT_EQ(m->cpu.sr, 0x2400);
    hle_w16(*m, 0xDFF09C, AUD0); // the handler acknowledges
    rts();
    run_native();
    // Back in the server with its registers, flags and stack.
    EXPECT_EQ(m->cpu.pc, server_code + 8);
    EXPECT_EQ(m->cpu.sr, 0x2300);
    EXPECT_EQ(m->cpu.c, 1);
    EXPECT_EQ(m->cpu.a[7], server_sp);
    EXPECT_EQ(m->cpu.d[0], 0x5E5E0000u);
    EXPECT_EQ(m->cpu.a[0], 0x5E5E0001u);
    EXPECT_EQ(m->cpu.a[1], 0x4444u);
    EXPECT_EQ(m->hle.frame_depth, 1);
    // The server passes on; graphics' server runs; the interrupt ends.
    m->cpu.z = 1;
    rts();
    run_native();
    expect_interrupted_code_resumed();
    EXPECT_EQ(m->paula.intreq, 0);
}

TEST_F(Dispatcher, EndOfInterruptHandsQueuedInputToTheHandlerChain)
{
    make_node(0x3000, 10, 0x1111, 0x5000);
    make_node(0x3100, 0, 0x2222, 0x5100);
    hle_enqueue(*m, HLE_INPUT_HANDLERS, 0x3000);
    hle_enqueue(*m, HLE_INPUT_HANDLERS, 0x3100);
    m->hle.input_queued = 2;
    poke32(*m, HLE_INPUT_EVENTS, HLE_INPUT_EVENTS + 22);
    request(BLIT);
    enter(3);
    EXPECT_EQ(hle_dispatch(*m), 0);
    ASSERT_EQ(m->cpu.pc, 0x5000u);
    EXPECT_EQ(m->cpu.a[0], HLE_INPUT_EVENTS);
    EXPECT_EQ(m->cpu.a[1], 0x1111u);
    EXPECT_EQ(m->hle.input_handed, 2);
    EXPECT_EQ(m->hle.frames[0].kind, HLE_FRAME_INPUT);
    m->cpu.d[0] = HLE_INPUT_EVENTS + 22; // the first handler ate one event
    rts();
    EXPECT_EQ(hle_dispatch(*m), 0);
    ASSERT_EQ(m->cpu.pc, 0x5100u);
    EXPECT_EQ(m->cpu.a[0], HLE_INPUT_EVENTS + 22);
    m->cpu.d[0] = 0; // the second ate the rest
    rts();
    run_native();
    expect_interrupted_code_resumed();
    EXPECT_EQ(m->hle.input_queued, 0);
    EXPECT_EQ(m->hle.input_handed, 0);
}

TEST_F(Dispatcher, ContinuationErrors)
{
    call(HLE_CONTINUE);
    EXPECT_EQ(hle_dispatch(*m), 0);
    EXPECT_STREQ(m->fatal_message, "HLE continuation reached with nothing to continue");

    fresh();
    auto full = make_machine();
    HleFrame frame{HLE_FRAME_LIBOPEN, 0, 0, 0x1000, {}};
    full->cpu.a[7] = SUPER_SP;
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(hle_call(*full, frame, 0x2000 + 4 * (uint32_t)i), 1);
    EXPECT_EQ(hle_call(*full, frame, 0x3000), 0);
    EXPECT_STREQ(full->fatal_message, "HLE continuation stack overflow");
    EXPECT_EQ(full->hle.frame_depth, 8);
    EXPECT_EQ(full->cpu.pc, 0x2000u + 28);
    EXPECT_EQ(full->cpu.a[7], SUPER_SP - 32);

    for (int kind : {5, 6, -1, 99}) {
        auto bad = make_machine();
        bad->hle.frames[0].kind = kind;
        bad->hle.frame_depth = 1;
        bad->cpu.pc = HLE_CONTINUE;
        bad->cpu.a[7] = SUPER_SP;
        EXPECT_EQ(hle_dispatch(*bad), 0);
        EXPECT_EQ(bad->fatal_message, "bad HLE frame kind " + std::to_string(kind));
    }
}

TEST_F(Dispatcher, ReturnFromExceptionRestoresTheStatusRegister)
{
    struct Case {
        uint16_t stacked;
        uint32_t a7, other_sp; // after the RTE
    } cases[] = {
        {0x001F, USER_SP, SUPER_SP},   // to user mode: the user stack comes back
        {0x271F, SUPER_SP, USER_SP},   // staying in supervisor mode
        {0x8000, USER_SP, SUPER_SP},   // trace bit kept
    };
    for (const Case& c : cases) {
        fresh();
        m->cpu.sr = 0x2300;
        m->cpu.a[7] = SUPER_SP - 6;
        m->cpu.other_sp = USER_SP;
        poke16(*m, SUPER_SP - 6, c.stacked);
        poke32(*m, SUPER_SP - 4, 0x4321);
        m->cpu.pc = 0xF0F064; // level 1 with nothing requested
        EXPECT_EQ(hle_dispatch(*m), 0);
        EXPECT_EQ(m->cpu.pc, 0x4321u);
        EXPECT_EQ(m->cpu.sr, c.stacked & 0xA700);
        uint8_t flags = (uint8_t)(m->cpu.x << 4 | m->cpu.n << 3 | m->cpu.z << 2 | m->cpu.v << 1 | m->cpu.c);
        EXPECT_EQ(flags, c.stacked & 0x1F);
        EXPECT_EQ(m->cpu.a[7], c.a7);
        EXPECT_EQ(m->cpu.other_sp, c.other_sp);
    }
}

TEST_F(Dispatcher, WaitReturnsTheSignalsThatArrived)
{
    constexpr uint32_t task = HLE_BOOT_TASK;
    m->hle.wait_mask = 0x100;
    poke32(*m, task + 22, 0x100); // tc_SigWait
    call(HLE_WAIT);
    EXPECT_EQ(hle_dispatch(*m), 1);
    poke32(*m, task + 26, 0x101); // an interrupt signals bit 8 (and bit 0)
    EXPECT_EQ(hle_dispatch(*m), 0);
    EXPECT_EQ(m->cpu.d[0], 0x100u);
    EXPECT_EQ(peek32(*m, task + 26), 0x1u);
    EXPECT_EQ(peek32(*m, task + 22), 0u);
    EXPECT_EQ(m->cpu.pc, USER_PC);
}

TEST_F(Dispatcher, WaitPortKeepsWaitingForASignalWithoutAMessage)
{
    constexpr uint32_t task = HLE_BOOT_TASK, port = 0x3000, message = 0x3100;
    hle_new_list(*m, port + 20, 5);
    poke16(*m, port + 14, 0x0009); // PA_SIGNAL, signal bit 9
    poke32(*m, port + 16, task);
    m->hle.wait_mask = 1u << 9;
    m->hle.wait_port = port;
    call(HLE_WAIT);
    poke32(*m, task + 26, 1u << 9);
    EXPECT_EQ(hle_dispatch(*m), 1);
    EXPECT_EQ(peek32(*m, task + 26), 0u); // the signal is used up
    EXPECT_EQ(hle_dispatch(*m), 1);
    hle_put_msg(*m, port, message);
    EXPECT_EQ(hle_dispatch(*m), 0);
    EXPECT_EQ(m->cpu.d[0], message);
    EXPECT_EQ(peek32(*m, port + 20), message); // WaitPort leaves it queued
    EXPECT_EQ(m->hle.wait_port, 0u);
}

TEST_F(Dispatcher, WaitIoEndsWhenTheRequestHasComeBack)
{
    constexpr uint32_t task = HLE_BOOT_TASK, port = 0x3000, io = 0x3100;
    hle_new_list(*m, port + 20, 5);
    poke16(*m, port + 14, 0x0004);
    poke32(*m, port + 16, task);
    poke16(*m, io + 8, 5 << 8); // NT_MESSAGE: still with the device
    poke32(*m, io + 14, port);
    poke16(*m, io + 30, 0x00FD); // io_Flags 0, io_Error -3
    m->hle.wait_mask = 1u << 4;
    m->hle.wait_request = io;
    call(HLE_WAIT);
    poke32(*m, task + 26, 1u << 4); // a signal for something else on that bit
    EXPECT_EQ(hle_dispatch(*m), 1);
    poke16(*m, io + 8, 7 << 8); // the device replies
    hle_put_msg(*m, port, io);
    EXPECT_EQ(hle_dispatch(*m), 0);
    EXPECT_EQ(m->cpu.d[0], 0xFFFFFFFDu);
    EXPECT_EQ(m->hle.wait_request, 0u);
    EXPECT_EQ(peek32(*m, port + 20), port + 24); // taken off the reply port
    EXPECT_EQ(m->cpu.pc, USER_PC);
}

TEST_F(Dispatcher, Strings)
{
    hle_string(*m, 0x3000, "trackdisk.device");
    EXPECT_EQ(hle_string(*m, 0x3100, ""), 0x3100u);
    EXPECT_EQ(hle_strcmp(*m, 0x3000, "trackdisk.device"), 0);
    EXPECT_EQ(hle_strcmp(*m, 0x3000, "Trackdisk.device"), 1);
    EXPECT_EQ(hle_strcmp(*m, 0x3000, "trackdisk"), 1);
    EXPECT_EQ(hle_strcmp(*m, 0x3000, "trackdisk.devices"), 1);
    EXPECT_EQ(hle_strcmp(*m, 0x3100, ""), 0);
    char name[64];
    hle_name(*m, 0x3000, name);
    EXPECT_STREQ(name, "trackdisk.device");
    std::string longer(80, 'x');
    hle_string(*m, 0x3200, longer.c_str());
    hle_name(*m, 0x3200, name);
    EXPECT_EQ(std::string(name), std::string(63, 'x'));
}

TEST_F(Dispatcher, ListPrimitives)
{
    constexpr uint32_t list = 0x3000;
    hle_new_list(*m, list, 2);
    EXPECT_EQ(hle_rem_head(*m, list), 0u);
    const int8_t pris[] = {0, 5, 0, -3, 5};
    for (uint32_t i = 0; i < 5; i++) {
        poke16(*m, 0x3100 + 0x20 * i + 8, (uint8_t)pris[i]);
        hle_enqueue(*m, list, 0x3100 + 0x20 * i);
    }
    auto order = [&] {
        std::vector<uint32_t> out;
        for (uint32_t n = peek32(*m, list); peek32(*m, n); n = peek32(*m, n)) {
            EXPECT_EQ(peek32(*m, peek32(*m, n + 4)), n); // pred links back
            out.push_back(n);
        }
        EXPECT_EQ(peek32(*m, list + 8), out.empty() ? list : out.back());
        return out;
    };
    // Behind all nodes of equal priority.
    EXPECT_EQ(order(), (std::vector<uint32_t>{0x3120, 0x3180, 0x3100, 0x3140, 0x3160}));
    hle_remove(*m, 0x3100);
    hle_add_tail(*m, list, 0x3200);
    EXPECT_EQ(order(), (std::vector<uint32_t>{0x3120, 0x3180, 0x3140, 0x3160, 0x3200}));
    EXPECT_EQ(hle_rem_head(*m, list), 0x3120u);
    EXPECT_EQ(order(), (std::vector<uint32_t>{0x3180, 0x3140, 0x3160, 0x3200}));

    // A list that loops back on itself ends the run instead of the walk.
    poke32(*m, 0x3200, 0x3180);
    poke16(*m, 0x3300 + 8, (uint8_t)-100);
    hle_enqueue(*m, list, 0x3300);
    EXPECT_STREQ(m->fatal_message, "exec list at 0x003000 does not end");
}

TEST_F(Dispatcher, PutMsgSignalsOnlyAPortThatAsksForIt)
{
    struct Case {
        uint8_t flags;
        uint32_t task;
        uint32_t signalled;
    } cases[] = {
        {0, HLE_BOOT_TASK, 1u << 9}, // PA_SIGNAL
        {2, HLE_BOOT_TASK, 0},       // PA_IGNORE
        {0, 0, 0},                   // no task
    };
    for (const Case& c : cases) {
        fresh();
        constexpr uint32_t port = 0x3000;
        hle_new_list(*m, port + 20, 5);
        poke16(*m, port + 14, (uint16_t)(c.flags << 8 | 41)); // bit 41 AND 31 = 9
        poke32(*m, port + 16, c.task);
        hle_put_msg(*m, port, 0x3100);
        hle_put_msg(*m, port, 0x3200);
        EXPECT_EQ(peek32(*m, port + 20), 0x3100u);
        EXPECT_EQ(peek32(*m, 0x3100), 0x3200u);
        EXPECT_EQ(peek32(*m, HLE_BOOT_TASK + 26), c.signalled);
    }
}

// A PA_SOFTINT port names an Interrupt where a PA_SIGNAL port names its
// task; every message causes it, and it runs once for the lot.
TEST_F(Dispatcher, PutMsgToASoftIntPortCausesItsInterrupt)
{
    constexpr uint32_t port = 0x3000, soft = 0x3400, code = 0x5000;
    make_node(soft, 0, 0x1111, code);
    hle_new_list(*m, port + 20, 5);
    poke16(*m, port + 14, 1 << 8 | 9); // PA_SOFTINT
    poke32(*m, port + 16, soft);       // mp_SoftInt
    hle_put_msg(*m, port, 0x3100);
    hle_put_msg(*m, port, 0x3200);
    EXPECT_EQ(peek32(*m, port + 20), 0x3100u);
    EXPECT_EQ(peek32(*m, 0x3100), 0x3200u);
    EXPECT_EQ(peek32(*m, HLE_BOOT_TASK + 26), 0u);
    EXPECT_EQ(m->hle.soft_count, 1);
    EXPECT_EQ(m->hle.soft_queue[0], soft);
    EXPECT_EQ(m->paula.intreq, SOFTINT);

    m->paula.intena = 0xC000 | SOFTINT;
    enter(1);
    EXPECT_EQ(hle_dispatch(*m), 0);
    EXPECT_EQ(m->cpu.pc, code);
    EXPECT_EQ(m->cpu.a[1], 0x1111u);
    rts();
    run_native();
    expect_interrupted_code_resumed();

    fresh(); // without an Interrupt to cause, the port only queues
    hle_new_list(*m, port + 20, 5);
    poke16(*m, port + 14, 1 << 8 | 9);
    hle_put_msg(*m, port, 0x3100);
    EXPECT_EQ(peek32(*m, port + 20), 0x3100u);
    EXPECT_EQ(m->hle.soft_count, 0);
    EXPECT_EQ(m->fatal, 0u);
}

TEST_F(Dispatcher, JumpTables)
{
    hle_jump_table(*m, 0x3000, 5, 6);
    EXPECT_EQ(peek16(*m, 0x3000 - 6), 0);
    hle_jump_table(*m, 0x3000, 12, 6);
    EXPECT_EQ(peek16(*m, 0x3000 - 6), 0x4EF9);
    EXPECT_EQ(peek32(*m, 0x3000 - 4), 0xF06006u);
    EXPECT_EQ(peek32(*m, 0x3000 - 10), 0xF0600Cu);
    EXPECT_EQ(peek16(*m, 0x3000 - 18), 0);
}

} // namespace
