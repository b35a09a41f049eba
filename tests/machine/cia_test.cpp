// The 8520 CIAs: ports, timers, time of day, the interrupt control register
// and the keyboard bytes in CIA-A's serial register.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/machine/custom.h"
#include "tests/support/machine_fixture.h"

namespace {

enum Reg {
    PRA = 0, PRB, DDRA, DDRB, TALO, TAHI, TBLO, TBHI,
    TODLO, TODMID, TODHI, UNUSED, SDR, ICR, CRA, CRB,
};

struct PortCase {
    const char* name;
    std::function<void(Machine&)> setup;
    bool cia_b;
    int reg;
    uint8_t expected;
};

TEST(CiaPorts, ReadTable)
{
    const std::vector<PortCase> cases = {
        {"CIA-A PRA idle", [](Machine& m) { m.cia_a.ddra = 0x03; }, false, PRA, 0xFC},
        {"CIA-A PRA outputs show", [](Machine& m) { m.cia_a.ddra = 0x03; m.cia_a.pra = 0xFE; },
         false, PRA, 0xFE},
        {"CIA-A PRA port 1 fire",
         [](Machine& m) { m.cia_a.ddra = 0x03; m.paula.ports.joy[1] = JOY_FIRE; }, false, PRA,
         0x7C},
        {"CIA-A PRA left mouse button",
         [](Machine& m) { m.cia_a.ddra = 0x03; m.paula.ports.left = 1; }, false, PRA, 0xBC},
        {"CIA-A PRA port 0 fire",
         [](Machine& m) { m.cia_a.ddra = 0x03; m.paula.ports.joy[0] = JOY_FIRE; }, false, PRA,
         0xBC},
        {"CIA-A PRA second fire is not on the port",
         [](Machine& m) { m.paula.ports.joy[1] = JOY_FIRE2; }, false, PRA, 0xFF},
        {"CIA-A PRA fire pin driven as an output",
         [](Machine& m) { m.cia_a.ddra = 0x83; m.cia_a.pra = 0x80; m.paula.ports.joy[1] = JOY_FIRE; },
         false, PRA, 0xFC},
        {"CIA-A PRA disk status of the selected empty DF0: /RDY and /TK0 low",
         [](Machine& m) { m.cia_a.ddra = 0x03; m.cia_b.ddrb = 0xFF; m.cia_b.prb = 0xF7; }, false,
         PRA, 0xCC},
        {"CIA-A PRA disk change latch: /CHNG low",
         [](Machine& m) {
             m.cia_b.ddrb = 0xFF;
             m.cia_b.prb = 0xF7;
             m.floppy.cylinder[0] = 5;
             m.floppy.changed[0] = 1;
         },
         false, PRA, 0xDB},
        {"CIA-B PRA", [](Machine& m) { m.cia_b.ddra = 0xC0; m.cia_b.pra = 0x40; }, true, PRA,
         0x7F},
        {"CIA-B PRB inputs read high", [](Machine& m) { m.cia_b.prb = 0x00; }, true, PRB, 0xFF},
        {"CIA-B PRB outputs", [](Machine& m) { m.cia_b.ddrb = 0xFF; m.cia_b.prb = 0x79; }, true,
         PRB, 0x79},
        {"CIA-A PRB", [](Machine& m) { m.cia_a.ddrb = 0x0F; m.cia_a.prb = 0x05; }, false, PRB,
         0xF5},
        {"DDRA", [](Machine& m) { m.cia_b.ddra = 0xC0; }, true, DDRA, 0xC0},
        {"DDRB", [](Machine& m) { m.cia_b.ddrb = 0xFF; }, true, DDRB, 0xFF},
        {"TALO", [](Machine& m) { m.cia_a.ta = 0x1234; }, false, TALO, 0x34},
        {"TAHI", [](Machine& m) { m.cia_a.ta = 0x1234; }, false, TAHI, 0x12},
        {"TBLO", [](Machine& m) { m.cia_b.tb = 0x02CB; }, true, TBLO, 0xCB},
        {"TBHI", [](Machine& m) { m.cia_b.tb = 0x02CB; }, true, TBHI, 0x02},
        {"register 11", [](Machine&) {}, false, UNUSED, 0xFF},
        {"SDR", [](Machine& m) { m.cia_a.sdr = 0x3E; }, false, SDR, 0x3E},
        {"CRA", [](Machine& m) { m.cia_a.cra = 0x09; }, false, CRA, 0x09},
        {"CRB", [](Machine& m) { m.cia_b.crb = 0x80; }, true, CRB, 0x80},
        {"register numbers wrap at 16", [](Machine& m) { m.cia_a.sdr = 0x55; }, false, 16 + SDR,
         0x55},
    };
    for (const PortCase& c : cases) {
        auto m = make_machine();
        c.setup(*m);
        EXPECT_EQ(cia_read(*m, c.cia_b ? m->cia_b : m->cia_a, c.reg), c.expected) << c.name;
    }
}

TEST(CiaPorts, CiaBPortBDrivesTheFloppyLines)
{
    auto m = make_machine();
    m->cia_b.ddrb = 0xFF;
    m->cia_b.prb = 0xFF;
    cia_write(*m, m->cia_b, PRB, 0x75); // select DF0 with /MTR low, DIR inward
    EXPECT_EQ(m->floppy.motor[0], 1);
    cia_write(*m, m->cia_b, PRB, 0x74); // /STEP low
    cia_write(*m, m->cia_b, PRB, 0x75); // and high again: one step in
    EXPECT_EQ(m->floppy.cylinder[0], 1);

    // A line switched to an input reads 1: DDRB changes move the lines too.
    cia_write(*m, m->cia_b, PRB, 0x74);
    cia_write(*m, m->cia_b, DDRB, 0xFE); // /STEP now an input: a rising edge
    EXPECT_EQ(m->floppy.cylinder[0], 2);
    EXPECT_EQ(m->cia_b.ddrb, 0xFE);

    // CIA-A's port B is the parallel port: nothing reaches the drives.
    cia_write(*m, m->cia_a, DDRB, 0xFF);
    cia_write(*m, m->cia_a, PRB, 0x74);
    cia_write(*m, m->cia_a, PRB, 0x75);
    EXPECT_EQ(m->floppy.cylinder[0], 2);
    EXPECT_EQ(m->cia_a.prb, 0x75);
}

struct TimerCase {
    const char* name;
    uint16_t latch;
    uint16_t counter;
    uint8_t control;
    uint64_t cycles;
    uint16_t counter_after;
    bool underflow;
    uint8_t control_after;
};

TEST(CiaTimers, TimerACountsTheEClock)
{
    const TimerCase cases[] = {
        {"continuous, short of the underflow", 100, 100, 0x01, 990, 1, false, 0x01},
        {"continuous, exactly to the underflow", 100, 100, 0x01, 1000, 100, true, 0x01},
        {"continuous, several underflows", 100, 100, 0x01, 2500, 50, true, 0x01},
        {"continuous, reload from a new latch", 30, 5, 0x01, 100, 25, true, 0x01},
        {"continuous, latch 0: a full 65,536 ticks", 0, 0, 0x01, 655360, 0, true, 0x01},
        {"continuous, latch 0, one tick early", 0, 0, 0x01, 655350, 1, false, 0x01},
        {"one-shot stops at its underflow", 100, 100, 0x09, 2500, 100, true, 0x08},
        {"one-shot, short of the underflow", 100, 100, 0x09, 500, 50, false, 0x09},
        {"stopped", 100, 100, 0x00, 5000, 100, false, 0x00},
        {"below one E-clock tick", 100, 100, 0x01, 9, 100, false, 0x01},
    };
    for (const TimerCase& c : cases) {
        auto m = make_machine();
        m->cia_a.ta_latch = c.latch;
        m->cia_a.ta = c.counter;
        m->cia_a.cra = c.control;
        cia_run(*m, c.cycles);
        EXPECT_EQ(m->cia_a.ta, c.counter_after) << c.name;
        EXPECT_EQ(m->cia_a.icr, c.underflow ? 0x01 : 0x00) << c.name;
        EXPECT_EQ(m->cia_a.cra, c.control_after) << c.name;
    }
}

TEST(CiaTimers, BothCiasShareOneEClockAndItsRemainder)
{
    auto m = make_machine();
    m->cia_a.ta = m->cia_b.ta = 50;
    m->cia_a.cra = m->cia_b.cra = 0x01;
    m->cia_b.tb = 50;
    m->cia_b.crb = 0x01;
    for (int i = 0; i < 7; i++)
        cia_run(*m, 3); // 21 cycles: two ticks and one cycle over
    EXPECT_EQ(m->cia_a.ta, 48);
    EXPECT_EQ(m->cia_b.ta, 48);
    EXPECT_EQ(m->cia_b.tb, 48);
    EXPECT_EQ(m->cia_a.eclock_rem, 1u);
    EXPECT_EQ(m->cia_b.eclock_rem, 0u);
}

TEST(CiaTimers, TimerBCountsTimerAUnderflows)
{
    auto m = make_machine();
    CiaState& cia = m->cia_b;
    cia.ta_latch = cia.ta = 10;
    cia.cra = 0x01;
    cia.tb_latch = cia.tb = 3;
    cia.crb = 0x41; // START, INMODE: timer A underflows
    cia_run(*m, 250); // 25 ticks: timer A underflows twice
    EXPECT_EQ(cia.tb, 1);
    EXPECT_EQ(cia.icr, 0x01);
    cia_run(*m, 50); // the third underflow of A is B's
    EXPECT_EQ(cia.tb, 3);
    EXPECT_EQ(cia.icr, 0x03);

    // The CNT inputs are not connected: those modes never count.
    cia.icr = 0;
    cia.crb = 0x21;
    cia_run(*m, 10000);
    EXPECT_EQ(cia.tb, 3);
    EXPECT_EQ(cia.icr, 0x01);
}

TEST(CiaTimers, TimerBOneShotOnTheEClock)
{
    auto m = make_machine();
    m->cia_a.tb_latch = m->cia_a.tb = 0x02CB;
    m->cia_a.crb = 0x09;
    cia_run(*m, 0x02CB * 10);
    EXPECT_EQ(m->cia_a.icr, 0x02);
    EXPECT_EQ(m->cia_a.crb, 0x08);
    EXPECT_EQ(m->cia_a.tb, 0x02CB);
}

TEST(CiaTimers, UnderflowsRaiseTheInterruptOnlyWhenEnabled)
{
    auto m = make_machine();
    m->cia_a.ta = m->cia_b.ta = 1;
    m->cia_a.cra = m->cia_b.cra = 0x01;
    m->cia_a.icr_mask = 0x02; // timer B only
    m->cia_b.icr_mask = 0x01;
    cia_run(*m, 10);
    EXPECT_EQ(m->paula.intreq, 0x2000); // EXTER from CIA-B; nothing from CIA-A
    EXPECT_EQ(m->cia_a.icr, 0x01);
}

TEST(CiaTimers, RegisterWrites)
{
    auto m = make_machine();
    CiaState& cia = m->cia_a;
    cia_write(*m, cia, TALO, 0x34);
    EXPECT_EQ(cia.ta, 0); // the low byte only goes to the latch
    cia_write(*m, cia, TAHI, 0x12);
    EXPECT_EQ(cia.ta_latch, 0x1234);
    EXPECT_EQ(cia.ta, 0x1234); // a stopped timer loads at the high byte
    EXPECT_EQ(cia.cra, 0x00);

    cia_write(*m, cia, CRA, 0x01);
    cia_run(*m, 40);
    cia_write(*m, cia, TAHI, 0x20); // running: only the latch changes
    EXPECT_EQ(cia.ta, 0x1230);
    EXPECT_EQ(cia.ta_latch, 0x2034);
    cia_write(*m, cia, CRA, 0x11); // LOAD strobe, never stored
    EXPECT_EQ(cia.ta, 0x2034);
    EXPECT_EQ(cia.cra, 0x01);

    // With RUNMODE set, the high byte starts the one-shot from its latch.
    cia_write(*m, cia, CRB, 0x08);
    cia_write(*m, cia, TBLO, 0x05);
    cia_write(*m, cia, TBHI, 0x00);
    EXPECT_EQ(cia.tb, 5);
    EXPECT_EQ(cia.crb, 0x09);
    cia_run(*m, 50);
    EXPECT_EQ(cia.icr & 0x02, 0x02);
    EXPECT_EQ(cia.crb, 0x08);
}

TEST(CiaTod, CountsWrapsAndRaisesTheAlarm)
{
    auto m = make_machine();
    CiaState& cia = m->cia_b;
    cia.tod = 0xFFFFFF;
    cia.alarm = 0x000002;
    cia.icr_mask = 0x04;
    cia_tod_tick(*m, cia);
    EXPECT_EQ(cia.tod, 0u);
    cia_tod_tick(*m, cia);
    EXPECT_EQ(cia.icr, 0x00);
    cia_tod_tick(*m, cia);
    EXPECT_EQ(cia.tod, 2u);
    EXPECT_EQ(cia.icr, 0x04);
    EXPECT_EQ(m->paula.intreq, 0x2000);
}

TEST(CiaTod, AlarmBitMakesWritesSetTheAlarm)
{
    auto m = make_machine();
    CiaState& cia = m->cia_a;
    cia.tod = 0x000100;
    cia_write(*m, cia, CRB, 0x80);
    cia_write(*m, cia, TODHI, 0x01);
    cia_write(*m, cia, TODMID, 0x02);
    cia_write(*m, cia, TODLO, 0x03);
    EXPECT_EQ(cia.alarm, 0x010203u);
    EXPECT_EQ(cia.tod, 0x000100u);
    EXPECT_EQ(cia.tod_halted, 0);
}

TEST(CiaTod, ReadingTodhiLatchesUntilTodlo)
{
    auto m = make_machine();
    CiaState& cia = m->cia_a;
    cia.tod = 0x1234FF;
    EXPECT_EQ(cia_read(*m, cia, TODHI), 0x12);
    cia_tod_tick(*m, cia); // 0x123500
    EXPECT_EQ(cia_read(*m, cia, TODMID), 0x34);
    EXPECT_EQ(cia_read(*m, cia, TODLO), 0xFF);
    EXPECT_EQ(cia_read(*m, cia, TODLO), 0x00); // the latch is gone
    EXPECT_EQ(cia_read(*m, cia, TODMID), 0x35);
}

TEST(CiaTod, WritingTodhiHaltsUntilTodlo)
{
    auto m = make_machine();
    CiaState& cia = m->cia_a;
    cia_write(*m, cia, TODHI, 0x00);
    cia_tod_tick(*m, cia);
    cia_write(*m, cia, TODMID, 0x01);
    cia_tod_tick(*m, cia);
    EXPECT_EQ(cia.tod, 0x000100u);
    cia_write(*m, cia, TODLO, 0x10);
    cia_tod_tick(*m, cia);
    EXPECT_EQ(cia.tod, 0x000111u);
}

TEST(CiaIcr, ReadReturnsPendingBitsAndClearsThem)
{
    auto m = make_machine();
    CiaState& cia = m->cia_a;
    cia.icr = 0x09;
    cia.icr_mask = 0x08;
    EXPECT_EQ(cia_read(*m, cia, ICR), 0x89);
    EXPECT_EQ(cia_read(*m, cia, ICR), 0x00);
    cia.icr = 0x01; // pending but masked: no bit 7
    EXPECT_EQ(cia_read(*m, cia, ICR), 0x01);
}

TEST(CiaIcr, MaskWritesSetOrClearAndRaiseAPendingSource)
{
    auto m = make_machine();
    CiaState& cia = m->cia_a;
    cia.icr = 0x08;
    cia_write(*m, cia, ICR, 0x0A); // clear: nothing was set
    EXPECT_EQ(cia.icr_mask, 0x00);
    EXPECT_EQ(m->paula.intreq, 0x0000);
    cia_write(*m, cia, ICR, 0xFF); // set: only the five sources
    EXPECT_EQ(cia.icr_mask, 0x1F);
    EXPECT_EQ(m->paula.intreq, 0x0008);
    cia_write(*m, cia, ICR, 0x15);
    EXPECT_EQ(cia.icr_mask, 0x0A);
}

TEST(CiaIcr, PortsStaysRequestedUntilTheIcrIsRead)
{
    auto m = make_machine();
    m->cia_a.icr_mask = 0x08;
    amiga_key(*m, 0x45, 0);
    cia_frame(*m);
    EXPECT_EQ(m->paula.intreq, 0x0008);
    custom_write(*m, 0x09C, 0x0008, 0);
    EXPECT_EQ(m->paula.intreq, 0x0008);
    EXPECT_EQ(cia_read(*m, m->cia_a, ICR), 0x88);
    custom_write(*m, 0x09C, 0x0008, 0);
    EXPECT_EQ(m->paula.intreq, 0x0000);
}

TEST(CiaFlag, SetsFlagAndRaisesExter)
{
    auto m = make_machine();
    cia_flag(*m);
    EXPECT_EQ(m->cia_b.icr, 0x10);
    EXPECT_EQ(m->paula.intreq, 0x0000);
    m->cia_b.icr_mask = 0x10;
    cia_flag(*m);
    EXPECT_EQ(m->paula.intreq, 0x2000);
}

struct KeyCase {
    uint32_t code;
    int released;
    uint8_t sdr;
};

TEST(CiaKeyboard, KeyBytesArriveRotatedAndInverted)
{
    const KeyCase cases[] = {
        {0x20, 0, 0xBF}, {0x20, 1, 0xBE}, {0x00, 0, 0xFF}, {0x00, 1, 0xFE},
        {0x7F, 0, 0x01}, {0x7F, 1, 0x00}, {0x45, 0, 0x75},
    };
    for (const KeyCase& c : cases) {
        auto m = make_machine();
        m->cia_a.icr_mask = 0x08;
        amiga_key(*m, c.code, c.released);
        cia_frame(*m);
        EXPECT_EQ(m->cia_a.sdr, c.sdr) << std::hex << c.code << " released " << c.released;
        EXPECT_EQ(m->cia_a.icr, 0x08);
        EXPECT_EQ(m->paula.intreq, 0x0008);
        EXPECT_EQ(m->key_head, m->key_tail);
    }
}

TEST(CiaKeyboard, OneByteAFrame)
{
    auto m = make_machine();
    amiga_key(*m, 0x20, 0);
    amiga_key(*m, 0x20, 1);
    amiga_key(*m, 0x21, 0);
    std::vector<int> bytes;
    for (int frame = 0; frame < 4; frame++) {
        m->cia_a.sdr = 0;
        cia_frame(*m);
        bytes.push_back(cia_read(*m, m->cia_a, SDR));
        bytes.push_back(cia_read(*m, m->cia_a, ICR));
    }
    // No interrupt is enabled, so the ICR shows the serial bit without bit 7;
    // the fourth frame has nothing to deliver.
    EXPECT_EQ(bytes, (std::vector<int>{0xBF, 0x08, 0xBE, 0x08, 0xBD, 0x08, 0x00, 0x00}));
}

TEST(CiaKeyboard, RingIndicesFromAStateFileStayInsideTheRing)
{
    auto m = make_machine();
    m->key_head = 64 * 3 + 5; // the same place as 5
    m->key_tail = -1;         // not a ring index at all
    m->keys[5] = 0x20;
    cia_frame(*m);
    EXPECT_EQ(m->cia_a.sdr, 0xBF);
    EXPECT_EQ(m->key_head, 6);
}

} // namespace
