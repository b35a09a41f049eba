// The machine record's entry points: CRC-32, the fatal latch, logging, disk
// slots and the host's input.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/machine_fixture.h"

TEST(AmigaInit, ClearsTheRecordWithSpritesOnAndDrivesEmpty)
{
    auto m = make_machine();
    EXPECT_EQ(m->sprites, 1u);
    // 0 is a valid role, so an empty drive needs -1 and zeroing the record is not enough.
    for (int8_t role : m->drive_role)
        EXPECT_EQ(role, -1);
    EXPECT_EQ(m->fatal, 0u);
    EXPECT_EQ(m->cycles, 0u);
}

TEST(AmigaCrc32, StandardCheckValueAndEmptyInput)
{
    const char* digits = "123456789";
    // The published check value of the common CRC-32 for these nine digits.
    EXPECT_EQ(amiga_crc32((const uint8_t*)digits, 9), 0xCBF43926u);
    // With no bytes the inversions at start and end cancel out, which leaves 0.
    EXPECT_EQ(amiga_crc32((const uint8_t*)digits, 0), 0u);
}

TEST(AmigaFatal, FirstMessageWinsAndIsCutToTheBuffer)
{
    auto m = make_machine();
    amiga_fatal(*m, "first %d", 1);
    amiga_fatal(*m, "second");
    EXPECT_EQ(m->fatal, 1u);
    EXPECT_STREQ(m->fatal_message, "first 1");

    auto n = make_machine();
    std::string longer(600, 'x');
    amiga_fatal(*n, "%s", longer.c_str());
    // 600 characters are cut to 511, followed by the terminating zero.
    EXPECT_EQ(std::strlen(n->fatal_message), 511u);
}

TEST(AmigaLog, LogfIsSilentWithoutACallback)
{
    auto m = make_machine();
    amiga_logf(*m, "line %d", 7);
    ASSERT_EQ(log_recorder_lines().size(), 1u);
    EXPECT_EQ(log_recorder_lines()[0], "line 7");
    m->log = nullptr;
    amiga_logf(*m, "unheard");
    amiga_log_once(*m, 0x10000001, "unheard");
    EXPECT_EQ(log_recorder_lines().size(), 1u);
}

TEST(AmigaLog, OnceKeysFillUpAndThenOneLineSaysNewKeysAreNoLongerShown)
{
    auto m = make_machine();
    for (uint32_t key = 0; key < 128; key++) {
        amiga_log_once(*m, 0x20000000 | key, "key %u", key);
        // The repeated key must add nothing: 256 calls give 128 lines.
        amiga_log_once(*m, 0x20000000 | key, "key %u", key);
    }
    EXPECT_EQ(log_recorder_lines().size(), 128u);
    for (uint32_t key = 0; key < 1000; key++)
        amiga_log_once(*m, 0x30000000 | key, "late");
    // A key seen before the table filled is still recognised, so it neither prints again nor
    // counts as new.
    amiga_log_once(*m, 0x20000005, "key 5");
    EXPECT_EQ(log_recorder_count("late"), 0);
    EXPECT_EQ(log_recorder_count("key 5"), 1);
    ASSERT_EQ(log_recorder_lines().size(), 129u);
    EXPECT_EQ(log_recorder_lines()[128],
              "log: 128 kinds of message shown; further new kinds are no longer shown");
}

// The limit of a second holds for each kind on its own, starts again when
// a state load or a reset moves the frame count back, and what is left out
// when the run ends is said by the host's flush.
TEST(AmigaLog, LimitedKindsCountApartAndStartAgainWhenTheFrameCountGoesBack)
{
    auto m = make_machine();
    const std::string held_100 = "log: 100 load lines not shown in the last second";
    m->frame_count = 120;
    // LOG_KIND_LINES of these are shown and the other 100 are held back, the number in held_100.
    for (uint32_t i = 0; i < LOG_KIND_LINES + 100; i++)
        amiga_log_limited(*m, LOG_KIND_LOAD, "load");
    amiga_log_limited(*m, LOG_KIND_DISK_DMA, "dma");
    EXPECT_EQ(log_recorder_count("load"), (int)LOG_KIND_LINES);
    EXPECT_EQ(log_recorder_count("dma"), 1);

    m->frame_count = 10; // a state of an earlier second loaded
    amiga_log_limited(*m, LOG_KIND_LOAD, "load");
    // The earlier period's held lines are reported first, then the new line is shown.
    EXPECT_EQ(log_recorder_count(held_100), 1);
    EXPECT_EQ(log_recorder_lines().back(), "load");
    // One line of this period is already out, so LOG_KIND_LINES - 1 of these are shown and 51 held
    // back, as the flush reports below.
    for (uint32_t i = 0; i < LOG_KIND_LINES + 50; i++)
        amiga_log_limited(*m, LOG_KIND_LOAD, "load");
    EXPECT_EQ(log_recorder_count("load"), 2 * (int)LOG_KIND_LINES);

    amiga_log_flush(*m); // the end of the run
    EXPECT_EQ(log_recorder_lines().back(), "log: 51 load lines not shown in the last second");
    // The flush reports the held lines but does not reopen the limit: this line is held too and
    // gives the count of 1 below.
    amiga_log_limited(*m, LOG_KIND_LOAD, "load");
    m->frame_count = 50;
    amiga_log_second(*m);
    EXPECT_EQ(log_recorder_lines().back(), "log: 1 load line not shown in the last second");
    size_t said = log_recorder_lines().size();
    // With nothing held back, neither call may add a line.
    amiga_log_second(*m);
    amiga_log_flush(*m);
    EXPECT_EQ(log_recorder_lines().size(), said);
}

TEST(AmigaAttach, FillsTheSlotAndRefusesRolesAboveSeven)
{
    auto m = make_machine();
    static uint8_t image[16];
    // Set beforehand to show that attaching clears it.
    m->images[2].dirty = 1;
    amiga_attach(*m, 2, image, 1);
    EXPECT_EQ(m->images[2].data, image);
    EXPECT_EQ(m->images[2].writable, image);
    EXPECT_EQ(m->images[2].dirty, 0);
    amiga_attach(*m, 1, image, 0);
    EXPECT_EQ(m->images[1].writable, nullptr);

    // Roles run from 0 to 7, so 8 raises the fatal message and fills no slot.
    amiga_attach(*m, 8, image, 0);
    EXPECT_STREQ(m->fatal_message, "role 8: the runtime holds 8 roles");
    for (int role = 3; role < MAX_ROLES; role++)
        EXPECT_EQ(m->images[role].data, nullptr);
}

TEST(AmigaKey, RingHoldsSixtyThreeBytes)
{
    auto m = make_machine();
    // The last argument sets bit 7 of the stored byte: key 1 with the flag becomes 0x81.
    for (int i = 0; i < 63; i++)
        amiga_key(*m, (uint32_t)i, i & 1);
    EXPECT_EQ(m->keys[0], 0x00);
    EXPECT_EQ(m->keys[1], 0x81);
    EXPECT_EQ(m->key_tail, 63);
    // 64 slots hold 63 bytes, because a tail that caught up with the head would look like an empty
    // ring. This byte is dropped and the tail stays.
    amiga_key(*m, 0x45, 0);
    EXPECT_EQ(m->key_tail, 63);
    m->key_head = 1; // one byte delivered
    amiga_key(*m, 0x45, 0);
    // The freed place lets the byte into the last slot, and the tail wraps from 63 to 0.
    EXPECT_EQ(m->keys[63], 0x45);
    EXPECT_EQ(m->key_tail, 0);
}

TEST(AmigaKey, IndicesFromAStateFileStayInsideTheRing)
{
    auto m = make_machine();
    m->key_tail = 1000;
    m->key_head = -7;
    amiga_key(*m, 0x7F, 1);
    // 1000 % 64 is 40, so the byte goes to slot 40 and the tail becomes 41; 0x7F with the flag is
    // 0xFF.
    EXPECT_EQ(m->keys[1000 % 64], 0xFF);
    EXPECT_EQ(m->key_tail, 1000 % 64 + 1);
}

TEST(AmigaMouse, CountersWrapAtEightBits)
{
    auto m = make_machine();
    amiga_mouse(*m, 300, -1, 5, 0);
    // 300 - 256 = 44, and -1 wraps to 255. The button value 5 is stored as 1.
    EXPECT_EQ(m->paula.ports.mouse_x, 44);
    EXPECT_EQ(m->paula.ports.mouse_y, 255);
    EXPECT_EQ(m->paula.ports.left, 1);
    EXPECT_EQ(m->paula.ports.right, 0);
}

TEST(AmigaJoystick, OpposedDirectionsCancel)
{
    struct Case {
        uint32_t port, bits, stored;
    } cases[] = {
        {0, JOY_UP | JOY_DOWN | JOY_FIRE, JOY_FIRE},
        {1, JOY_LEFT | JOY_RIGHT, 0},
        {3, JOY_UP | JOY_RIGHT | JOY_FIRE2, JOY_UP | JOY_RIGHT | JOY_FIRE2},
    };
    for (const Case& c : cases) {
        auto m = make_machine();
        amiga_joystick(*m, c.port, c.bits);
        // Only the lowest bit of the port selects the slot, so port 3 lands in joy[1]. Up with
        // right is a diagonal, not an opposed pair, and stays.
        EXPECT_EQ(m->paula.ports.joy[c.port & 1], c.stored) << c.bits;
    }
}
