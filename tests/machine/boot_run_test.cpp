// Bootblocks run by the 68000, and states saved and loaded while the machine
// runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "asm/boot_disk_rounds.h"
#include "asm/boot_fail.h"
#include "asm/boot_ok.h"
#include "core/machine/boot.h"
#include "core/machine/state.h"
#include "tests/support/adf_builder.h"
#include "tests/support/machine_fixture.h"

struct BootRun : ::testing::Test {
    std::vector<uint8_t> disk1 = std::vector<uint8_t>(ADF_SIZE, 0);

    MachinePtr booted(const unsigned char* boot, unsigned size)
    {
        std::memcpy(disk1.data(), boot, size);
        std::memcpy(&disk1[1020], "TST1", 4);
        return machine_booted(disk1);
    }
};

TEST_F(BootRun, BootblockReturningZeroGoesOnAtA0)
{
    auto m = booted(asm_boot_ok, asm_boot_ok_size);
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
    EXPECT_GT(peek32(*m, 0x3000), 1000u);
    EXPECT_GE(m->cpu.pc, 0x1558u + 12);
    EXPECT_LT(m->cpu.pc, 0x1558u + 40);
    EXPECT_EQ(m->paula.dmacon & 0x0100, 0x0100); // bitplanes on after the return
}

TEST_F(BootRun, BootblockReturningOneEndsTheRun)
{
    auto m = booted(asm_boot_fail, asm_boot_fail_size);
    // The first frame's vertical blank is served before the bootblock returns.
    int result = 0;
    for (int i = 0; i < 3 && result == 0; i++)
        result = amiga_run_frame(*m);
    EXPECT_NE(result, 0);
    EXPECT_STREQ(m->fatal_message, "bootblock returned d0 = 0x00000001");
}

// Every log line with the frame count at which it came.
struct FramedLine {
    uint32_t frame;
    std::string text;
};
static const Machine* framed_machine;
static std::vector<FramedLine> framed_lines;

static void log_framed(const char* line)
{
    framed_lines.push_back({framed_machine->frame_count, line});
}

// A disk that reads through trackdisk and starts disk DMAs in a loop: each
// kind of line shows at most LOG_KIND_LINES times in an emulated second, one
// line once the second is over says how many were left out (also for the
// second in which the loop stopped), and the load log and the counters
// still see every event. Below the limit no line is left out.
TEST_F(BootRun, PerEventLinesAreHeldToTheirLimitInEachSecond)
{
    constexpr uint32_t DONE = 0x7FF00; // where the bootblock counts its rounds
    constexpr uint32_t SECTORS = ADF_SIZE / 512;
    struct Case {
        const char* name;
        uint32_t rounds;
        uint32_t pause; // loops of 18 cycles after each round
        bool held;      // lines are left out
    } cases[] = {
        {"flood", 1500, 350, true},   // about 22 rounds a frame, 5 times the limit
        {"modest", 300, 2620, false}, // about 3 rounds a frame, 150 a second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memcpy(disk1.data(), asm_boot_disk_rounds, asm_boot_disk_rounds_size);
        std::memcpy(&disk1[1020], "TST1", 4);
        adf_put32(disk1, 0, 16, c.rounds);
        adf_put32(disk1, 0, 20, c.pause);
        adf_put32(disk1, 0, 24, 3); // reads and DMAs
        auto m = machine_booted(disk1);
        framed_machine = m.get();
        framed_lines.clear();
        m->log = log_framed;
        // Until the rounds are done, then to the end of that second.
        uint32_t end = 0;
        for (int frames = 0; frames < 400 && (!end || m->frame_count < end); frames++) {
            ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
            if (!end && peek32(*m, DONE) == c.rounds)
                end = (m->frame_count / LOG_SECOND_FRAMES + 1) * LOG_SECOND_FRAMES;
        }
        ASSERT_EQ(peek32(*m, DONE), c.rounds);

        // By kind (0 the loads, 1 the DMAs) and second: lines shown, and
        // lines said to be left out, which are said in the next second.
        const char* names[2] = {"load", "disk DMA"};
        std::map<uint32_t, uint32_t> shown[2], held[2];
        std::vector<std::pair<uint32_t, int>> loads; // second, load number
        for (const FramedLine& line : framed_lines) {
            uint32_t second = line.frame / LOG_SECOND_FRAMES;
            const char* text = line.text.c_str();
            int number = 0;
            unsigned count = 0;
            if (std::sscanf(text, "load %d: DF0", &number) == 1) {
                shown[0][second]++;
                loads.push_back({second, number});
            } else if (line.text.rfind("disk DMA: DF0", 0) == 0) {
                shown[1][second]++;
            } else if (std::sscanf(text, "log: %u", &count) == 1) {
                for (int k = 0; k < 2; k++) {
                    std::string said = "log: " + std::to_string(count) + " " + names[k] +
                                       (count == 1 ? " line" : " lines") +
                                       " not shown in the last second";
                    if (line.text != said)
                        continue;
                    EXPECT_GT(second, 0u);
                    held[k][second - 1] += count;
                }
            }
        }
        for (int k = 0; k < 2; k++) {
            SCOPED_TRACE(names[k]);
            uint32_t total = 0, busiest = 0;
            for (auto [second, count] : shown[k]) {
                EXPECT_LE(count, LOG_KIND_LINES) << "second " << second;
                if (held[k].count(second)) {
                    EXPECT_EQ(count, LOG_KIND_LINES) << "second " << second;
                }
                total += count;
                busiest = std::max(busiest, count);
            }
            for (auto [second, count] : held[k])
                total += count;
            EXPECT_EQ(total, c.rounds);
            EXPECT_EQ(held[k].size() >= 2, c.held); // the limit starts again each second
            EXPECT_GT(busiest, 100u);               // a rate near the limit
        }
        // The loads left out in a second are those between its last number
        // shown and the next second's first.
        for (size_t i = 0; i < loads.size(); i++) {
            int next = i + 1 < loads.size() ? loads[i + 1].second : (int)m->load_reads + 1;
            if (i + 1 == loads.size() || loads[i + 1].first != loads[i].first) {
                EXPECT_EQ(next - loads[i].second - 1, (int)held[0][loads[i].first])
                    << "second " << loads[i].first;
            } else {
                EXPECT_EQ(next, loads[i].second + 1);
            }
        }
        EXPECT_EQ(m->load_reads, 1 + c.rounds);
        EXPECT_EQ(m->load_count, 1 + std::min(c.rounds, SECTORS));
        EXPECT_EQ(m->disk_activity, 1 + 2 * c.rounds);
        // Nothing is left to say at the end of the run.
        size_t said = framed_lines.size();
        amiga_log_flush(*m);
        EXPECT_EQ(framed_lines.size(), said);
    }
}

// A reset or a state load within the second of a flood says what the flood
// left out and starts the limit again, though the frame count comes back to
// the same second: the new boot's loads, or the loaded state's, show at once.
TEST_F(BootRun, AResetOrAStateLoadStartsTheLimitOfASecondAgain)
{
    std::memcpy(disk1.data(), asm_boot_disk_rounds, asm_boot_disk_rounds_size);
    std::memcpy(&disk1[1020], "TST1", 4);
    adf_put32(disk1, 0, 16, 0xFFFFFFFF); // rounds without end
    adf_put32(disk1, 0, 20, 0);
    adf_put32(disk1, 0, 24, 1); // reads only
    auto loads_shown = [] {
        return std::count_if(log_recorder_lines().begin(), log_recorder_lines().end(),
                             [](const std::string& line) { return line.rfind("load ", 0) == 0; });
    };
    for (bool reset : {true, false}) {
        SCOPED_TRACE(reset ? "reset" : "state load");
        auto m = machine_booted(disk1);
        std::vector<uint8_t> state(state_size());
        ASSERT_EQ(state_save(*m, state.data(), (uint32_t)state.size()), state.size());
        for (int frame = 0; frame < 10; frame++)
            ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
        ASSERT_EQ(loads_shown(), (int)LOG_KIND_LINES);
        uint32_t held = m->load_reads - 1 - LOG_KIND_LINES; // less the bootblock's own
        if (reset) {
            ASSERT_EQ(amiga_reset(*m), 0) << m->fatal_message;
        } else {
            ASSERT_EQ(state_load(*m, state.data(), (uint32_t)state.size()), nullptr);
        }
        EXPECT_EQ(log_recorder_count("log: " + std::to_string(held) +
                                     " load lines not shown in the last second"),
                  1);
        for (int frame = 0; frame < 10; frame++)
            ASSERT_EQ(amiga_run_frame(*m), 0) << m->fatal_message;
        EXPECT_LT(m->frame_count, LOG_SECOND_FRAMES);
        EXPECT_EQ(loads_shown(), 2 * (int)LOG_KIND_LINES);
    }
}

// Everything a run produces that a state must carry.
static bool same_run(const Machine& a, const Machine& b)
{
    return std::memcmp(a.chip, b.chip, sizeof a.chip) == 0 &&
           std::memcmp(a.slow, b.slow, sizeof a.slow) == 0 &&
           std::memcmp(&a.cpu, &b.cpu, sizeof a.cpu) == 0 && a.cycles == b.cycles &&
           a.insns == b.insns && a.frame_count == b.frame_count &&
           std::memcmp(a.frame, b.frame, sizeof a.frame) == 0 &&
           std::memcmp(&a.paula, &b.paula, sizeof a.paula) == 0;
}

TEST_F(BootRun, LoadingAStateRunsOnExactlyAsWithoutIt)
{
    auto m = booted(asm_boot_ok, asm_boot_ok_size);
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(amiga_run_frame(*m), 0);
    std::vector<uint8_t> state(state_size());
    ASSERT_EQ(state_save(*m, state.data(), (uint32_t)state.size()), state.size());

    for (int i = 0; i < 5; i++)
        ASSERT_EQ(amiga_run_frame(*m), 0);
    auto straight = make_machine();
    std::memcpy(straight.get(), m.get(), sizeof(Machine));

    ASSERT_EQ(state_load(*m, state.data(), (uint32_t)state.size()), nullptr);
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(amiga_run_frame(*m), 0);
    EXPECT_TRUE(same_run(*m, *straight));
    EXPECT_GT(straight->frame_count, 9u);
}
