// The custom register bus: register reads, writes with their set/clear rule
// and messages, and the interrupt level.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/machine/mem.h"
#include "core/machine/custom.h"
#include "tests/support/machine_fixture.h"

namespace {

struct ReadCase {
    const char* name;
    std::function<void(Machine&)> setup;
    uint32_t offset;
    int expected;
};

TEST(CustomRead, RegisterTable)
{
    const std::vector<ReadCase> cases = {
        {"DMACONR shows BZERO", [](Machine& m) { m.paula.dmacon = 0x03F0; m.blit.zero = 1; },
         0x002, 0x23F0},
        {"DMACONR without BZERO", [](Machine& m) { m.paula.dmacon = 0x0200; }, 0x002, 0x0200},
        {"VPOSR long frame, line 300", [](Machine& m) { m.cycles = 454 * 300; }, 0x004, 0x8001},
        {"VPOSR short field, line 10",
         [](Machine& m) { m.cycles = 454 * 10; m.denise.field = 1; }, 0x004, 0x0000},
        {"VHPOSR", [](Machine& m) { m.cycles = 454 * 44 + 2 * 0x30 + 1; }, 0x006, 0x2C30},
        {"VHPOSR line 300 keeps the low 8 bits", [](Machine& m) { m.cycles = 454 * 300 + 453; },
         0x006, 0x2CE2},
        {"JOY0DAT is the mouse",
         [](Machine& m) { m.paula.ports.mouse_x = 0x12; m.paula.ports.mouse_y = 0x34; }, 0x00A,
         0x3412},
        {"JOY1DAT up", [](Machine& m) { m.paula.ports.joy[1] = JOY_UP; }, 0x00C, 0x0100},
        {"JOY1DAT right", [](Machine& m) { m.paula.ports.joy[1] = JOY_RIGHT; }, 0x00C, 0x0003},
        {"JOY1DAT down", [](Machine& m) { m.paula.ports.joy[1] = JOY_DOWN; }, 0x00C, 0x0001},
        {"JOY1DAT left", [](Machine& m) { m.paula.ports.joy[1] = JOY_LEFT; }, 0x00C, 0x0300},
        {"JOY1DAT up and right",
         [](Machine& m) { m.paula.ports.joy[1] = JOY_UP | JOY_RIGHT; }, 0x00C, 0x0103},
        {"JOY1DAT ignores port 0", [](Machine& m) { m.paula.ports.joy[0] = JOY_LEFT; }, 0x00C,
         0x0000},
        {"CLXDAT", [](Machine&) {}, 0x00E, 0x8000},
        {"ADKCONR", [](Machine& m) { m.paula.adkcon = 0x1100; }, 0x010, 0x1100},
        {"POT0DAT", [](Machine&) {}, 0x012, 0},
        {"POT1DAT", [](Machine&) {}, 0x014, 0},
        {"POTGOR idle", [](Machine&) {}, 0x016, 0x5500},
        {"POTGOR right mouse button", [](Machine& m) { m.paula.ports.right = 1; }, 0x016, 0x5100},
        {"POTGOR port 0 second fire", [](Machine& m) { m.paula.ports.joy[0] = JOY_FIRE2; }, 0x016,
         0x5100},
        {"POTGOR port 1 second fire", [](Machine& m) { m.paula.ports.joy[1] = JOY_FIRE2; }, 0x016,
         0x1500},
        {"SERDATR", [](Machine&) {}, 0x018, 0x3000},
        {"DSKBYTR", [](Machine&) {}, 0x01A, 0},
        {"INTENAR", [](Machine& m) { m.paula.intena = 0x602C; }, 0x01C, 0x602C},
        {"INTREQR", [](Machine& m) { m.paula.intreq = 0x1020; }, 0x01E, 0x1020},
        {"Denise identification", [](Machine&) {}, 0x07C, 0xFFFF},
        {"write-only DMACON", [](Machine& m) { m.paula.dmacon = 0x0200; }, 0x096, 0},
        {"address bits above the register file are ignored",
         [](Machine& m) { m.paula.intena = 0x4000; }, 0xDFF01C, 0x4000},
    };
    for (const ReadCase& c : cases) {
        auto m = make_machine();
        c.setup(*m);
        EXPECT_EQ(custom_read(*m, c.offset), c.expected) << c.name;
    }
}

TEST(CustomRead, UnreadableRegistersAndCollisionsAreLoggedOncePerRegister)
{
    auto m = make_machine();
    custom_read(*m, 0x00E);
    custom_read(*m, 0x00E);
    custom_read(*m, 0x180);
    custom_read(*m, 0x180);
    custom_read(*m, 0x182);
    EXPECT_EQ(log_recorder_lines(),
              (std::vector<std::string>{"collision detection is not emulated (CLXDAT read)",
                                        "read of write-only custom register 0x180",
                                        "read of write-only custom register 0x182"}));
}

TEST(CustomRead, ByteReadsThroughTheMemoryMapTakeOneHalf)
{
    auto m = make_machine();
    m->paula.intena = 0x602C;
    EXPECT_EQ(mem_read8(*m, 0xDFF00E), 0x80); // CLXDAT high half
    EXPECT_EQ(mem_read8(*m, 0xDFF00F), 0x00);
    EXPECT_EQ(mem_read8(*m, 0xDFF01C), 0x60); // INTENAR
    EXPECT_EQ(mem_read8(*m, 0xDFF01D), 0x2C);
    EXPECT_EQ(log_recorder_count("collision detection is not emulated (CLXDAT read)"), 1);
}

TEST(CustomRead, CopjmpReadRestartsTheCopper)
{
    auto m = make_machine();
    m->copper.cop1lc = 0x1000;
    m->copper.cop2lc = 0x2000;
    m->copper.phase = COPPER_STOPPED;
    m->copper.hpos = 40;
    EXPECT_EQ(custom_read(*m, 0x08A), 0);
    EXPECT_EQ(m->copper.pc, 0x2000u);
    EXPECT_EQ(m->copper.phase, COPPER_FETCH1);
    EXPECT_EQ(m->copper.hpos, 40);
    custom_read(*m, 0x088);
    EXPECT_EQ(m->copper.pc, 0x1000u);
}

struct SetClrCase {
    uint32_t offset;
    uint16_t before;
    uint16_t value;
    uint16_t after;
};

static uint16_t& setclr_register(Machine& m, uint32_t offset)
{
    switch (offset) {
    case 0x096: return m.paula.dmacon;
    case 0x09A: return m.paula.intena;
    case 0x09C: return m.paula.intreq;
    default: return m.paula.adkcon;
    }
}

TEST(CustomWrite, SetClrRegisters)
{
    const SetClrCase cases[] = {
        {0x096, 0x0000, 0x8FFF, 0x07FF}, // DMACON: only bits 0-10, never BZERO or BBUSY
        {0x096, 0x07FF, 0x0180, 0x067F}, // DMACON clear
        {0x096, 0x0200, 0x0000, 0x0200}, // a clear of nothing
        {0x09A, 0x0000, 0xC020, 0x4020}, // INTENA set
        {0x09A, 0x602C, 0x4000, 0x202C}, // INTENA clear INTEN
        {0x09A, 0x0000, 0xFFFF, 0x7FFF}, // INTENA bits 0-14
        {0x09C, 0x0000, 0xFFFF, 0x7FFF}, // INTREQ set
        {0x09C, 0x1024, 0x0020, 0x1004}, // INTREQ clear
        {0x09E, 0x0000, 0x9100, 0x1100}, // ADKCON set
        {0x09E, 0x1100, 0x0100, 0x1000}, // ADKCON clear
    };
    for (const SetClrCase& c : cases) {
        auto m = make_machine();
        setclr_register(*m, c.offset) = c.before;
        custom_write(*m, c.offset, c.value, 0);
        EXPECT_EQ(setclr_register(*m, c.offset), c.after)
            << std::hex << "register 0x" << c.offset << " value 0x" << c.value;
        EXPECT_TRUE(log_recorder_lines().empty());
    }
}

TEST(CustomWrite, DmaconReadsBackWithoutBbusy)
{
    auto m = make_machine();
    custom_write(*m, 0x096, 0x8FFF, 0);
    EXPECT_EQ(custom_read(*m, 0x002), 0x07FF);
}

struct LoggedWriteCase {
    uint32_t offset;
    const char* message; // none: the write is silent
};

TEST(CustomWrite, IgnoredWritesAreLoggedOnceAndSilentOnesAreNot)
{
    const LoggedWriteCase cases[] = {
        {0x000, "write to custom register 0x000 ignored"}, // BLTDDAT, read-only
        {0x01C, "write to custom register 0x01C ignored"}, // INTENAR
        {0x026, "write to custom register 0x026 ignored"}, // DSKDAT
        {0x028, "write to custom register 0x028 ignored"}, // REFPTR
        {0x02A, "beam position write 0x02A ignored"},
        {0x02C, "beam position write 0x02C ignored"},
        {0x030, "serial port write 0x030 ignored"},
        {0x032, "serial port write 0x032 ignored"},
        {0x036, "JOYTEST write ignored"},
        {0x038, "write to custom register 0x038 ignored"},
        {0x05A, "write to custom register 0x05A ignored"},
        {0x068, "write to custom register 0x068 ignored"},
        {0x076, "write to custom register 0x076 ignored"},
        {0x0DC, "write to custom register 0x0DC ignored"},
        {0x0DE, "write to custom register 0x0DE ignored"},
        {0x1C0, "write to custom register 0x1C0 ignored"},
        {0x1FC, "write to custom register 0x1FC ignored"},
        {0x1FE, nullptr}, // NO-OP, the copper's MOVE that does nothing
        {0x034, nullptr}, // POTGO
        {0x08C, nullptr}, // COPINS
        {0x098, nullptr}, // CLXCON
    };
    for (const LoggedWriteCase& c : cases) {
        auto m = make_machine();
        auto before = make_machine();
        std::memcpy(before.get(), m.get(), sizeof(Machine));
        custom_write(*m, c.offset, 0x1234, 0);
        custom_write(*m, c.offset, 0x1234, 0);
        std::vector<std::string> expected;
        if (c.message)
            expected.push_back(c.message);
        EXPECT_EQ(log_recorder_lines(), expected) << std::hex << "register 0x" << c.offset;
        m->log_key_count = 0;
        for (uint32_t& key : m->log_keys)
            key = 0;
        if (c.offset == 0x034) {
            EXPECT_EQ(m->paula.potgo, 0x1234);
        }
        m->paula.potgo = 0;
        EXPECT_EQ(std::memcmp(before.get(), m.get(), sizeof(Machine)), 0)
            << std::hex << "register 0x" << c.offset << " changed the machine";
    }
}

struct BlitterWriteCase {
    uint32_t offset;
    uint16_t value;
    std::function<uint32_t(const BlitState&)> field;
    uint32_t expected;
};

TEST(CustomWrite, BlitterRegistersAreStored)
{
    const std::vector<BlitterWriteCase> cases = {
        {0x040, 0x09F0, [](const BlitState& b) { return b.bltcon0; }, 0x09F0},
        {0x042, 0x1002, [](const BlitState& b) { return b.bltcon1; }, 0x1002},
        {0x044, 0xFF00, [](const BlitState& b) { return b.afwm; }, 0xFF00},
        {0x046, 0x00FF, [](const BlitState& b) { return b.alwm; }, 0x00FF},
        {0x048, 0xFFFF, [](const BlitState& b) { return b.cpt; }, 0x1F5678},
        {0x04A, 0xFFFF, [](const BlitState& b) { return b.cpt; }, 0x12FFFE},
        {0x04C, 0x0003, [](const BlitState& b) { return b.bpt; }, 0x035678},
        {0x04E, 0x4321, [](const BlitState& b) { return b.bpt; }, 0x124320},
        {0x050, 0x0001, [](const BlitState& b) { return b.apt; }, 0x015678},
        {0x052, 0x0010, [](const BlitState& b) { return b.apt; }, 0x120010},
        {0x054, 0x0007, [](const BlitState& b) { return b.dpt; }, 0x075678},
        {0x056, 0x8001, [](const BlitState& b) { return b.dpt; }, 0x128000},
        {0x060, 0xFFFF, [](const BlitState& b) { return (uint32_t)b.cmod; }, (uint32_t)-2},
        {0x062, 0x0029, [](const BlitState& b) { return (uint32_t)b.bmod; }, 0x0028},
        {0x064, 0x8000, [](const BlitState& b) { return (uint32_t)b.amod; }, (uint32_t)-32768},
        {0x066, 0x0050, [](const BlitState& b) { return (uint32_t)b.dmod; }, 0x0050},
        {0x070, 0x1111, [](const BlitState& b) { return b.cdat; }, 0x1111},
        {0x072, 0x2222, [](const BlitState& b) { return b.bdat; }, 0x2222},
        {0x074, 0x8000, [](const BlitState& b) { return b.adat; }, 0x8000},
    };
    for (const BlitterWriteCase& c : cases) {
        auto m = make_machine();
        m->blit.apt = m->blit.bpt = m->blit.cpt = m->blit.dpt = 0x125678;
        custom_write(*m, c.offset, c.value, 0);
        EXPECT_EQ(c.field(m->blit), c.expected) << std::hex << "register 0x" << c.offset;
    }
}

TEST(CustomWrite, CopperRegisters)
{
    auto m = make_machine();
    custom_write(*m, 0x080, 0xFFE1, 0); // COP1LCH keeps 5 bits
    custom_write(*m, 0x082, 0x0421, 0); // COP1LCL is word aligned
    custom_write(*m, 0x084, 0x0007, 0);
    custom_write(*m, 0x086, 0xABCE, 0);
    EXPECT_EQ(m->copper.cop1lc, 0x010420u);
    EXPECT_EQ(m->copper.cop2lc, 0x07ABCEu);
    custom_write(*m, 0x08A, 0, 0); // COPJMP2
    EXPECT_EQ(m->copper.pc, 0x07ABCEu);
    custom_write(*m, 0x088, 0, 0); // COPJMP1
    EXPECT_EQ(m->copper.pc, 0x010420u);
    custom_write(*m, 0x02E, 0x0002, 0); // COPCON: the danger bit
    EXPECT_EQ(m->copper.cdang, 1);
    custom_write(*m, 0x02E, 0x0001, 0);
    EXPECT_EQ(m->copper.cdang, 0);
}

struct IplCase {
    uint16_t intena;
    uint16_t intreq;
    int level;
};

TEST(CustomIpl, PriorityTable)
{
    const IplCase cases[] = {
        {0x4000, 0x0000, 0},
        {0x7FFF, 0x0000, 0},
        {0x3FFF, 0x3FFF, 0}, // INTEN clear
        {0x4020, 0x0010, 0}, // pending but not enabled
        {0x4001, 0x0001, 1}, // TBE
        {0x4002, 0x0002, 1}, // DSKBLK
        {0x4004, 0x0004, 1}, // SOFTINT
        {0x4008, 0x0008, 2}, // PORTS
        {0x4010, 0x0010, 3}, // COPER
        {0x4020, 0x0020, 3}, // VERTB
        {0x4040, 0x0040, 3}, // BLIT
        {0x4080, 0x0080, 4}, // AUD0
        {0x4400, 0x0400, 4}, // AUD3
        {0x4800, 0x0800, 5}, // RBF
        {0x5000, 0x1000, 5}, // DSKSYNC
        {0x6000, 0x2000, 6}, // EXTER
        {0x6008, 0x2008, 6}, // EXTER above PORTS
        {0x400C, 0x000C, 2}, // PORTS above SOFTINT
        {0x7FFF, 0x0788, 4}, // audio above PORTS
        {0x4028, 0x2028, 3}, // EXTER pending but disabled
    };
    for (const IplCase& c : cases) {
        auto m = make_machine();
        m->paula.intena = c.intena;
        m->paula.intreq = c.intreq;
        EXPECT_EQ(custom_ipl(*m), c.level)
            << std::hex << "INTENA 0x" << c.intena << " INTREQ 0x" << c.intreq;
    }
}

TEST(CustomIpl, VertbThroughRegisterWrites)
{
    auto m = make_machine();
    custom_write(*m, 0x09A, 0xC020, 0);
    custom_write(*m, 0x09C, 0x8020, 0);
    EXPECT_EQ(custom_ipl(*m), 3);
    custom_write(*m, 0x09A, 0x4000, 0);
    EXPECT_EQ(custom_ipl(*m), 0);
}

TEST(CustomIntreq, SetIntreqNeverSetsBit15)
{
    auto m = make_machine();
    custom_set_intreq(*m, 0xA008);
    EXPECT_EQ(m->paula.intreq, 0x2008);
}

TEST(CustomIntreq, ClearingPortsComesBackWhileTheCiaStillRequestsIt)
{
    auto m = make_machine();
    m->cia_a.icr = 0x08;
    m->cia_a.icr_mask = 0x08;
    m->paula.intreq = 0x0008;
    custom_write(*m, 0x09C, 0x7FFF, 0);
    EXPECT_EQ(m->paula.intreq, 0x0008);
    EXPECT_EQ(cia_read(*m, m->cia_a, 13), 0x88);
    custom_write(*m, 0x09C, 0x0008, 0);
    EXPECT_EQ(m->paula.intreq, 0x0000);

    // CIA-B's request stands for EXTER the same way; a pending bit that is
    // masked off requests nothing.
    m->cia_b.icr = 0x10;
    m->cia_b.icr_mask = 0x10;
    m->cia_a.icr = 0x01;
    custom_write(*m, 0x09C, 0x7FFF, 0);
    EXPECT_EQ(m->paula.intreq, 0x2000);
}

} // namespace
