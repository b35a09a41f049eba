// exec's vectors called natively: registers set as a program's JSR through
// the jump table would leave them, the dispatcher run once, memory and
// registers checked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/hle.h"
#include "core/m68k/m68k.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint32_t STACK = 0x7F000;     // the caller's stack in chip RAM
constexpr uint32_t RETURN = 0x12344;    // the caller's return address
constexpr uint32_t WORK = 0x10000;      // test structures in free chip RAM
constexpr uint32_t TASK = HLE_BOOT_TASK;
// Offsets of PortList and SemaphoreList inside ExecBase, so the tests can walk these public lists
// with nodes().
constexpr uint32_t PORT_LIST = HLE_EXEC_BASE + 392;
constexpr uint32_t SEMAPHORE_LIST = HLE_EXEC_BASE + 532;
// Literal addresses of the server lists that hle_build lays out. A change to that memory layout
// moves them, and the interrupt server test then reads the wrong place.
constexpr uint32_t VERTB_LIST = 0xC02B20;
constexpr uint32_t COPER_LIST = 0xC02B10;

// googletest builds a new fixture for each test, so no memory or signal state passes from one test
// to the next. Tests that end in a fatal message for several cases make a further machine per
// case, because the message stays in the machine.
struct Exec : ::testing::Test {
    MachinePtr machine = make_machine();
    // Bound to *machine during construction, so it has to be declared after machine.
    Machine& m = *machine;
    void SetUp() override
    {
        hle_build(m);
        m.cpu.a[7] = STACK;
        // The inactive stack pointer. The boot state is user mode, so this is the supervisor stack
        // until a call switches modes, and it is placed well away from STACK to tell the two
        // apart.
        m.cpu.other_sp = 0xC80000;
        // Master enable (bit 14) plus bits 13, 5, 3 and 2. VERTB (bit 5) is on and COPER (bit 4)
        // is off, which the interrupt server test depends on.
        m.paula.intena = 0x602C;
    }

    // Calls the vector at ExecBase - offset as a JSR from RETURN would.
    void call(uint32_t offset)
    {
        // The JSR is played by hand: the return address goes on the stack and the pc lands on the
        // vector. The dispatcher has to pop that long itself, which expect_returned checks.
        m.cpu.a[7] -= 4;
        poke32(m, m.cpu.a[7], RETURN);
        m.cpu.pc = HLE_BASE + offset;
        // 0 is also the answer when Wait, WaitPort or WaitIO parks the pc at HLE_WAIT. Only a
        // later dispatch from there gives 1, for as long as the wait is not over.
        EXPECT_EQ(hle_dispatch(m), 0);
    }
    // The call went back to its caller with the stack as before the JSR.
    void expect_returned(uint32_t sp = STACK)
    {
        EXPECT_EQ(m.cpu.pc, RETURN);
        EXPECT_EQ(m.cpu.a[7], sp);
    }
    std::string fatal() const { return m.fatal ? m.fatal_message : ""; }
    // The machine is big-endian, so an even address is the high byte of its word. For 0x10009 the
    // word at 0x10008 is read and its low byte kept.
    uint8_t peek8(uint32_t address) const { return (uint8_t)(peek16(m, address & ~1u) >> (address & 1 ? 0 : 8)); }
    void poke8(uint32_t address, uint8_t value) { poke_bytes(m, address, &value, 1); }
    void poke_string(uint32_t address, const std::string& text)
    {
        // The extra byte is the terminating NUL, which the name comparisons need.
        poke_bytes(m, address, reinterpret_cast<const unsigned char*>(text.c_str()), text.size() + 1);
    }
    // An empty exec List.
    void new_list(uint32_t list)
    {
        // The head points at the tail field, the tail field is 0 and the last long points back at
        // the list. At 0x10000 that gives 0x10004, 0, 0x10000. A walk therefore meets a zero
        // successor at once and needs no special case for an empty list.
        poke32(m, list, list + 4);
        poke32(m, list + 4, 0);
        poke32(m, list + 8, list);
    }
    // A Node with a priority and a name (none for an empty text).
    void node(uint32_t address, int8_t pri, const std::string& name)
    {
        poke8(address + 9, (uint8_t)pri);
        // Cleared first so that an empty name gives a null ln_Name. A given name is stored 0x40
        // bytes behind the node, so named nodes must lie far enough apart to keep these texts
        // whole. The links are not touched; the list calls under test write them.
        poke32(m, address + 10, 0);
        if (!name.empty()) {
            poke_string(address + 0x40, name);
            poke32(m, address + 10, address + 0x40);
        }
    }
    // The nodes of a list, forwards, each checked against its successor's
    // back link.
    std::vector<uint32_t> nodes(uint32_t list) const
    {
        std::vector<uint32_t> out;
        uint32_t prev = list;
        // The walk stops at the tail field, whose successor is 0, so the tail field itself is not
        // reported. The limit of 100 ends the loop if broken links form a ring. With an empty list
        // the loop body never runs, prev is still the list, and lh_TailPred must then equal the
        // list address.
        for (uint32_t n = peek32(m, list); peek32(m, n) && out.size() < 100; n = peek32(m, n)) {
            EXPECT_EQ(peek32(m, n + 4), prev) << "back link of " << std::hex << n;
            out.push_back(n);
            prev = n;
        }
        EXPECT_EQ(peek32(m, list + 8), prev) << "lh_TailPred";
        return out;
    }
    // tc_SigRecvd, the signals that have arrived and are not yet consumed. allocated() reads
    // tc_SigAlloc, and offset 22 between them is tc_SigWait.
    uint32_t received() const { return peek32(m, TASK + 26); }
    uint32_t allocated() const { return peek32(m, TASK + 18); }
};

TEST_F(Exec, SupervisorFromUserModeCallsA5OnTheSupervisorStack)
{
    m.cpu.sr = 0x0300;
    // X and C live in fields of their own, outside sr. They are set here to show that the pushed
    // status word gathers them in.
    m.cpu.x = m.cpu.c = 1;
    m.cpu.a[5] = 0x20000;
    call(30);
    EXPECT_EQ(m.cpu.pc, 0x20000u);
    EXPECT_EQ(m.cpu.sr, 0x2300);
    // The return address was popped from the user stack before the switch, so the saved user
    // pointer is back at STACK.
    EXPECT_EQ(m.cpu.other_sp, STACK);
    EXPECT_EQ(m.cpu.a[7], 0xC80000u - 6);
    // The frame is 6 bytes, the status word and then the return pc, as RTE expects it. The word is
    // the old one: 0x0300 with X (0x10) and C (0x01) gives 0x0311, without the supervisor bit that
    // sr has by now.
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
    // No stack switch here: the 4 bytes of the JSR are popped and the 6-byte frame is pushed in
    // the same place, so the pointer ends 6 below STACK and other_sp keeps its value.
    EXPECT_EQ(m.cpu.a[7], STACK - 6);
    EXPECT_EQ(peek16(m, STACK - 6), 0x2700);
    EXPECT_EQ(peek32(m, STACK - 4), RETURN);
}

TEST_F(Exec, SuperStateAndUserStateKeepTheCallersStack)
{
    call(150); // SuperState from user mode
    expect_returned();
    // D0 carries the old supervisor stack pointer, which the caller must hand to UserState later.
    // In between, both stack pointers stand at the caller's stack.
    EXPECT_EQ(m.cpu.d[0], 0xC80000u);
    EXPECT_EQ(m.cpu.sr & 0x2000, 0x2000);
    EXPECT_EQ(m.cpu.other_sp, STACK);

    call(150); // again, already in supervisor mode
    expect_returned();
    // 0 tells the caller that no switch took place, so there is no pointer to give back.
    EXPECT_EQ(m.cpu.d[0], 0u);

    // Loaded by hand because the second SuperState has overwritten D0 with 0. UserState puts this
    // value back as the supervisor stack pointer.
    m.cpu.d[0] = 0xC80000;
    call(156); // UserState
    expect_returned();
    EXPECT_EQ(m.cpu.sr & 0x2000, 0);
    EXPECT_EQ(m.cpu.other_sp, 0xC80000u);
}

TEST_F(Exec, DisableAndEnableNestOnIDNestCnt)
{
    // A signed byte that is -1 (0xFF) while interrupts are enabled. The byte after it is
    // TDNestCnt, which Forbid and Permit count in the same way.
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
        // Only the master bit may change; the enable bits of the single interrupts keep their boot
        // values.
        EXPECT_EQ(m.paula.intena & 0x3FFF, 0x202C);
    }
    call(132); // Forbid
    call(132);
    call(138); // Permit
    // From 0xFF, two Forbids lead to 1 and one Permit back to 0, so task switching still counts as
    // forbidden.
    EXPECT_EQ(peek8(idnest + 1), 0x00);
}

TEST_F(Exec, SetIntVectorReturnsTheOldNode)
{
    const uint32_t handler = WORK;
    // is_Data and is_Code of the Interrupt structure, which SetIntVector copies into the vector.
    poke32(m, handler + 14, 0xABCD0);
    poke32(m, handler + 18, 0x20000);
    // A vector is 12 bytes: data, code and node. The made-up node 0x4444 shows that D0 returns
    // what stood there before.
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
    // A null handler clears all three longs of the vector, while D0 still returns the node
    // installed before.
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
    // The lower priority is added first, so a plain append or prepend could not give the order
    // checked below. The graphics library's own server is already on the chain and sorts between
    // -5 and 20.
    node(low, -5, "");
    node(high, 20, "");
    for (uint32_t server : {low, high}) {
        m.cpu.d[0] = 5; // VERTB
        m.cpu.a[1] = server;
        call(168);
        expect_returned();
    }
    EXPECT_EQ(nodes(VERTB_LIST), (std::vector<uint32_t>{high, gfx_server, low}));

    // The first server on an empty chain switches its interrupt on and the removal of the last one
    // switches it off. Interrupt 4 is bit 4 of INTENA, 0x0010. The removal reuses D0 and A1, so
    // the call before it has to leave both unchanged.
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
        // The vector still holds the graphics library's data pointer, so the refused call has
        // changed nothing there.
        EXPECT_EQ(peek32(*mp, EXEC_INTVECTS + 12 * 6), HLE_GFX_BASE);
    }
}

TEST_F(Exec, CauseQueuesAnInterruptOnceUntilItRuns)
{
    const uint32_t soft = WORK;
    // The node type doubles as the pending mark. The first Cause changes it from 2 to 11, and the
    // second finds 11 and leaves the queue alone. Bit 2 of INTREQ requests the software interrupt.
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
    // Seventeen separate nodes, 32 bytes apart, because a node that is already pending would not
    // be queued again and the limit would never be reached.
    for (uint32_t i = 0; i < 17; i++) {
        m.cpu.a[1] = WORK + 32 * i;
        call(180);
    }
    EXPECT_EQ(m.hle.soft_count, 16);
    EXPECT_EQ(fatal(), "more than 16 software interrupts pending");
    // The refused node keeps type 0. Had it been marked 11, it would count as pending without
    // being in the queue.
    EXPECT_EQ(peek8(WORK + 32 * 16 + 8), 0);
}

TEST_F(Exec, ListCalls)
{
    const uint32_t list = WORK;
    const uint32_t a = WORK + 0x100, b = WORK + 0x200, c = WORK + 0x300, d = WORK + 0x400;
    new_list(list);
    // A0 is set once for the whole test, so it also shows that the list calls leave the list
    // pointer in place.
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
        // A value that is not 0, so that the 0 from an empty list must have been written by the
        // call and is not left over.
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
        // Equal priorities keep their order of arrival: 0x200 before 0x500, and 0x100 before
        // 0x300. The priority is signed, so -3 sorts last; read as the unsigned byte 0xFD it would
        // come first.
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
    // A node without a name stands at the front, so each search from the list has to step over a
    // null name pointer.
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

    // The old priority comes back sign-extended: 0xFE is -2, so D0 becomes 0xFFFFFFFE. Of the new
    // value only the low byte, 0x7F, is stored.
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
    // All signals start as received, so that each allocation can be seen to clear a stale signal
    // of its bit.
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
    // Bits 31, 30, 29, 22 and 20 join the low sixteen taken at boot: 0xE0500000 | 0xFFFF. The same
    // five bits are gone from the received signals. The failed requests leave no trace in either
    // mask.
    EXPECT_EQ(allocated(), 0xE050FFFFu);
    EXPECT_EQ(received(), 0x1FAFFFFFu);

    // Only 29 is a signal number. The other two must be ignored: a shift taken modulo 32 would
    // free bit 0 for 32 and bit 31 for -1.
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
    // Only the bits in D1 are replaced. 0xF00F without the mask 0x0FF3 leaves 0xF00C, and the new
    // bits 0x0F01 make it 0xFF0D. D0 returns the signals from before the change.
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
    // Two signals are pending and one is asked for. Wait consumes only the bits of its mask, so
    // 0x200 is still there for a later Wait.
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
    // The return address stays on the stack for as long as the wait lasts. It is popped when the
    // wait ends, so the caller sees an ordinary return.
    EXPECT_EQ(m.cpu.a[7], STACK - 4);
    EXPECT_EQ(m.hle.wait_mask, 0x8100u);
    EXPECT_EQ(peek32(m, TASK + 22), 0x8100u);

    EXPECT_EQ(hle_dispatch(m), 1);
    // 0x10100 and the mask 0x8100 share only bit 8. D0 returns 0x100, bit 16 stays received, and
    // tc_SigWait goes back to 0.
    poke32(m, TASK + 26, 0x00010100); // bit 16 is not waited for
    EXPECT_EQ(hle_dispatch(m), 0);
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], 0x100u);
    EXPECT_EQ(received(), 0x10000u);
    EXPECT_EQ(peek32(m, TASK + 22), 0u);
}

TEST_F(Exec, WaitThatCouldNeverEnd)
{
    // The second case has bit 16 allocated, so the first check passes and the disabled interrupts
    // are what stops it. An IDNestCnt of 0xFF means enabled, and 0x00 means one Disable deep.
    struct Case {
        uint32_t allocated;
        uint8_t idnest;
        const char* message;
    } cases[] = {
        {0x0000FFFF, 0xFF, "Wait(0x00010000) on signals that are not allocated"},
        {0x0001FFFF, 0x00, "Wait(0x00010000) with interrupts disabled"},
    };
    for (const Case& c : cases) {
        auto mp = make_machine();
        hle_build(*mp);
        poke32(*mp, TASK + 18, c.allocated);
        poke_bytes(*mp, HLE_EXEC_BASE + 294, &c.idnest, 1);
        mp->cpu.a[7] = STACK;
        mp->cpu.d[0] = 0x10000;
        mp->cpu.pc = HLE_BASE + 318;
        hle_dispatch(*mp);
        EXPECT_EQ(std::string(mp->fatal_message), c.message);
        // The run ends with the message and does not park the pc at HLE_WAIT, where nothing could
        // wake it.
        EXPECT_NE(mp->cpu.pc, (uint32_t)HLE_WAIT);
    }
}

// A MsgPort signalling the boot task on bit 31.
struct ExecPorts : Exec {
    const uint32_t port = WORK;
    const uint32_t reply = WORK + 0x100;
    const uint32_t message = WORK + 0x200;
    void SetUp() override
    {
        // The base fixture has to run first, since hle_build lays out the memory that the pokes
        // below change.
        Exec::SetUp();
        for (uint32_t p : {port, reply}) {
            // The port's fields: the message list at 20, the signal bit at 15 and the task to
            // signal at 16.
            new_list(p + 20);
            poke8(p + 15, 31);
            poke32(m, p + 16, TASK);
        }
        // Bit 31 has to be allocated as well, because a wait on a signal that is not allocated is
        // fatal. The low sixteen bits stay as at boot.
        poke32(m, TASK + 18, 0x8000FFFF);
        // mn_ReplyPort and mn_Length of a bare Message, 20 bytes long.
        poke32(m, message + 14, reply);
        poke16(m, message + 18, 20);
    }
};

TEST_F(ExecPorts, AddPortAndFindPort)
{
    node(port, 0, "first");
    node(reply, 3, "second");
    for (uint32_t p : {port, reply}) {
        // Spoils the list head made by the fixture, so the empty list found below must be the work
        // of AddPort.
        poke32(m, p + 20, 0xDEAD);
        m.cpu.a[1] = p;
        call(354);
        EXPECT_EQ(peek8(p + 8), 4);
        EXPECT_EQ(nodes(p + 20), std::vector<uint32_t>{});
        EXPECT_EQ(peek8(p + 32), 5); // lh_Type NT_MESSAGE
    }
    // The public list is sorted by priority, so reply with 3 stands before port with 0 although it
    // was added later.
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

    // A1 still holds the message from PutMsg. The reply goes to the port at offset 14 of the
    // message, and its type becomes 7 (NT_REPLYMSG), which CheckIO later takes as the mark of a
    // finished request.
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
    // Without a task in mp_SigTask the message is queued and no signal is raised.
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
    // WaitPort only looks at the head of the list; GetMsg is still needed to take the message off.
    EXPECT_EQ(nodes(port + 20), std::vector<uint32_t>{message});
}

TEST_F(ExecPorts, WaitPortIdlesUntilAMessageArrives)
{
    m.cpu.a[0] = port;
    call(384);
    EXPECT_EQ(m.cpu.pc, (uint32_t)HLE_WAIT);
    EXPECT_EQ(m.hle.wait_port, port);
    // The mask comes from the port's signal bit: 1 << 31.
    EXPECT_EQ(m.hle.wait_mask, 0x80000000u);

    // The signal is consumed but the port is still empty, so the wait goes on. What ends a
    // WaitPort is a message in the list, not the signal alone.
    poke32(m, TASK + 26, 0x80000000); // a signal without a message
    EXPECT_EQ(hle_dispatch(m), 1);
    EXPECT_EQ(received(), 0u);

    // Queues the message and signals the port's task, as a PutMsg would, but from the host's side
    // while the program is waiting.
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
    // With no signal left the port cannot be made. Any memory taken for it has to be returned, so
    // the free total must match the one read before the call.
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
        // A null port is refused, and so is a size too small for a Message. 20 bytes, exactly a
        // Message, is enough, and 48 is a full IOStdReq.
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

// An IORequest on the reply port of ExecPorts.
struct ExecIO : ExecPorts {
    const uint32_t request = WORK + 0x300;
    void SetUp() override
    {
        ExecPorts::SetUp();
        // The request's fields: reply port at 14, length at 18, device at 20 and unit at 24. A1 is
        // set once here for the tests that pass this request.
        poke32(m, request + 14, reply);
        poke16(m, request + 18, 48);
        poke32(m, request + 20, HLE_TD_BASE);
        poke32(m, request + 24, hle_td_units[0]);
        m.cpu.a[1] = request;
    }
};

TEST_F(ExecIO, OpenDeviceFillsTheRequest)
{
    struct Case {
        const char* name;
        uint32_t unit, device, io_unit;
    } cases[] = {
        {"trackdisk.device", 0, HLE_TD_BASE, 0xC02A80},
        {"trackdisk.device", 3, HLE_TD_BASE, 0xC02BC0},
        {"input.device", 0, HLE_INPUT_BASE, 0},
    };
    // Opening input.device records the mouse position and the right button as the last known
    // state, which the checks after the loop compare with these values.
    m.paula.ports.mouse_x = 0x33;
    m.paula.ports.mouse_y = 0x44;
    m.paula.ports.right = 1;
    for (const Case& c : cases) {
        poke_string(WORK + 0x800, c.name);
        // Cleared pointers and an error byte of 0xFF make sure that the values checked below were
        // written by this call.
        poke32(m, request + 20, 0);
        poke32(m, request + 24, 0);
        poke8(request + 31, 0xFF);
        // lib_OpenCnt of the device. It is read anew for each case because both trackdisk units
        // count on the same base.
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
        {"trackdisk.device", 4, "OpenDevice(\"trackdisk.device\", unit 4) is not implemented"},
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
        // The refused open has not written a device into the request.
        EXPECT_EQ(peek32(*mp, request + 20), 0u);
    }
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
    // io_Error is a signed byte and is sign-extended into D0: 0xFD becomes 0xFFFFFFFD, which is
    // -3.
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

    // Other messages may arrive on the same port, so the signal alone does not end the wait; the
    // request itself must have been replied.
    poke32(m, TASK + 26, 0x80000000); // the port's signal for something else
    EXPECT_EQ(hle_dispatch(m), 1);

    hle_reply_msg(m, request);
    EXPECT_EQ(hle_dispatch(m), 0);
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], 2u);
    EXPECT_EQ(m.hle.wait_request, 0u);
    // WaitIO takes the reply off the port, unlike WaitPort. A reply left in the list would be met
    // again by the next GetMsg, and the signal is consumed along with it.
    EXPECT_EQ(nodes(reply + 20), std::vector<uint32_t>{});
    EXPECT_EQ(received(), 0u);
}

TEST_F(ExecIO, WaitIOWithoutAReplyPort)
{
    // With no reply port there is no signal bit to wait for, so a request still in flight could
    // never wake the task.
    poke32(m, request + 14, 0);
    poke8(request + 8, 5);
    call(474);
    EXPECT_EQ(fatal(), "WaitIO(0x010300) on a request with no reply port");
}

TEST_F(ExecIO, QuickRequestIsFinishedForWaitIOWhateverItsType)
{
    // Type 5 would mean a request in flight, but the quick flag is enough for WaitIO to return at
    // once, without a reply on the port.
    poke8(request + 30, 1);
    poke8(request + 8, 5);
    poke8(request + 31, 0x15);
    call(474);
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], 0x15u);
}

// A trackdisk read of DF0 into chip RAM.
struct ExecTrackdisk : ExecIO {
    std::vector<uint8_t> disk = std::vector<uint8_t>(ADF_SIZE);
    const uint32_t buffer = 0x20000;
    void SetUp() override
    {
        ExecIO::SetUp();
        for (uint32_t i = 0; i < ADF_SIZE; i++)
            disk[i] = (uint8_t)(i * 13 + (i >> 10));
        amiga_attach(m, 0, disk.data(), 0);
        ASSERT_EQ(amiga_insert(m, 0, 0), 0);
        poke16(m, request + 28, 2); // CMD_READ
        poke32(m, request + 36, 1024);
        poke32(m, request + 40, buffer);
        // Byte offset 0x1600 is sector 11, and the length covers two sectors of 512 bytes. The
        // fill pattern adds i >> 10 because i * 13 alone repeats every 256 bytes and would hide a
        // read from the wrong kilobyte.
        poke32(m, request + 44, 0x1600);
        // A flag bit other than IOF_QUICK. DoIO must leave exactly 1 and SendIO exactly 0, so both
        // have to write the whole byte.
        poke8(request + 30, 0x80);
    }
    void expect_read() const
    {
        EXPECT_EQ(peek32(m, request + 32), 1024u); // io_Actual
        for (uint32_t i : {0u, 1u, 1023u})
            EXPECT_EQ(peek8(buffer + i), disk[0x1600 + i]) << i;
    }
};

TEST_F(ExecTrackdisk, DoIOFinishesInTheCallWithoutAReply)
{
    call(456);
    expect_returned();
    EXPECT_EQ(m.cpu.d[0], 0u);
    expect_read();
    EXPECT_EQ(peek8(request + 30), 1); // IOF_QUICK
    EXPECT_EQ(peek8(request + 8), 7);
    // The type says replied, yet nothing was queued or signalled: a quick request finishes inside
    // the call, so there is no reply for the caller to collect.
    EXPECT_EQ(nodes(reply + 20), std::vector<uint32_t>{});
    EXPECT_EQ(received(), 0u);
}

TEST_F(ExecTrackdisk, DoIOReturnsTheDevicesError)
{
    poke32(m, request + 44, ADF_SIZE); // past the end of the disk
    call(456);
    EXPECT_EQ(m.cpu.d[0], 20u); // TDERR_NOT_SPECIFIED
    // Image -1 takes the disk out. The offset is still past the end, but the missing disk is what
    // gets reported.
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
    // The read is complete when SendIO returns, but without the quick flag it is still answered
    // through the reply port, with a message and a signal.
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

TEST_F(ExecTrackdisk, SendIOWithoutAReplyPortFreesTheMessage)
{
    poke32(m, request + 14, 0);
    call(462);
    expect_read();
    EXPECT_EQ(peek8(request + 8), 6); // NT_FREEMSG
}

// The devices that are not built yet end the run at their entry points.
TEST_F(ExecIO, RequestsForDevicesNotProvided)
{
    struct Case {
        uint32_t device;
        const char* message;
    } cases[] = {
        {HLE_INPUT_BASE, "input.device I/O is not implemented (request 0x010300)"},
        {HLE_AUDIO_BASE, "audio.device I/O is not implemented (request 0x010300)"},
        {HLE_GFX_BASE, "I/O on device 0xC0228E, which this runtime does not provide"},
    };
    for (uint32_t offset : {456u, 462u}) { // DoIO, SendIO
        for (const Case& c : cases) {
            auto mp = make_machine();
            hle_build(*mp);
            poke32(*mp, request + 14, reply);
            poke32(*mp, request + 20, c.device);
            const uint8_t flags = 0x80;
            // Set apart from both expected results, so the flag check below shows that DoIO and
            // SendIO rewrite the byte before the device is looked at.
            poke_bytes(*mp, request + 30, &flags, 1);
            mp->cpu.a[7] = STACK;
            mp->cpu.a[1] = request;
            mp->cpu.pc = HLE_BASE + offset;
            hle_dispatch(*mp);
            EXPECT_EQ(std::string(mp->fatal_message), c.message) << offset;
            EXPECT_EQ(peek16(*mp, request + 30) >> 8, offset == 456 ? 1 : 0);
            // The type byte is still 0, so the request was not marked as replied when the run
            // ended.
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
    // Written after the fill, which would otherwise overwrite the priority and the name pointer.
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
    // The bytes from 28 to 43 are cleared, and these include the owner at 40. The queue count
    // behind them is -1 when the semaphore is free.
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
        // ReleaseSemaphore is left out because it has no result to check. The other calls report
        // success with 1.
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
    // An owner that is not the boot task, written by hand. No other task runs that could release
    // the semaphore, so waiting would never end, and the call is fatal and leaves the nest count
    // at 1.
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
        // A queue count of -1 shows that AddSemaphore has initialised the semaphore as well as
        // linking it by priority.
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
        // Written again for each offset, because the overlapping copy below destroys the source
        // text.
        poke_string(WORK, "abcdefgh");
        m.cpu.a[0] = WORK;
        m.cpu.a[1] = WORK + 0x101; // odd destination
        m.cpu.d[0] = 9;
        call(offset);
        // The long starts one byte before the odd destination, so its top byte is masked off and
        // "abc" remains.
        EXPECT_EQ(peek32(m, WORK + 0x100) & 0x00FFFFFF, 0x616263u);
        // Overlapping upwards: the first byte runs through the block.
        m.cpu.a[0] = WORK;
        m.cpu.a[1] = WORK + 1;
        m.cpu.d[0] = 4;
        call(offset);
        // Each step reads the byte that the step before has just written, so four steps spread the
        // 'a' from WORK to WORK + 4. The 'f' behind it shows that the copy stopped in time.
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
    // 4294967280 bytes would run far past the end of memory, so the call refuses the length.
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
    // The old value 0xF00F without the mask 0xFF00 leaves 0x000F, and the masked new bits add
    // 0x0F00. D0 returns the value from before the change.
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
        {282, "exec.library LVO -282 (0x11A) is not implemented, called from 0x012344"}, // AddTask
        {498, "exec.library LVO -498 (0x1F2) is not implemented, called from 0x012344"}, // OpenResource
    };
    for (const Case& c : cases) {
        auto mp = make_machine();
        hle_build(*mp);
        mp->cpu.a[7] = STACK;
        // The message names the caller, which the dispatcher can only take from the return address
        // on the stack.
        poke32(*mp, STACK, RETURN);
        // Alert takes its code from D7; the other two cases do not use it.
        mp->cpu.d[7] = 0x8100000C;
        mp->cpu.pc = HLE_BASE + c.offset;
        hle_dispatch(*mp);
        EXPECT_EQ(std::string(mp->fatal_message), c.message);
    }
}

} // namespace
