// A key from the host reaching a 68000 level-2 interrupt handler through
// CIA-A's serial register, one byte a frame.
#include <gtest/gtest.h>

#include <vector>

#include "asm/cia_keyboard.h"
#include "core/machine/interp.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint32_t LOG = 0x2000;

// The ICR and SDR byte pairs the handler has logged.
std::vector<int> logged(const Machine& m)
{
    std::vector<int> bytes;
    uint16_t count = peek16(m, LOG);
    for (uint16_t i = 0; i < count && i < 64; i++)
        bytes.push_back(m.chip[LOG + 2 + i]);
    return bytes;
}

TEST(CiaKeyboard, Level2HandlerReadsEachKeyByteInTheFrameItArrives)
{
    auto m = make_machine();
    poke_bytes(*m, 0x1000, asm_cia_keyboard, asm_cia_keyboard_size);
    m->cpu.pc = 0x1000;
    m->cpu.sr = 0x2000; // supervisor, so that the program may STOP
    m->cpu.a[7] = 0x8000;
    interp_init(*m);

    ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
    ASSERT_EQ(m->cpu.stopped, 1) << "the program has set up and sleeps";
    EXPECT_EQ(logged(*m), std::vector<int>{});

    amiga_key(*m, 0x20, 0);
    amiga_key(*m, 0x20, 1);
    const std::vector<int> after_frame[3] = {
        {0x88, 0xBF},
        {0x88, 0xBF, 0x88, 0xBE},
        {0x88, 0xBF, 0x88, 0xBE}, // the ring is empty: no interrupt
    };
    for (const std::vector<int>& expected : after_frame) {
        ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
        EXPECT_EQ(logged(*m), expected) << "frame " << m->frame_count;
        EXPECT_EQ(m->paula.intreq & 0x0008, 0) << "PORTS stays cleared after the ICR read";
    }
    EXPECT_EQ(m->key_head, m->key_tail);
}

} // namespace
