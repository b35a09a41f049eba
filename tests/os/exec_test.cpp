// exec's task, interrupt, list and signal vectors called natively.
#include "tests/os/exec_fixture.h"

namespace {

TEST_F(Exec, SupervisorFromUserModeCallsA5OnTheSupervisorStack)
{
    m.cpu.sr = 0x0300;
    m.cpu.x = m.cpu.c = 1;
    m.cpu.a[5] = 0x20000;
    call(30);
    EXPECT_EQ(m.cpu.pc, 0x20000u);
    EXPECT_EQ(m.cpu.sr, 0x2300);
    EXPECT_EQ(m.cpu.other_sp, STACK);
    EXPECT_EQ(m.cpu.a[7], 0xC80000u - 6);
    EXPECT_EQ(peek16(m, 0xC80000 - 6), 0x0311);
    EXPECT_EQ(peek32(m, 0xC80000 - 4), RETURN);
}

TEST_F(Exec, SupervisorFromSupervisorModeStaysOnItsStack)
{
    m.cpu.sr = 0x2700;
    m.cpu.a[5] = 0x20000;
    call(30);
    EXPECT_EQ(m.cpu.pc, 0x20000u);
    EXPECT_EQ(m.cpu.other_sp, 0xC80000u);
    EXPECT_EQ(m.cpu.a[7], STACK - 6);
    EXPECT_EQ(peek16(m, STACK - 6), 0x2700);
    EXPECT_EQ(peek32(m, STACK - 4), RETURN);
}

TEST_F(Exec, SuperStateAndUserStateKeepTheCallersStack)
{
    call(150); // SuperState from user mode
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], 0xC80000u);
    EXPECT_EQ(m.cpu.sr & 0x2000, 0x2000);
    EXPECT_EQ(m.cpu.other_sp, STACK);

    call(150); // again, already in supervisor mode
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], 0u);

    m.cpu.d[0] = 0xC80000;
    call(156); // UserState
    expect_returned();
    EXPECT_EQ(m.cpu.sr & 0x2000, 0);
    EXPECT_EQ(m.cpu.other_sp, 0xC80000u);
}

TEST_F(Exec, DisableAndEnableNestOnIDNestCnt)
{
    const uint32_t idnest = HLE_EXEC_BASE + 294;
    struct Step {
        uint32_t offset;
        uint8_t count;
        uint16_t inten;
    } steps[] = {
        {120, 0x00, 0}, {120, 0x01, 0}, {126, 0x00, 0}, {126, 0xFF, 0x4000},
        {126, 0xFE, 0x4000}, {120, 0xFF, 0},
    };
    for (const Step& s : steps) {
        call(s.offset);
        expect_returned();
        EXPECT_EQ(peek8(idnest), s.count) << s.offset;
        EXPECT_EQ(m.paula.intena & 0x4000, s.inten) << s.offset;
        EXPECT_EQ(m.paula.intena & 0x3FFF, 0x202C);
    }
    call(132); // Forbid
    call(132);
    call(138); // Permit
    EXPECT_EQ(peek8(idnest + 1), 0x00);
}

TEST_F(Exec, SetIntVectorReturnsTheOldNode)
{
    const uint32_t handler = WORK;
    poke32(m, handler + 14, 0xABCD0);
    poke32(m, handler + 18, 0x20000);
    const uint32_t vector = EXEC_INTVECTS + 12 * 7; // AUD0
    poke32(m, vector + 8, 0x4444);
    m.cpu.d[0] = 0x17; // only the low four bits count
    m.cpu.a[1] = handler;
    call(162);
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], 0x4444u);
    EXPECT_EQ(peek32(m, vector), 0xABCD0u);
    EXPECT_EQ(peek32(m, vector + 4), 0x20000u);
    EXPECT_EQ(peek32(m, vector + 8), handler);

    m.cpu.d[0] = 7;
    m.cpu.a[1] = 0;
    call(162);
    EXPECT_EQ(m.cpu.d[0], handler);
    EXPECT_EQ(peek32(m, vector), 0u);
    EXPECT_EQ(peek32(m, vector + 4), 0u);
    EXPECT_EQ(peek32(m, vector + 8), 0u);
}

TEST_F(Exec, InterruptServersGoOnTheChainByPriorityAndSwitchTheInterrupt)
{
    const uint32_t gfx_server = HLE_GFX_BASE + 74;
    const uint32_t low = WORK, high = WORK + 0x100;
    node(low, -5, "");
    node(high, 20, "");
    for (uint32_t server : {low, high}) {
        m.cpu.d[0] = 5; // VERTB
        m.cpu.a[1] = server;
        call(168);
        expect_returned();
    }
    EXPECT_EQ(nodes(VERTB_LIST), (std::vector<uint32_t>{high, gfx_server, low}));

    m.cpu.d[0] = 4; // COPER, off at boot
    m.cpu.a[1] = low + 0x80;
    node(low + 0x80, 0, "");
    call(168);
    EXPECT_EQ(m.paula.intena & 0x0010, 0x0010);
    call(174);
    EXPECT_EQ(nodes(COPER_LIST), std::vector<uint32_t>{});
    EXPECT_EQ(m.paula.intena & 0x0010, 0);

    m.cpu.d[0] = 5;
    m.cpu.a[1] = low;
    call(174); // VERTB keeps its other servers and stays on
    EXPECT_EQ(nodes(VERTB_LIST), (std::vector<uint32_t>{high, gfx_server}));
    EXPECT_EQ(m.paula.intena & 0x0020, 0x0020);
    EXPECT_EQ(fatal(), "");
}

TEST_F(Exec, ServerCallsOnAnInterruptWithoutAServerList)
{
    for (auto [offset, verb] : {std::pair{168u, "Add"}, std::pair{174u, "Rem"}}) {
        auto mp = make_machine();
        hle_build(*mp);
        mp->cpu.a[7] = STACK;
        mp->cpu.d[0] = 6; // BLIT has a plain vector
        mp->cpu.a[1] = WORK;
        mp->cpu.pc = HLE_BASE + offset;
        hle_dispatch(*mp);
        EXPECT_EQ(std::string(mp->fatal_message),
                  std::string(verb) + "IntServer on interrupt 6, which has no server list");
        EXPECT_EQ(peek32(*mp, EXEC_INTVECTS + 12 * 6), HLE_GFX_BASE);
    }
}

TEST_F(Exec, CauseQueuesAnInterruptOnceUntilItRuns)
{
    const uint32_t soft = WORK;
    poke8(soft + 8, 2); // NT_INTERRUPT
    m.cpu.a[1] = soft;
    call(180);
    call(180);
    expect_returned();
    EXPECT_EQ(m.hle.soft_count, 1);
    EXPECT_EQ(m.hle.soft_queue[0], soft);
    EXPECT_EQ(peek8(soft + 8), 11); // NT_SOFTINT
    EXPECT_EQ(m.paula.intreq & 0x0004, 0x0004);
}

TEST_F(Exec, CauseRefusesASeventeenthSoftwareInterrupt)
{
    for (uint32_t i = 0; i < 17; i++) {
        m.cpu.a[1] = WORK + 32 * i;
        call(180);
    }
    EXPECT_EQ(m.hle.soft_count, 16);
    EXPECT_EQ(fatal(), "more than 16 software interrupts pending");
    EXPECT_EQ(peek8(WORK + 32 * 16 + 8), 0);
}

TEST_F(Exec, ListCalls)
{
    const uint32_t list = WORK;
    const uint32_t a = WORK + 0x100, b = WORK + 0x200, c = WORK + 0x300, d = WORK + 0x400;
    new_list(list);
    m.cpu.a[0] = list;
    m.cpu.d[0] = 0x5555;

    m.cpu.a[1] = b;
    call(246); // AddTail
    m.cpu.a[1] = a;
    call(240); // AddHead
    EXPECT_EQ(nodes(list), (std::vector<uint32_t>{a, b}));
    m.cpu.a[1] = c;
    m.cpu.a[2] = a;
    call(234); // Insert after a
    m.cpu.a[1] = d;
    m.cpu.a[2] = 0;
    call(234); // Insert at the head
    EXPECT_EQ(nodes(list), (std::vector<uint32_t>{d, a, c, b}));
    m.cpu.a[1] = c;
    call(252); // Remove
    EXPECT_EQ(nodes(list), (std::vector<uint32_t>{d, a, b}));
    call(264); // RemTail
    EXPECT_EQ(m.cpu.d[0], b);
    call(258); // RemHead
    EXPECT_EQ(m.cpu.d[0], d);
    EXPECT_EQ(nodes(list), (std::vector<uint32_t>{a}));
    call(258);
    EXPECT_EQ(m.cpu.d[0], a);
    for (uint32_t offset : {258u, 264u}) {
        m.cpu.d[0] = 0x5555;
        call(offset);
        EXPECT_EQ(m.cpu.d[0], 0u) << offset;
    }
    EXPECT_EQ(nodes(list), std::vector<uint32_t>{});
    expect_returned();
}

TEST_F(Exec, EnqueuePutsANodeBehindItsEquals)
{
    const uint32_t list = WORK;
    new_list(list);
    struct Entry {
        uint32_t node;
        int8_t pri;
    } entries[] = {{WORK + 0x100, 0}, {WORK + 0x200, 5}, {WORK + 0x300, 0}, {WORK + 0x400, -3},
                   {WORK + 0x500, 5}};
    for (const Entry& e : entries) {
        node(e.node, e.pri, "");
        m.cpu.a[0] = list;
        m.cpu.a[1] = e.node;
        call(270);
    }
    EXPECT_EQ(nodes(list), (std::vector<uint32_t>{WORK + 0x200, WORK + 0x500, WORK + 0x100,
                                                  WORK + 0x300, WORK + 0x400}));
}

TEST_F(Exec, FindNameMatchesWholeNamesAndGoesOnFromANode)
{
    const uint32_t list = WORK;
    const uint32_t unnamed = WORK + 0x100, first = WORK + 0x200, other = WORK + 0x300,
                   second = WORK + 0x400;
    new_list(list);
    node(unnamed, 0, "");
    node(first, 0, "timer");
    node(other, 0, "Timer");
    node(second, 0, "timer");
    for (uint32_t n : {unnamed, first, other, second}) {
        m.cpu.a[0] = list;
        m.cpu.a[1] = n;
        call(246);
    }
    const uint32_t name = WORK + 0x800;
    struct Case {
        uint32_t start;
        const char* name;
        uint32_t found;
    } cases[] = {
        {list, "timer", first}, {first, "timer", second}, {second, "timer", 0},
        {list, "Timer", other}, {list, "time", 0},        {list, "timers", 0},
    };
    for (const Case& c : cases) {
        poke_string(name, c.name);
        m.cpu.a[0] = c.start;
        m.cpu.a[1] = name;
        call(276);
        EXPECT_EQ(m.cpu.d[0], c.found) << c.name << " from " << std::hex << c.start;
    }
    expect_returned();
}

TEST_F(Exec, FindTaskAndSetTaskPri)
{
    m.cpu.a[1] = 0;
    call(294);
    EXPECT_EQ(m.cpu.d[0], TASK);

    poke8(TASK + 9, 0xFE);
    m.cpu.a[1] = TASK;
    m.cpu.d[0] = 0x1234567F;
    call(300);
    EXPECT_EQ(m.cpu.d[0], 0xFFFFFFFEu);
    EXPECT_EQ(peek8(TASK + 9), 0x7F);
    expect_returned();

    poke_string(WORK, "input.device");
    m.cpu.a[1] = WORK;
    call(294);
    EXPECT_EQ(fatal(), "FindTask by name is not implemented");
}

TEST_F(Exec, AllocSignalTakesTheHighestFreeBitFirst)
{
    poke32(m, TASK + 26, 0xFFFFFFFF);
    struct Case {
        uint32_t d0;
        uint32_t result;
    } cases[] = {
        {0xFFFFFFFF, 31}, {0xFF, 30}, {0x80, 29}, // any negative byte asks for any bit
        {20, 20},         {20, 0xFFFFFFFF},       // already taken
        {5, 0xFFFFFFFF},  {32, 0xFFFFFFFF},       {0x11F, 0xFFFFFFFF}, // 0x1F as a byte is 31
        {0x116, 22},      // 0x16 as a byte
    };
    for (const Case& c : cases) {
        m.cpu.d[0] = c.d0;
        call(330);
        EXPECT_EQ(m.cpu.d[0], c.result) << std::hex << c.d0;
    }
    EXPECT_EQ(allocated(), 0xE050FFFFu);
    EXPECT_EQ(received(), 0x1FAFFFFFu);

    for (uint32_t d0 : {29u, 32u, 0xFFFFFFFFu}) {
        m.cpu.d[0] = d0;
        call(336); // FreeSignal
    }
    EXPECT_EQ(allocated(), 0xC050FFFFu);
    expect_returned();
}

TEST_F(Exec, AllocSignalWithEveryBitTaken)
{
    poke32(m, TASK + 18, 0xFFFFFFFF);
    m.cpu.d[0] = 0xFFFFFFFF;
    call(330);
    EXPECT_EQ(m.cpu.d[0], 0xFFFFFFFFu);
}

TEST_F(Exec, SetSignalAndSignal)
{
    poke32(m, TASK + 26, 0x0000F00F);
    m.cpu.d[0] = 0x00000F01;
    m.cpu.d[1] = 0x00000FF3;
    call(306);
    EXPECT_EQ(m.cpu.d[0], 0x0000F00Fu);
    EXPECT_EQ(received(), 0x0000FF0Du);

    m.cpu.a[1] = TASK;
    m.cpu.d[0] = 0x80000000;
    call(324);
    EXPECT_EQ(received(), 0x8000FF0Du);
    expect_returned();
}

TEST_F(Exec, WaitForASignalAlreadyReceivedReturnsAtOnce)
{
    poke32(m, TASK + 26, 0x00000300);
    m.cpu.d[0] = 0x100;
    call(318);
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], 0x100u);
    EXPECT_EQ(received(), 0x200u);
}

TEST_F(Exec, WaitIdlesUntilTheSignalArrives)
{
    m.cpu.d[0] = 0x8100; // bit 8 allocated at boot, bit 15 too
    call(318);
    EXPECT_EQ(m.cpu.pc, (uint32_t)HLE_WAIT);
    EXPECT_EQ(m.cpu.a[7], STACK - 4);
    EXPECT_EQ(m.hle.wait_mask, 0x8100u);
    EXPECT_EQ(peek32(m, TASK + 22), 0x8100u);

    EXPECT_EQ(hle_dispatch(m), 1);
    poke32(m, TASK + 26, 0x00010100); // bit 16 is not waited for
    EXPECT_EQ(hle_dispatch(m), 0);
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], 0x100u);
    EXPECT_EQ(received(), 0x10000u);
    EXPECT_EQ(peek32(m, TASK + 22), 0u);
}

TEST_F(Exec, WaitThatCouldNeverEnd)
{
    struct Case {
        uint32_t allocated;
        uint8_t idnest;
        uint16_t intena;
        const char* message; // empty: the wait goes on
    } cases[] = {
        {0x0000FFFF, 0xFF, 0x602C, "Wait(0x00010000) on signals that are not allocated"},
        {0x0001FFFF, 0x00, 0x602C, "Wait(0x00010000) with interrupts disabled"},
        {0x0001FFFF, 0xFF, 0x202C, "Wait(0x00010000) with interrupts disabled"}, // INTEN off
        {0x0001FFFF, 0xFF, 0x602C, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto mp = make_machine();
        hle_build(*mp);
        mp->paula.intena = c.intena;
        poke32(*mp, TASK + 18, c.allocated);
        poke_bytes(*mp, HLE_EXEC_BASE + 294, &c.idnest, 1);
        mp->cpu.a[7] = STACK;
        mp->cpu.d[0] = 0x10000;
        mp->cpu.pc = HLE_BASE + 318;
        hle_dispatch(*mp);
        EXPECT_EQ(std::string(mp->fatal ? mp->fatal_message : ""), c.message);
        EXPECT_EQ(mp->cpu.pc == (uint32_t)HLE_WAIT, !*c.message);
    }
}

} // namespace
