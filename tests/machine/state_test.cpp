// Save states: the round trip, and files that must be refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/machine/state.h"
#include "tests/support/machine_fixture.h"

// Checks that a machine saved to a byte buffer can be loaded back, and that unsuitable buffers are
// turned away. Before each test the fixture attaches two disk images, plants recognisable values
// and saves, so the buffer holds the machine as it stood at the end of SetUp and later changes do
// not reach it. The tests then alter the machine, the buffer or a disk image and call state_load,
// which returns null on success and a message on refusal. Sections are located through the
// state_fields table, whose order one test pins.
struct States : ::testing::Test {
    MachinePtr m = make_machine();
    std::vector<uint8_t> disk1 = std::vector<uint8_t>(ADF_SIZE, 0x11);
    std::vector<uint8_t> save = std::vector<uint8_t>(ADF_SIZE, 0x22);
    std::vector<uint8_t> buffer = std::vector<uint8_t>(state_size());

    void SetUp() override
    {
        amiga_attach(*m, 0, disk1.data(), 0);
        amiga_attach(*m, 2, save.data(), 1);
        // The roles are the indices the images were attached under: 0 for disk1 and 2 for save.
        m->drive_role[0] = 0;
        m->drive_role[1] = 2;
        m->chip[0x1234] = 0x56;
        m->slow[0x100] = 0x78;
        m->cycles = 123456789;
        // Loading compares this clock with cycles, so the two must stay close: here 123456793
        // against 123456789. The clock cases below break that distance from either side.
        m->done = m->cycles + 4; // the chips as far as an instruction's base cycles
        m->cpu.d[3] = 0xDEADBEEF;
        m->key_tail = 5;
        // The frame is the last section of the table and chip RAM the first, so planted values at
        // both ends show that a load gets through the whole file.
        m->frame[100][200] = 0x00FF8040;
        // The save comes last so that it takes in everything set above. A return value equal to
        // the buffer size means the whole state was written; a failure here ends the test before
        // it works on a useless buffer.
        ASSERT_EQ(state_save(*m, buffer.data(), (uint32_t)buffer.size()), buffer.size());
    }

    // Offset of a section's bytes in the saved buffer.
    size_t section_at(const char* name)
    {
        // Sections follow the file header in table order, each a section header and then its
        // bytes. Adding up the lengths of the earlier ones gives the start of the one sought, so
        // the result holds when a section changes size.
        size_t at = STATE_HEADER_SIZE;
        for (const StateField& f : state_fields) {
            if (std::strcmp(f.name, name) == 0)
                return at + STATE_SECTION_HEADER_SIZE;
            at += STATE_SECTION_HEADER_SIZE + f.length;
        }
        // An unknown name marks the test as failed but does not stop it; the 0 returned then
        // points into the file header.
        ADD_FAILURE() << name;
        return 0;
    }
};

TEST_F(States, TableNamesTheSectionsInOrder)
{
    const char* names[STATE_SECTIONS] = {
        "chip",   "slow",  "cpu",   "cycles", "insns",  "done",       "frame_count", "copper",
        "denise", "blit",  "paula", "cia_a",  "cia_b",  "floppy",     "hle",         "drive_role",
        "loads",  "load_count", "load_reads", "keys", "key_head", "key_tail", "frame"};
    // Both messages are built from the section's name, so a renamed section needs its two texts
    // changed along with it.
    for (int i = 0; i < STATE_SECTIONS; i++) {
        EXPECT_STREQ(state_fields[i].name, names[i]);
        EXPECT_EQ(std::string(state_fields[i].message),
                  std::string("the ") + names[i] + " section does not match this build");
        EXPECT_EQ(std::string(state_fields[i].unusable),
                  std::string("the ") + names[i] + " section holds values this build cannot use");
    }
    EXPECT_EQ(state_fields[0].length, CHIP_SIZE);
    // Index 22 is the last of the 23 names, the frame, with one 32-bit value per pixel.
    EXPECT_EQ(state_fields[22].length, sizeof(uint32_t) * FRAME_WIDTH * FRAME_HEIGHT);
}

TEST_F(States, RoundTripRestoresSectionsAndKeepsTheRest)
{
    // These three are set after SetUp has saved, so the buffer does not contain them. They are
    // changed once more before the load, and the checks at the end expect the newest values: the
    // call count must stay 9, neither 7 nor what the counter was when saved.
    m->hle.calls[0][1] = 7;
    m->hack_values[0] = 1;
    m->disk_activity = 99;
    auto saved = make_machine();
    std::memcpy(saved.get(), m.get(), sizeof(Machine));

    m->chip[0x1234] = 0;
    m->cycles = 5;
    m->cpu.d[3] = 0;
    m->frame[100][200] = 0;
    m->hle.calls[0][1] = 9;     // counters keep running across a load
    m->hack_values[0] = 0;      // unsaved fields are not touched
    m->disk_activity = 100;
    save[0] = 0x33;             // the save disk is not part of the check
    ASSERT_EQ(state_load(*m, buffer.data(), (uint32_t)buffer.size()), nullptr);
    EXPECT_EQ(m->chip[0x1234], 0x56);
    EXPECT_EQ(m->cycles, 123456789u);
    EXPECT_EQ(m->cpu.d[3], 0xDEADBEEFu);
    EXPECT_EQ(m->frame[100][200], 0x00FF8040u);
    EXPECT_EQ(m->hle.calls[0][1], 9u);
    EXPECT_EQ(m->hack_values[0], 0u);
    EXPECT_EQ(m->disk_activity, 100u);
}

TEST_F(States, SaveNeedsRoomForTheWholeState)
{
    // One byte too few must give 0 rather than a partial state.
    EXPECT_EQ(state_save(*m, buffer.data(), (uint32_t)buffer.size() - 1), 0u);
}

TEST_F(States, MalformedFilesAreRefusedAndChangeNothing)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
        const char* message;
    };
    // Builds a spoiler that overwrites n bytes at an offset inside a section. The position is
    // worked out when the table is built, but the value is kept as a pointer and read when the
    // case runs, so it has to outlive this call. n must match the width of the field: 1 for roles
    // and flags, 4 for counts, 8 for clocks.
    auto poke_section = [this](const char* name, size_t offset, const void* value, size_t n) {
        size_t at = section_at(name) + offset;
        return [at, value, n](std::vector<uint8_t>& b) { std::memcpy(&b[at], value, n); };
    };
    static const int8_t bad_role = 3, low_role = -2;
    static const int32_t ring_end = 64, negative = -1;
    static const uint32_t too_many_loads = LOAD_LOG_SIZE + 1;
    static const int32_t one = 1, nine = 9, seventeen = 17;
    static const uint8_t two = 2;
    // The value 2 exists in two widths because the interlace flags are poked as one byte and the
    // fetch state as four.
    static const int32_t sixty_five = 65, line_313 = 313, two_32 = 2, far_left = -0x7FFFFFFF;
    // The shift multiplies the saved clock by 1048576, to about 1.29e14, which still fits in 64
    // bits. Zero puts a clock 123456789 cycles behind.
    static const uint64_t clock_far_ahead = 123456789ull << 20, clock_zero = 0;
    // Each case spoils one thing and names the exact message expected. The 43-byte file must be
    // called foreign rather than truncated, so that test precedes the length check. A section's
    // name starts its header and its length fills the last four bytes, hence the two offsets back
    // from the denise bytes. A bad distance between the clocks is reported under done even when
    // cycles was the one altered. An assign count of 1 is refused for lacking a known volume, not
    // for its size.
    std::vector<Case> cases = {
        {"43 bytes", [](auto& b) { b.resize(43); }, "not an Oskavelle state"},
        {"magic", [](auto& b) { b[7] = 'X'; }, "not an Oskavelle state"},
        {"version", [](auto& b) { b[8] = 2; }, "written in another state format"},
        {"disk check", [](auto& b) { b[12] ^= 1; }, "state was saved with different disk images"},
        {"one byte more", [](auto& b) { b.push_back(0); }, "truncated or oversized"},
        {"one byte less", [](auto& b) { b.pop_back(); }, "truncated or oversized"},
        {"cut in a header", [](auto& b) { b.resize(STATE_HEADER_SIZE + 10); }, "truncated or oversized"},
        {"section name",
         [this](auto& b) { b[section_at("denise") - STATE_SECTION_HEADER_SIZE] = 'D'; },
         "the denise section does not match this build"},
        {"section length",
         [this](auto& b) { b[section_at("denise") - 4] ^= 1; },
         "the denise section does not match this build"},
        {"role beyond the game", poke_section("drive_role", 1, &bad_role, 1),
         "the drive_role section holds values this build cannot use"},
        {"role below -1", poke_section("drive_role", 3, &low_role, 1),
         "the drive_role section holds values this build cannot use"},
        {"key head", poke_section("key_head", 0, &ring_end, 4),
         "the key_head section holds values this build cannot use"},
        {"key tail", poke_section("key_tail", 0, &negative, 4),
         "the key_tail section holds values this build cannot use"},
        {"load count", poke_section("load_count", 0, &too_many_loads, 4),
         "the load_count section holds values this build cannot use"},
        {"CPU clock far ahead of the chips", poke_section("cycles", 0, &clock_far_ahead, 8),
         "the done section holds values this build cannot use"},
        {"chips far behind the CPU", poke_section("done", 0, &clock_zero, 8),
         "the done section holds values this build cannot use"},
        {"chips far ahead of the CPU", poke_section("done", 0, &clock_far_ahead, 8),
         "the done section holds values this build cannot use"},
        {"copper position", poke_section("copper", offsetof(CopperState, hpos), &negative, 4),
         "the copper section holds values this build cannot use"},
        {"interlace field", poke_section("denise", offsetof(DeniseState, field), &two, 1),
         "the denise section holds values this build cannot use"},
        {"capture field", poke_section("denise", offsetof(DeniseState, capture_field), &two, 1),
         "the denise section holds values this build cannot use"},
        {"latched interlace", poke_section("denise", offsetof(DeniseState, lace), &two, 1),
         "the denise section holds values this build cannot use"},
        {"plane words fetched", poke_section("denise", offsetof(DeniseState, fetch_words),
                                             &sixty_five, 4),
         "the denise section holds values this build cannot use"},
        {"plane words negative", poke_section("denise", offsetof(DeniseState, fetch_words),
                                              &negative, 4),
         "the denise section holds values this build cannot use"},
        {"display line", poke_section("denise", offsetof(DeniseState, line), &line_313, 4),
         "the denise section holds values this build cannot use"},
        {"fetch state", poke_section("denise", offsetof(DeniseState, fetch_state), &two_32, 4),
         "the denise section holds values this build cannot use"},
        {"display start", poke_section("denise", offsetof(DeniseState, display_start),
                                       &far_left, 4),
         "the denise section holds values this build cannot use"},
        {"scroll adjust", poke_section("denise", offsetof(DeniseState, scroll_adjust),
                                       &nine, 4),
         "the denise section holds values this build cannot use"},
        {"continuation depth", poke_section("hle", offsetof(HleState, frame_depth), &nine, 4),
         "the hle section holds values this build cannot use"},
        {"software interrupts", poke_section("hle", offsetof(HleState, soft_count), &negative, 4),
         "the hle section holds values this build cannot use"},
        {"stub libraries", poke_section("hle", offsetof(HleState, stub_count), &nine, 4),
         "the hle section holds values this build cannot use"},
        {"input events", poke_section("hle", offsetof(HleState, input_queued), &seventeen, 4),
         "the hle section holds values this build cannot use"},
        {"assigns", poke_section("hle", offsetof(HleState, assign_count), &nine, 4),
         "the hle section holds values this build cannot use"},
        {"volumes", poke_section("hle", offsetof(HleState, volume_count), &nine, 4),
         "the hle section holds values this build cannot use"},
        {"assign on a volume never seen", poke_section("hle", offsetof(HleState, assign_count), &one, 4),
         "the hle section holds values this build cannot use"},
    };
    auto before = make_machine();
    // Without this difference a load that copied chip RAM before finding a bad later section could
    // go unnoticed, since it would write back what was already there.
    m->chip[0] = 0xAA; // differs from the saved state
    // Copying the raw bytes, padding included, is what lets memcmp compare whole machines below,
    // fields outside the save among them.
    std::memcpy(before.get(), m.get(), sizeof(Machine));
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the damage of one from reaching the next.
        std::vector<uint8_t> file = buffer;
        c.spoil(file);
        const char* error = state_load(*m, file.data(), (uint32_t)file.size());
        // An accepted file ends the test here, because it would have changed the machine that the
        // remaining cases are compared against.
        ASSERT_NE(error, nullptr) << c.what;
        EXPECT_STREQ(error, c.message) << c.what;
        EXPECT_EQ(std::memcmp(before.get(), m.get(), sizeof(Machine)), 0) << c.what;
    }
}

TEST_F(States, AnotherDiskOneIsRefused)
{
    // The machine was attached to this vector's own storage, so flipping the byte from 0x11 to
    // 0xEE changes the disk the load checks while the buffer stays intact. The round trip changes
    // a byte of the save disk in the same way and must still load.
    disk1[500] ^= 0xFF;
    EXPECT_STREQ(state_load(*m, buffer.data(), (uint32_t)buffer.size()),
                 "state was saved with different disk images");
}
