// Copper writes that change what another chip's DMA reads (DMACON, BLTSIZE)
// in a slot after that chip's read on the same line. The scheduler runs the
// copper over a whole step before the other chips, so the result must not
// depend on where the CPU's instructions cut the line into steps.
#include <gtest/gtest.h>

#include <vector>

#include "asm/run_divs_loop.h"
#include "asm/run_nop_loop.h"
#include "core/machine/custom.h"
#include "core/machine/interp.h"
#include "core/machine/sched.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint32_t PLANE = 0x10000; // one plane, 40 bytes a line, no modulo
constexpr uint32_t LIST = 0x20000;
constexpr int FIRST_LINE = 0x2C;    // the display window's first line
constexpr int LINES = 192;          // and its height
constexpr uint16_t PLANE_ROW = 1 << 6 | 20; // BLTSIZE: one row of a line's 20 words

void write_words(Machine& m, uint32_t address, const std::vector<uint16_t>& words)
{
    for (uint16_t word : words) {
        poke16(m, address, word);
        address += 2;
    }
}

// What the copper does at slot 0x40 of every line, after the fetch at 0x38.
enum class After { clear_bplen, blit_zeroes_line };

struct FetchCase {
    const char* name;
    const unsigned char* code; // the CPU's loop at 0x1000
    size_t size;
    After after;
};

// A one-plane screen of all ones whose lines the copper first shows, by
// turning bitplane DMA on at the line's position 0, and then takes away
// after the fetch; the CPU runs its loop with the interrupts masked.
MachinePtr fetch_machine(const FetchCase& c)
{
    MachinePtr m = make_machine();
    interp_init(*m);
    poke_bytes(*m, 0x1000, c.code, c.size);
    m->cpu.pc = 0x1000;
    m->cpu.sr = 0x2700;
    m->cpu.a[7] = 0x8000;
    for (uint32_t a = 0; a < 40 * LINES; a += 2)
        poke16(*m, PLANE + a, 0xFFFF);
    std::vector<uint16_t> list;
    for (int line = FIRST_LINE; line < FIRST_LINE + LINES; line++) {
        auto wait = [&](int hpos) {
            list.push_back((uint16_t)(line << 8 | hpos | 1));
            list.push_back(0xFFFE);
        };
        wait(0x00);
        list.insert(list.end(), {0x0096, 0x8100}); // DMACON: BPLEN on
        wait(0x40);
        if (c.after == After::clear_bplen)
            list.insert(list.end(), {0x0096, 0x0100});
        else
            list.insert(list.end(), {0x0058, PLANE_ROW}); // the next line of zeros
    }
    list.insert(list.end(), {0xFFFF, 0xFFFE});
    write_words(*m, LIST, list);
    auto reg = [&](uint32_t offset, uint16_t value) { custom_write(*m, offset, value, 0); };
    reg(0x08E, 0x2C81); // DIWSTRT
    reg(0x090, 0xECC1); // DIWSTOP: 192 lines
    reg(0x092, 0x0038); // DDFSTRT
    reg(0x094, 0x00D0); // DDFSTOP
    reg(0x100, 0x1000); // BPLCON0: one lowres plane
    reg(0x0E0, PLANE >> 16);
    reg(0x0E2, PLANE & 0xFFFF);
    reg(0x180, 0x0000);
    reg(0x182, 0x0FFF);
    reg(0x040, 0x0100); // BLTCON0: D only, minterm 0
    reg(0x042, 0x0000);
    reg(0x054, PLANE >> 16); // BLTDPT
    reg(0x056, PLANE & 0xFFFF);
    reg(0x066, 0x0000); // BLTDMOD
    reg(0x02E, 0x0002); // COPCON: the copper may start blits
    reg(0x080, LIST >> 16);
    reg(0x082, LIST & 0xFFFF);
    reg(0x096, (uint16_t)(0x8000 | DMAF_DMAEN | DMAF_COPEN | DMAF_BLTEN)); // DMACON: set
    return m;
}

// The lines of the window whose middle shows the plane.
int lines_showing_the_plane(const Machine& m)
{
    int count = 0;
    for (int line = FIRST_LINE; line < FIRST_LINE + LINES; line++)
        count += m.frame[2 * (line - DENISE_FIRST_LINE)][2 * (280 - DENISE_FIRST_POS)] ==
                 0xFFFFFFu;
    return count;
}

TEST(SchedCopperDma, WritesAfterTheFetchLeaveTheLineAsFetchedWhateverTheCpuRuns)
{
    const FetchCase cases[] = {
        {"NOP loop, BPLEN cleared", asm_run_nop_loop, asm_run_nop_loop_size, After::clear_bplen},
        {"DIVS loop, BPLEN cleared", asm_run_divs_loop, asm_run_divs_loop_size,
         After::clear_bplen},
        {"NOP loop, line blitted to zero", asm_run_nop_loop, asm_run_nop_loop_size,
         After::blit_zeroes_line},
        {"DIVS loop, line blitted to zero", asm_run_divs_loop, asm_run_divs_loop_size,
         After::blit_zeroes_line},
    };
    for (const FetchCase& c : cases) {
        MachinePtr m = fetch_machine(c);
        // The first call runs into frame 1, the second through it.
        amiga_run_frame(*m);
        amiga_run_frame(*m);
        ASSERT_EQ(m->frame_count, 2u) << c.name;
        EXPECT_EQ(lines_showing_the_plane(*m), LINES) << c.name;
        // The copper's later writes were made all the same.
        if (c.after == After::clear_bplen)
            EXPECT_EQ(m->paula.dmacon & DMAF_BPLEN, 0) << c.name;
        else
            EXPECT_EQ(peek16(*m, PLANE + 40 * LINES - 2), 0) << c.name;
    }
}

// An audio fetch at colour clock 0x30 of line 1 and a copper blit over the
// fetched word at 0x44: the channel must hold the word as it was, whether
// the chips reach 0x60 in one step or two cycles at a time.
TEST(SchedCopperDma, ABlitAfterAnAudioFetchLeavesTheFetchedWordInEverySlicing)
{
    constexpr uint32_t SAMPLE = 0x10000;
    constexpr uint64_t TARGET = 454 + 2 * 0x60;
    for (bool one_step : {true, false}) {
        MachinePtr m = make_machine();
        poke16(*m, SAMPLE, 0x1234);
        write_words(*m, LIST, {0x0141, 0xFFFE, 0x0058, 1 << 6 | 1, 0xFFFF, 0xFFFE});
        m->copper.cop1lc = LIST;
        m->copper.cdang = 1;
        m->blit.bltcon0 = 0x0100;
        m->blit.dpt = SAMPLE;
        m->paula.dmacon = DMAF_DMAEN | DMAF_COPEN | DMAF_BLTEN | DMAF_AUD0EN;
        PaulaChannel& ch = m->paula.channels[0];
        ch.loc = ch.dma_ptr = SAMPLE;
        ch.len = 16;
        ch.words_left = 16;
        ch.per = 400;
        ch.vol = 64;
        ch.active = 1;
        ch.byte_phase = 1; // the low byte plays next, then the fetch
        ch.countdown = 227 + 0x30 + 1;
        if (one_step) {
            sched_catch_up(*m, TARGET);
        } else {
            for (uint64_t t = 2; t <= TARGET; t += 2)
                sched_catch_up(*m, t);
        }
        paula_audio_flush(*m);
        const char* slicing = one_step ? "one step" : "2-cycle steps";
        EXPECT_EQ(peek16(*m, SAMPLE), 0) << slicing << ": the blit ran";
        EXPECT_EQ(ch.dma_ptr, SAMPLE + 2) << slicing << ": the word was fetched";
        EXPECT_EQ(ch.data_word, 0x1234) << slicing;
    }
}

} // namespace
