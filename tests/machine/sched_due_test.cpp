// The due cycle that the scheduler plans: the chips may be left alone until
// then only if none of them does anything that matters before it. Random
// copper lists, audio channels, CIA timers and displays are stepped one
// cycle at a time; the first cycle whose catch-up changes anything but the
// free-running counters must not come before the planned one.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/machine/custom.h"
#include "core/machine/sched.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint32_t LIST = 0x3000;    // the copper list
constexpr uint32_t SAMPLES = 0x10000; // sample and plane data
constexpr uint64_t LINE = 454;

// Everything a catch-up changes only when a chip has work: not the
// copper's position, the timers' counters, the cycles Paula has been
// passed or Denise's pixels.
struct Snapshot {
    uint16_t intreq, dmacon;
    uint32_t frame_count;
    uint32_t copper_pc;
    int32_t copper_phase;
    uint16_t ir1, ir2;
    int32_t line, fetch_state, modulo_at;
    uint32_t bplpt[6];
    uint16_t bplcon0, ddfstrt;
    uint32_t colour0;
    uint8_t icr_a, icr_b, cra_a, crb_a, cra_b, crb_b;
    uint32_t tod_a, tod_b;
    PaulaChannel channels[4];
    uint32_t audio_count;
};

Snapshot snapshot(const Machine& m)
{
    Snapshot s;
    std::memset(&s, 0, sizeof s);
    s.intreq = m.paula.intreq;
    s.dmacon = m.paula.dmacon;
    s.frame_count = m.frame_count;
    s.copper_pc = m.copper.pc;
    s.copper_phase = m.copper.phase;
    s.ir1 = m.copper.ir1;
    s.ir2 = m.copper.ir2;
    s.line = m.denise.line;
    s.fetch_state = m.denise.fetch_state;
    s.modulo_at = m.denise.modulo_at;
    std::memcpy(s.bplpt, m.denise.bplpt, sizeof s.bplpt);
    s.bplcon0 = m.denise.bplcon0;
    s.ddfstrt = m.denise.ddfstrt;
    s.colour0 = m.denise.colour[0];
    s.icr_a = m.cia_a.icr;
    s.icr_b = m.cia_b.icr;
    s.cra_a = m.cia_a.cra;
    s.crb_a = m.cia_a.crb;
    s.cra_b = m.cia_b.cra;
    s.crb_b = m.cia_b.crb;
    s.tod_a = m.cia_a.tod;
    s.tod_b = m.cia_b.tod;
    std::memcpy(s.channels, m.paula.channels, sizeof s.channels);
    s.audio_count = m.paula.audio_count;
    return s;
}

bool operator==(const Snapshot& a, const Snapshot& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A random copper list of waits (some masked, some past 0xE1), skips and
// moves to the registers that other chips or the CPU see.
void random_list(Machine& m, std::mt19937& rng)
{
    uint32_t at = LIST;
    auto word = [&](uint16_t w) {
        poke16(m, at, w);
        at += 2;
    };
    for (int i = 0; i < 48; i++) {
        uint16_t line = (uint16_t)(rng() % 6);
        uint16_t hpos = (uint16_t)(rng() % 0xE6) & 0xFE;
        uint16_t mask = rng() % 4 ? 0xFFFE : (uint16_t)(0x8000 | (rng() & 0x7FFE));
        switch (rng() % 8) {
        case 0: // WAIT
        case 1:
            word((uint16_t)(line << 8 | hpos | 1));
            word(mask);
            break;
        case 2: // SKIP
            word((uint16_t)(line << 8 | hpos | 1));
            word(mask | 1);
            break;
        case 3: // COLOR00-COLOR31
            word((uint16_t)(0x180 + 2 * (rng() % 32)));
            word((uint16_t)rng());
            break;
        case 4: // INTREQ
            word(0x09C);
            word((uint16_t)(0x8000 | 1u << (rng() % 14)));
            break;
        case 5: // DMACON: audio and bitplanes on or off, now and then the copper
            word(0x096);
            word((uint16_t)((rng() & 0x8000) | (rng() & 0x010F) | (rng() % 16 ? 0 : DMAF_COPEN)));
            break;
        case 6: // AUDxPER, AUDxVOL, AUDxLEN
            word((uint16_t)(0x0A0 + 16 * (rng() % 4) + 4 + 2 * (rng() % 3)));
            word((uint16_t)(rng() % 3 == 2 ? rng() % 8 : 113 + rng() % 300));
            break;
        default: // BPLCON0, DDFSTRT, DDFSTOP
            switch (rng() % 3) {
            case 0: word(0x100); word((uint16_t)((rng() % 7) << 12 | (rng() % 2) << 15)); break;
            case 1: word(0x092); word((uint16_t)(0x18 + rng() % 0xC0)); break;
            default: word(0x094); word((uint16_t)(0x40 + rng() % 0x98)); break;
            }
            break;
        }
    }
    word(0xFFFF);
    word(0xFFFE);
}

// The chips of a random machine at work, set up through their registers.
MachinePtr random_machine(std::mt19937& rng)
{
    MachinePtr m = make_machine();
    for (uint32_t a = SAMPLES; a < SAMPLES + 0x10000; a++)
        m->chip[a] = (uint8_t)rng();
    random_list(*m, rng);
    auto reg = [&](uint32_t offset, uint16_t value) { custom_write(*m, offset, value, 0); };
    reg(0x080, 0);
    reg(0x082, LIST);
    reg(0x088, 0);
    reg(0x08E, 0x0081); // the window from line 0
    reg(0x090, 0x2CC1);
    reg(0x092, (uint16_t)(0x18 + rng() % 0xC0));
    reg(0x094, (uint16_t)(0x40 + rng() % 0x98));
    reg(0x100, (uint16_t)((rng() % 7) << 12 | (rng() % 2) << 15));
    for (int plane = 0; plane < 6; plane++)
        reg((uint32_t)(0x0E2 + 4 * plane), (uint16_t)(SAMPLES + 0x1000 * plane));
    for (int ch = 0; ch < 4; ch++) {
        uint32_t base = 0x0A0 + 16 * (uint32_t)ch;
        reg(base, SAMPLES >> 16);
        reg(base + 2, (uint16_t)(rng() % 0x8000) & 0xFFFE);
        reg(base + 4, (uint16_t)(1 + rng() % 12));
        reg(base + 6, (uint16_t)(113 + rng() % 200));
        reg(base + 8, 64);
    }
    reg(0x096, (uint16_t)(0x8000 | DMAF_DMAEN | DMAF_COPEN | (rng() & 0x010F)));
    for (CiaState* cia : {&m->cia_a, &m->cia_b}) {
        cia_write(*m, *cia, 4, (uint8_t)rng());
        cia_write(*m, *cia, 5, (uint8_t)(rng() % 3));
        cia_write(*m, *cia, 6, (uint8_t)rng());
        cia_write(*m, *cia, 7, (uint8_t)(rng() % 3));
        cia_write(*m, *cia, 14, (uint8_t)(0x11 | (rng() % 3 ? 0 : 0x08)));
        cia_write(*m, *cia, 15, (uint8_t)(0x11 | (rng() % 2 ? 0 : 0x40)));
    }
    return m;
}

TEST(SchedDue, NothingMattersHappensBeforeThePlannedCycle)
{
    std::mt19937 rng(26);
    int events = 0, exact = 0;
    for (int machine = 0; machine < 40; machine++) {
        MachinePtr m = random_machine(rng);
        while (m->done < 5 * LINE) {
            sched_sync_due(*m, m->done); // plans from where the chips stand
            uint64_t due = m->sched_due;
            Snapshot before = snapshot(*m);
            uint64_t cycle = m->done;
            do
                sched_catch_up(*m, ++cycle);
            while (snapshot(*m) == before);
            ASSERT_LE(due, cycle) << "machine " << machine << ": the chips did work at cycle "
                                  << cycle << ", after the planned " << due;
            events++;
            exact += due == cycle;
        }
    }
    // The plan is of use only if it is seldom early: a copper slot that
    // bitplane DMA takes, a MOVE that writes what a register holds.
    EXPECT_GT(exact, events * 3 / 4) << exact << " of " << events << " planned exactly";
}

} // namespace
