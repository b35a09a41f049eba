// The vector tables against the system image: every row a library names is
// reachable through the jump table that the boot lays out, and the walk
// that proves it finds a row that is not.
#include <gtest/gtest.h>

#include <vector>

#include "core/os/hle.h"
#include "core/os/vectors.h"
#include "tests/support/machine_fixture.h"

namespace {

struct VectorTables : ::testing::Test {
    MachinePtr machine = make_machine();
    Machine& m = *machine;

    void SetUp() override { hle_build(m); }
};

TEST_F(VectorTables, EveryRowIsReachableThroughTheJumpTablesOfTheImage)
{
    int tables = 0;
    for (uint32_t page = 0; page < HLE_SIZE / 0x1000; page++) {
        const HleVectorTable* table = hle_vector_table(page);
        if (!table)
            continue;
        tables++;
        SCOPED_TRACE(table->name);
        EXPECT_EQ(table->page, page);
        const HleVector* unreachable = hle_vector_unreachable(m, *table);
        EXPECT_EQ(unreachable, nullptr) << "LVO -" << unreachable->lvo << " " << unreachable->name;
        if (table->base) {
            EXPECT_EQ(peek16(m, table->base + 16), table->negsize) << "lib_NegSize";
        }
        for (size_t i = 1; i < table->vectors.size(); i++)
            EXPECT_LT(table->vectors[i - 1].lvo, table->vectors[i].lvo) << table->vectors[i].name;
    }
    EXPECT_EQ(tables, 16) << "the eight libraries and devices, expansion.library and seven refused";
}

TEST_F(VectorTables, ARowPastItsJumpTableOrOffItsSlotsIsFound)
{
    struct Case {
        const HleVectorTable& library;
        uint16_t lvo;
    } cases[] = {
        {hle_exec_vectors, 726},  // past the slots below slow RAM
        {hle_gfx_vectors, 894},   // past the table grown to SetChipRev
        {hle_dos_vectors, 864},   // past FreeArgs
        {hle_input_vectors, 42},  // past a device's BeginIO and AbortIO
        {hle_layers_vectors, 31}, // between two slots
        {hle_layers_vectors, 0},  // the base itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library.name);
        std::vector<HleVector> rows(c.library.vectors.begin(), c.library.vectors.end());
        rows.push_back({c.lvo, "Beyond", hle_nothing});
        HleVectorTable grown = c.library;
        grown.vectors = rows;
        const HleVector* unreachable = hle_vector_unreachable(m, grown);
        ASSERT_NE(unreachable, nullptr) << c.lvo;
        EXPECT_EQ(unreachable->lvo, c.lvo);
    }
    // A table whose slots lead to another page's entries.
    HleVectorTable elsewhere = hle_audio_vectors;
    elsewhere.page = HLE_PAGE_INPUT;
    ASSERT_NE(hle_vector_unreachable(m, elsewhere), nullptr);
    EXPECT_EQ(hle_vector_unreachable(m, elsewhere)->lvo, 30);
}

// The CIA space below slow RAM with address bits 12 and 13 set selects no
// CIA; there the memory map answers exec's deepest slots and reads open bus
// below them.
TEST_F(VectorTables, ExecsSlotsBelowSlowRamAreAnsweredInTheCiaSpace)
{
    struct Case {
        uint32_t lvo;
        uint32_t target;
    } cases[] = {{630, 0xF00276}, {636, 0xF0027C}, {666, 0xF0029A}, {720, 0xF002D0}};
    for (const Case& c : cases) {
        EXPECT_EQ(hle_r16(m, HLE_EXEC_BASE - c.lvo), 0x4EF9) << c.lvo;
        EXPECT_EQ(hle_r32(m, HLE_EXEC_BASE - c.lvo + 2), c.target) << c.lvo;
    }
    EXPECT_EQ(hle_r8(m, HLE_EXEC_BASE - 720 + 1), 0xF9) << "a byte read";
    EXPECT_EQ(hle_r16(m, HLE_EXEC_BASE - 726), 0xFFFF) << "open bus past the table";
    EXPECT_EQ(hle_r16(m, 0xBFF000), 0xFFFF);
    // Writes there change nothing.
    hle_w32(m, HLE_EXEC_BASE - 666 + 2, 0x12345678);
    EXPECT_EQ(hle_r32(m, HLE_EXEC_BASE - 666 + 2), 0xF0029Au);
}

} // namespace
