// Address decoding of the CPU's view and the chips' DMA view.
#include <gtest/gtest.h>

#include "core/machine/mem.h"
#include "tests/support/machine_fixture.h"

TEST(MemDecode, ChipRamIsSeenFourTimesAndMirrorsAreLoggedPer64K)
{
    auto m = make_machine();
    mem_write32(*m, 0x000100, 0x12345678);
    EXPECT_EQ(m->chip[0x100], 0x12);
    EXPECT_EQ(m->chip[0x103], 0x78);
    EXPECT_TRUE(log_recorder_lines().empty());
    EXPECT_EQ(mem_read32(*m, 0x080100), 0x12345678u);
    EXPECT_EQ(mem_read8(*m, 0x1801FF), 0);
    EXPECT_EQ(mem_read16(*m, 0x080102), 0x5678);
    EXPECT_EQ(log_recorder_count("chip RAM mirror access at 0x080100"), 1);
    EXPECT_EQ(log_recorder_count("chip RAM mirror access at 0x1801FF"), 1);
    EXPECT_EQ(log_recorder_lines().size(), 2u);
}

TEST(MemDecode, TopByteOfTheAddressIsIgnored)
{
    auto m = make_machine();
    mem_write16(*m, 0xFFC00010, 0xBEEF);
    EXPECT_EQ(m->slow[0x10], 0xBE);
    EXPECT_EQ(mem_read16(*m, 0x00C00010), 0xBEEF);
}

TEST(MemDecode, UnmappedAndReservedAddresses)
{
    struct Case {
        uint32_t address;
        const char* read_line;  // nullptr: silent
        const char* write_line;
    } cases[] = {
        {0x200000, "read from unmapped 0x200000", "write to unmapped 0x200000"},
        {0xC80000, "read from unmapped 0xC80000", "write to unmapped 0xC80000"},
        {0xF00010, nullptr, "write to unmapped 0xF00010"},
        {0xF1FFFE, nullptr, "write to unmapped 0xF1FFFE"},
        {0xE80000, "read from unmapped 0xE80000", "write to unmapped 0xE80000"},
    };
    for (const Case& c : cases) {
        auto m = make_machine();
        EXPECT_EQ(mem_read8(*m, c.address), 0) << std::hex << c.address;
        if (c.read_line)
            EXPECT_EQ(log_recorder_count(c.read_line), 1) << c.read_line;
        else
            EXPECT_TRUE(log_recorder_lines().empty()) << std::hex << c.address;
        log_recorder_clear();
        mem_write8(*m, c.address, 1);
        mem_write8(*m, c.address + 1, 1); // same 4 KB: logged once
        EXPECT_EQ(log_recorder_count(c.write_line), 1) << c.write_line;
        EXPECT_EQ(log_recorder_lines().size(), 1u);
    }
}

TEST(MemDecode, OddWordAccessesReachMemoryAndLogOnce)
{
    auto m = make_machine();
    m->chip[0x101] = 0xAB;
    m->chip[0x102] = 0xCD;
    EXPECT_EQ(mem_read16(*m, 0x000101), 0xABCD);
    EXPECT_EQ(mem_read16(*m, 0x000201), 0x0000);
    EXPECT_EQ(log_recorder_count("word access at odd address 0x000101"), 1);
    EXPECT_EQ(log_recorder_lines().size(), 1u);
}

TEST(MemDecode, WordsCrossingA64KBoundaryDecodeEachByte)
{
    auto m = make_machine();
    m->chip[0x7FFFF] = 0x11;
    m->chip[0] = 0x22;
    EXPECT_EQ(mem_read16(*m, 0x07FFFF), 0x1122); // low byte from the mirror at 0x080000
    m->chip[0x7FFFF] = 0x33;
    EXPECT_EQ(mem_read16(*m, 0x1FFFFF), 0x3300); // low byte from unmapped 0x200000
    m->slow[SLOW_SIZE - 1] = 0x44;
    EXPECT_EQ(mem_read16(*m, 0xC7FFFF), 0x4400);
    mem_write16(*m, 0xC7FFFF, 0x5566);
    EXPECT_EQ(m->slow[SLOW_SIZE - 1], 0x55);
    EXPECT_EQ(log_recorder_count("write to unmapped 0xC80000"), 1);
}

TEST(MemDecode, CiaChipSelects)
{
    auto m = make_machine();
    m->cia_a.ddra = 0xFF;
    m->cia_a.pra = 0x5A;
    m->cia_b.ddra = 0xFF;
    m->cia_b.pra = 0xA5;
    EXPECT_EQ(mem_read8(*m, 0xBFE001), 0x5A);  // odd, A12 low: CIA-A
    EXPECT_EQ(mem_read8(*m, 0xBFD000), 0xA5);  // even, A13 low: CIA-B
    EXPECT_EQ(mem_read8(*m, 0xBFE000), 0xFF);  // even, A13 high: none
    EXPECT_EQ(mem_read8(*m, 0xBFC000), 0xA5);  // even, A13 low: CIA-B
    EXPECT_EQ(mem_read8(*m, 0xBFF001), 0xFF);  // odd, A12 high: none
    EXPECT_EQ(mem_read16(*m, 0xBFE000), 0xFF5A);
    mem_write8(*m, 0xBFE001, 0x03);
    EXPECT_EQ(m->cia_a.pra, 0x03);
    mem_write8(*m, 0xBFF001, 0x77); // no chip selected: nothing
    EXPECT_EQ(m->cia_a.pra, 0x03);
    EXPECT_TRUE(log_recorder_lines().empty());
}

TEST(MemDecode, CustomRegistersByWordAndByte)
{
    auto m = make_machine();
    m->cycles = 454 * 300 + 21; // line 300, colour clock 10
    m->done = m->cycles;
    EXPECT_EQ(mem_read16(*m, 0xDFF006), (300 & 0xFF) << 8 | 10);
    EXPECT_EQ(mem_read8(*m, 0xDFF007), 10);
    EXPECT_EQ(mem_read8(*m, 0xDFF006), 300 & 0xFF);

    m->paula.intena = 0x1234;
    mem_write8(*m, 0xDFF09B, 0x12); // both halves: INTENA = 0x1212, a clear
    EXPECT_EQ(m->paula.intena, 0x1234 & ~0x1212);
    mem_write16(*m, 0xDFF09A, 0xC020);
    EXPECT_EQ(mem_read16(*m, 0xDFF01C), (0x1234 & ~0x1212) | 0x4020);
    mem_write32(*m, 0xDFF09A, 0x7FFF8008); // INTENA clear all, then INTREQ set PORTS
    EXPECT_EQ(m->paula.intena, 0);
    EXPECT_EQ(m->paula.intreq, 0x0008);
}

TEST(MemRam, HostPointersOnlyForRam)
{
    auto m = make_machine();
    EXPECT_EQ(mem_ram(*m, 0x000010), &m->chip[0x10]);
    EXPECT_EQ(mem_ram(*m, 0x180010), &m->chip[0x10]);
    EXPECT_EQ(mem_ram(*m, 0xC7FFFF), &m->slow[SLOW_SIZE - 1]);
    EXPECT_EQ(mem_ram(*m, 0xC80000), nullptr);
    EXPECT_EQ(mem_ram(*m, 0xDFF000), nullptr);
    EXPECT_EQ(log_recorder_count("chip RAM mirror access at 0x180010"), 1);
}

TEST(MemDma, ChipWordsIgnoreBitZeroAndTheMirror)
{
    auto m = make_machine();
    m->chip[0] = 0x12;
    m->chip[1] = 0x34;
    EXPECT_EQ(mem_chip16(*m, 0x080001), 0x1234);
    mem_chip_write16(*m, 0x1FFFFF, 0xABCD);
    EXPECT_EQ(m->chip[0x7FFFE], 0xAB);
    EXPECT_EQ(m->chip[0x7FFFF], 0xCD);
    EXPECT_TRUE(log_recorder_lines().empty());
}

TEST(MemDma, LoadStopsAtTheFirstByteOutsideRam)
{
    auto m = make_machine();
    uint8_t data[32];
    for (int i = 0; i < 32; i++)
        data[i] = (uint8_t)(i + 1);
    mem_dma_load(*m, 0x1FFFF0, data, 32);
    EXPECT_STREQ(m->fatal_message, "disk transfer to non-RAM address 0x200000");
    EXPECT_EQ(m->chip[0x7FFF0], 1);
    EXPECT_EQ(m->chip[0x7FFFF], 16);

    auto n = make_machine();
    mem_dma_load(*n, 0xDFF000, data, 0);
    EXPECT_EQ(n->fatal, 0u);
    mem_dma_load(*n, 0xC00000, data, 32);
    EXPECT_EQ(n->slow[31], 32);
}
