// The copper: instruction timing in colour-clock slots, WAIT and SKIP beam
// compares, the danger bit, blocked slots, and COPEN.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "asm/run_nop_loop.h"
#include "core/machine/custom.h"
#include "core/machine/interp.h"
#include "core/machine/sched.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint32_t LIST = 0x1000;
constexpr uint16_t END1 = 0xFFFF, END2 = 0xFFFE; // WAIT for a position never reached
// COLOR00 as no register write leaves it: the top byte of a colour is 0.
constexpr uint32_t UNWRITTEN = 0xFF000000u;

// A copper MOVE to COLOR00 at the copper's position; this is one such write.
struct ColourWrite {
    int hpos;
    int value;
    bool operator==(const ColourWrite&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ColourWrite& w)
{
    return out << "{hpos " << w.hpos << ", 0x" << std::hex << w.value << std::dec << "}";
}

using Writes = std::vector<ColourWrite>;

// The 12-bit COLORxx value that Denise stored as 0x00RRGGBB.
int colour_register(uint32_t rgb)
{
    return (int)((rgb >> 12 & 0xF00) | (rgb >> 8 & 0x0F0) | (rgb >> 4 & 0x00F));
}

struct CopperFixture {
    MachinePtr m = make_machine();

    CopperFixture()
    {
        m->paula.dmacon = DMAF_DMAEN | DMAF_COPEN;
        m->copper.cop1lc = LIST;
        copper_restart(*m, 1);
    }

    void list(uint32_t address, std::initializer_list<uint16_t> words)
    {
        for (uint16_t word : words) {
            poke16(*m, address, word);
            address += 2;
        }
    }

    // One whole line from its start, as the scheduler runs it; returns the
    // COLOR00 writes the copper made on it.
    Writes line(int number, int target = 227)
    {
        m->copper.hpos = 0;
        return run(number, target);
    }

    // The rest of the line up to a target, from where the copper stands, one
    // colour clock at a time: a write in the slot at h shows in the step
    // that runs up to h + 1.
    Writes run(int number, int target)
    {
        Writes writes;
        for (int to = m->copper.hpos + 1; to <= target; to++) {
            m->denise.colour[0] = UNWRITTEN;
            copper_run(*m, number, to);
            if (m->denise.colour[0] != UNWRITTEN)
                writes.push_back({to - 1, colour_register(m->denise.colour[0])});
        }
        return writes;
    }
};

TEST(Copper, MovesTakeTwoSlotsEach)
{
    CopperFixture f;
    f.list(LIST, {0x0180, 0x0F00, 0x0180, 0x00F0, 0x0180, 0x000F, END1, END2});
    EXPECT_EQ(f.line(0), (Writes{{2, 0x0F00}, {6, 0x00F0}, {10, 0x000F}}));
    EXPECT_EQ(f.m->copper.phase, COPPER_WAITING);
    EXPECT_EQ(f.m->copper.hpos, 227);
}

TEST(Copper, StepsSplitInsideAnInstructionGiveTheSameTiming)
{
    CopperFixture f;
    f.list(LIST, {0x0180, 0x0F00, 0x0180, 0x00F0, END1, END2});
    f.m->copper.hpos = 0;
    EXPECT_EQ(f.run(0, 1), Writes{});
    EXPECT_EQ(f.m->copper.phase, COPPER_FETCH2);
    EXPECT_EQ(f.run(0, 3), (Writes{{2, 0x0F00}}));
    EXPECT_EQ(f.run(0, 7), (Writes{{6, 0x00F0}}));
}

struct WaitCase {
    const char* name;
    uint16_t ir1, ir2; // the WAIT
    int first_line;    // the line on which the copper starts the list
    int over_line;     // the line on which the WAIT is over
    int over_hpos;     // the compare slot that ends it
};

TEST(Copper, WaitEndsAtTheFirstCompareSlotAtOrPastItsPosition)
{
    const WaitCase cases[] = {
        {"line 44, position 6, reached while waiting", 0x2C07, 0xFFFE, 43, 44, 6},
        {"position 0x41 compares as 0x40", 0x2C41, 0xFFFE, 43, 44, 0x40},
        {"an earlier line: over at the first compare", 0x2C07, 0xFFFE, 50, 50, 6},
        {"same line, position passed", 0x2C03, 0xFFFE, 44, 44, 6},
        {"same line, position ahead", 0x2C81, 0xFFFE, 44, 44, 0x80},
        {"horizontal masked off", 0x2C81, 0xFF00, 43, 44, 0},
        {"vertical masked to bit 7", 0x0031, 0x80FE, 10, 10, 0x30},
        {"past 0xE1 only at the next line", 0x2CE3, 0xFFFE, 44, 45, 0},
        {"line 300 compares its low 8 bits", 0x2C07, 0xFFFE, 299, 300, 6},
    };
    for (const WaitCase& c : cases) {
        CopperFixture f;
        f.list(LIST, {c.ir1, c.ir2, 0x0180, 0x0123, END1, END2});
        int found_line = -1;
        Writes writes;
        for (int line = c.first_line; line < c.first_line + 3 && found_line < 0; line++) {
            writes = f.line(line);
            if (!writes.empty())
                found_line = line;
        }
        // The WAIT's own compare slot is used; the MOVE takes the next two.
        EXPECT_EQ(found_line, c.over_line) << c.name;
        EXPECT_EQ(writes, (Writes{{c.over_hpos + 4, 0x0123}})) << c.name;
    }
}

TEST(Copper, WaitingForALaterLineSkipsTheRestOfTheLine)
{
    CopperFixture f;
    f.list(LIST, {0x2C07, 0xFFFE, 0x0180, 0x0123, END1, END2});
    f.m->copper.hpos = 0;
    f.run(10, 20);
    EXPECT_EQ(f.m->copper.phase, COPPER_WAITING);
    EXPECT_EQ(f.m->copper.hpos, 20);
    f.run(10, 227);
    EXPECT_EQ(f.m->copper.hpos, 227);
}

struct SkipCase {
    const char* name;
    uint16_t ir1, ir2;
    int line;
    int first_value; // the first MOVE carried out: 1 not skipped, 2 skipped
};

TEST(Copper, SkipJumpsOverTheNextInstructionOncePastItsPosition)
{
    const SkipCase cases[] = {
        // The SKIP executes in the slot at 2, where it compares.
        {"position ahead", 0x0005, 0xFFFF, 0, 1},
        {"position reached", 0x0003, 0xFFFF, 0, 2},
        {"a later line", 0x0001, 0xFFFF, 1, 2},
        {"an earlier line", 0x0201, 0xFFFF, 1, 1},
        {"horizontal masked off", 0x00F1, 0xFF01, 0, 2},
    };
    for (const SkipCase& c : cases) {
        CopperFixture f;
        f.list(LIST, {c.ir1, c.ir2, 0x0180, 0x0001, 0x0180, 0x0002, END1, END2});
        Writes writes = f.line(c.line);
        ASSERT_FALSE(writes.empty()) << c.name;
        EXPECT_EQ(writes[0].value, c.first_value) << c.name;
        EXPECT_EQ(writes[0].hpos, 6) << c.name;
    }
}

TEST(Copper, SkipDoesNotUseTheEndOfLineRule)
{
    CopperFixture f;
    f.list(LIST, {0x00E3, 0xFFFF, 0x0180, 0x0001, 0x0180, 0x0002, END1, END2});
    // Fetched at 0xDE and, past the unusable slot 0xE0, executed at 0xE2,
    // where a WAIT would see position 0.
    f.m->copper.hpos = 0xDE;
    EXPECT_EQ(f.run(0, 227), Writes{});
    EXPECT_EQ(f.line(1), (Writes{{2, 0x0002}}));
}

struct DangerCase {
    uint16_t reg;
    uint8_t cdang;
    bool stops;
};

TEST(Copper, DangerBitGuardsTheLowRegisters)
{
    const DangerCase cases[] = {
        {0x040, 0, true},  {0x040, 1, false}, {0x07E, 0, true}, {0x07E, 1, false},
        {0x020, 0, true},  {0x020, 1, true},  {0x03E, 1, true}, {0x000, 1, true},
        {0x080, 0, false}, {0x0220, 1, true}, // bits above the register file are ignored
    };
    for (const DangerCase& c : cases) {
        CopperFixture f;
        f.m->copper.cdang = c.cdang;
        f.list(LIST, {c.reg, 0x1234, 0x0180, 0x0ABC, END1, END2});
        Writes writes = f.line(0);
        uint32_t reg = c.reg & 0x1FE;
        if (c.stops) {
            EXPECT_EQ(writes, Writes{}) << std::hex << reg;
            EXPECT_EQ(f.m->copper.phase, COPPER_STOPPED) << std::hex << reg;
            char message[64];
            std::snprintf(message, sizeof message, "copper stopped on a MOVE to 0x%03X", reg);
            EXPECT_EQ(log_recorder_lines(), std::vector<std::string>{message});
            EXPECT_EQ(f.line(1), Writes{}) << "a stopped copper stays stopped";
            copper_restart(*f.m, 1);
            f.line(2);
            EXPECT_EQ(log_recorder_lines().size(), 1u) << "logged once";
        } else {
            EXPECT_EQ(writes, (Writes{{6, 0x0ABC}})) << std::hex << reg;
        }
    }
}

TEST(Copper, DangerousMoveWithCdangWritesTheBlitter)
{
    CopperFixture f;
    f.m->copper.cdang = 1;
    f.list(LIST, {0x0040, 0x09F0, END1, END2});
    f.line(0);
    EXPECT_EQ(f.m->blit.bltcon0, 0x09F0);
}

TEST(Copper, CopenOffFollowsTheBeamAndResumesTheList)
{
    CopperFixture f;
    f.list(LIST, {0x0180, 0x0001, 0x0180, 0x0002, 0x0180, 0x0003, END1, END2});
    f.m->copper.hpos = 0;
    EXPECT_EQ(f.run(5, 3), (Writes{{2, 0x0001}}));
    EXPECT_EQ(f.run(5, 5), Writes{}); // slot 4 fetched the next MOVE's first word
    EXPECT_EQ(f.m->copper.phase, COPPER_FETCH2);

    f.m->paula.dmacon = DMAF_DMAEN; // COPEN off
    EXPECT_EQ(f.run(5, 51), Writes{});
    EXPECT_EQ(f.m->copper.hpos, 51);
    EXPECT_EQ(f.m->copper.pc, LIST + 4);
    f.m->paula.dmacon = DMAF_COPEN; // DMAEN off stops it as well
    EXPECT_EQ(f.run(5, 60), Writes{});
    EXPECT_EQ(f.m->copper.hpos, 60);

    // On again: the half-fetched MOVE finishes in the next slot.
    f.m->paula.dmacon = DMAF_DMAEN | DMAF_COPEN;
    EXPECT_EQ(f.run(5, 227), (Writes{{60, 0x0002}, {64, 0x0003}}));
}

// What a run leaves in the copper and in the registers its MOVEs reach.
struct CopperOutcome {
    uint32_t pc;
    int32_t phase, hpos;
    uint16_t ir1, ir2, dmacon, intreq;
    bool operator==(const CopperOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CopperOutcome& o)
{
    return out << std::hex << "{pc 0x" << o.pc << ", phase " << o.phase << ", hpos 0x" << o.hpos
               << ", ir 0x" << o.ir1 << " 0x" << o.ir2 << ", dmacon 0x" << o.dmacon
               << ", intreq 0x" << o.intreq << "}" << std::dec;
}

enum class Slicing { one_step, two_cycles, per_instruction };

// A MOVE that turns the copper or all DMA off takes effect in the copper's
// next slot. The chips are caught up in whatever steps the CPU's accesses
// make, so the list must stop at the same place however the line is cut.
TEST(Copper, AMoveThatTurnsItsDmaOffStopsTheListInEverySlicing)
{
    constexpr uint32_t OFF_LIST = 0x3000;
    constexpr uint64_t TARGET = 454 + 100; // colour clock 50 of line 1
    for (uint16_t off : {DMAF_COPEN, DMAF_DMAEN}) {
        std::vector<CopperOutcome> outcomes;
        for (Slicing slicing : {Slicing::one_step, Slicing::two_cycles, Slicing::per_instruction}) {
            auto m = make_machine();
            interp_init(*m);
            poke_bytes(*m, 0x1000, asm_run_nop_loop, asm_run_nop_loop_size);
            m->cpu.pc = 0x1000;
            m->cpu.sr = 0x2700;
            m->cpu.a[7] = 0x8000;
            m->paula.dmacon = DMAF_DMAEN | DMAF_COPEN;
            m->copper.cop1lc = OFF_LIST;
            const uint16_t words[] = {0x009C, 0x8004, 0x0096, off, 0x009C, 0x8010, END1, END2};
            for (uint32_t i = 0; i < 8; i++)
                poke16(*m, OFF_LIST + 2 * i, words[i]);
            if (slicing == Slicing::two_cycles) {
                for (uint64_t t = 2; t <= TARGET; t += 2)
                    sched_catch_up(*m, t);
            } else if (slicing == Slicing::per_instruction) {
                // The interpreter brings the chips up before every instruction.
                interp_run(*m, 1000, TARGET);
                ASSERT_GT(m->insns, 50u);
            }
            sched_catch_up(*m, TARGET);
            const CopperState& c = m->copper;
            outcomes.push_back({c.pc, c.phase, c.hpos, c.ir1, c.ir2, m->paula.dmacon,
                                m->paula.intreq});
        }
        // Stopped after the DMACON MOVE: SOFTINT set, COPER not.
        const CopperOutcome expected = {OFF_LIST + 8, COPPER_FETCH1, 50, 0x0096, off,
                                        (uint16_t)((DMAF_DMAEN | DMAF_COPEN) & ~off),
                                        INTF_VERTB | INTF_SOFTINT};
        EXPECT_EQ(outcomes[0], expected) << "one step, off 0x" << std::hex << off;
        EXPECT_EQ(outcomes[1], expected) << "2-cycle steps, off 0x" << std::hex << off;
        EXPECT_EQ(outcomes[2], expected) << "per instruction, off 0x" << std::hex << off;
    }
}

TEST(Copper, ResumesOnAnEvenSlotAfterStoppingAtAnOddPosition)
{
    CopperFixture f;
    f.list(LIST, {0x0180, 0x0001, END1, END2});
    f.m->paula.dmacon = DMAF_DMAEN;
    f.m->copper.hpos = 0;
    f.run(7, 51);
    f.m->paula.dmacon = DMAF_DMAEN | DMAF_COPEN;
    EXPECT_EQ(f.run(7, 227), (Writes{{54, 0x0001}}));
}

TEST(Copper, Slot0xE0IsNeverUsed)
{
    CopperFixture f;
    std::vector<uint16_t> words;
    for (int i = 0; i < 60; i++) {
        words.push_back(0x0180);
        words.push_back((uint16_t)i);
    }
    for (size_t i = 0; i < words.size(); i++)
        poke16(*f.m, LIST + 2 * (uint32_t)i, words[i]);
    Writes writes = f.line(0);
    ASSERT_EQ(writes.size(), 56u);
    EXPECT_EQ(writes[54], (ColourWrite{0xDA, 54}));
    EXPECT_EQ(writes[55], (ColourWrite{0xDE, 55}));
    // The next MOVE's first word is fetched at 0xE2, not 0xE0; its second
    // word comes in the first slot of the next line.
    EXPECT_EQ(f.line(1)[0], (ColourWrite{0, 56}));
}

TEST(Copper, Slot0xE0DelaysTheInstructionFetchedThere)
{
    CopperFixture f;
    f.list(LIST, {0x0180, 0x0001, END1, END2});
    f.m->copper.hpos = 0xDE;
    EXPECT_EQ(f.run(0, 227), (Writes{{0xE2, 0x0001}}));
}

// Six lowres planes fetched from colour clock 0 on every line up to 300:
// the planes take the slots at 2 and 6 of every eight.
void six_planes_from_clock_0(Machine& m)
{
    m.paula.dmacon |= DMAF_BPLEN;
    m.denise.bplcon0 = 0x6000;
    m.denise.diwstrt = 0x0081;
    m.denise.diwstop = 0x2CC1;
    m.denise.ddfstrt = 0x0000;
    m.denise.ddfstop = 0x00D8;
}

TEST(Copper, BitplaneSlotsAreSkippedButWaitsCompareInThem)
{
    CopperFixture f;
    six_planes_from_clock_0(*f.m);
    f.list(LIST, {0x0180, 0x0001, 0x0180, 0x0002, 0x0180, 0x0003, END1, END2});
    EXPECT_EQ(f.line(0), (Writes{{4, 0x0001}, {12, 0x0002}, {20, 0x0003}}));

    // The WAIT is fetched at 0 and 4; it starts at 8 and compares from 10
    // on. Blocked slots still compare: the wait for 0x16 ends in the blocked
    // slot 0x16, and the MOVE takes 0x18 and 0x1C.
    CopperFixture g;
    six_planes_from_clock_0(*g.m);
    g.list(LIST, {0x0017, 0xFFFE, 0x0180, 0x0123, END1, END2});
    EXPECT_EQ(g.line(0), (Writes{{0x1C, 0x0123}}));
}

TEST(Copper, ListsJumpThroughCopjmp2)
{
    CopperFixture f;
    f.list(LIST, {0x0084, 0x0000, 0x0086, 0x2000, 0x008A, 0x0000});
    f.list(0x2000, {0x0180, 0x0ABC, END1, END2});
    EXPECT_EQ(f.line(0), (Writes{{14, 0x0ABC}}));
    EXPECT_EQ(f.m->copper.cop2lc, 0x2000u);
}

TEST(Copper, ProgramCounterWrapsAt2MbAndFetchesWrapOntoChipRam)
{
    CopperFixture f;
    f.m->copper.cop1lc = 0x1FFFFC; // the last word pair of the 2 MB chip space
    copper_restart(*f.m, 1);
    f.list(0x7FFFC, {0x0180, 0x0111});
    f.list(0x00000, {0x0180, 0x0222, END1, END2});
    EXPECT_EQ(f.line(0), (Writes{{2, 0x0111}, {6, 0x0222}}));
    EXPECT_EQ(f.m->copper.pc, 8u);
}

TEST(Copper, RestartAtTheFrameRunsCop1lcAgain)
{
    CopperFixture f;
    f.list(LIST, {0x0180, 0x0005, END1, END2});
    EXPECT_EQ(f.line(0).size(), 1u);
    EXPECT_EQ(f.line(1).size(), 0u);
    copper_restart(*f.m, 1);
    EXPECT_EQ(f.line(0), (Writes{{2, 0x0005}}));
}

TEST(Copper, AnImpossiblePhaseStopsTheCopper)
{
    CopperFixture f;
    f.list(LIST, {0x0180, 0x0001, END1, END2});
    f.m->copper.phase = 77;
    EXPECT_EQ(f.line(0), Writes{});
    EXPECT_EQ(f.m->copper.phase, COPPER_STOPPED);
    EXPECT_EQ(f.m->copper.hpos, 227);
}

TEST(Copper, UnderTheSchedulerTheListRestartsEachFrameAndMovesLandOnTheirCycle)
{
    // WAIT for line 44 position 6, then MOVE INTREQ with COPER: the MOVE
    // completes in the slot at colour clock 10, so the request appears once
    // the chips have run through that slot.
    auto m = make_machine();
    m->paula.dmacon = DMAF_DMAEN | DMAF_COPEN;
    m->copper.cop1lc = LIST;
    const uint16_t words[] = {0x2C07, 0xFFFE, 0x009C, 0x8010, END1, END2};
    for (int i = 0; i < 6; i++)
        poke16(*m, LIST + 2 * i, words[i]);
    for (uint64_t frame = 0; frame < 2; frame++) {
        uint64_t slot_10 = frame * 454 * 313 + 454 * 44 + 2 * 10;
        sched_catch_up(*m, slot_10 + 1); // the chips reach colour clock 10
        EXPECT_EQ(m->paula.intreq & INTF_COPER, 0) << "frame " << frame;
        sched_catch_up(*m, slot_10 + 2); // and run the slot at 10
        EXPECT_EQ(m->paula.intreq & INTF_COPER, INTF_COPER) << "frame " << frame;
        m->paula.intreq = 0;
        sched_catch_up(*m, slot_10 + 454);
        EXPECT_EQ(m->paula.intreq & INTF_COPER, 0) << "once a frame";
    }
}

TEST(Copper, FatalLatchStopsTheCopper)
{
    CopperFixture f;
    f.list(LIST, {0x0180, 0x0001, END1, END2});
    f.m->fatal = 1;
    EXPECT_EQ(f.line(0), Writes{});
    EXPECT_EQ(f.m->copper.pc, LIST);
}

} // namespace
