// Fixtures for the tests of graphics.library's display side called natively:
// a View, ViewPort, RasInfo and BitMap laid out in free chip RAM as a
// program would set them up, and the vectors called as a JSR through the
// jump table would reach them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/os/gfx.h"
#include "core/os/hle.h"
#include "tests/support/machine_fixture.h"

namespace gfx_test {

constexpr uint32_t STACK = 0x7F000;   // the caller's stack in chip RAM
constexpr uint32_t RETURN = 0x12344;  // the caller's return address
constexpr uint32_t VIEW = 0x10000;
constexpr uint32_t VIEWPORT = 0x10100;
constexpr uint32_t RASINFO = 0x10200;
constexpr uint32_t BITMAP = 0x10300;
constexpr uint32_t PLANES = 0x20000;  // plane i at PLANES + i * 0x4000

struct Gfx : ::testing::Test {
    MachinePtr machine = make_machine();
    Machine& m = *machine;
    void SetUp() override
    {
        hle_build(m);
        m.cpu.a[7] = STACK;
    }
    // A cleared machine with a new system image, for the next case of a table.
    void fresh()
    {
        amiga_init(m);
        log_recorder_clear();
        m.log = log_recorder_line;
        SetUp();
    }

    // Calls graphics' vector at GfxBase - lvo; the result of the dispatch.
    int call(uint32_t lvo)
    {
        m.cpu.a[7] -= 4;
        poke32(m, m.cpu.a[7], RETURN);
        m.cpu.pc = HLE_BASE + 0x1000 + lvo;
        return hle_dispatch(m);
    }
    // A call that went back to its caller.
    void call_returns(uint32_t lvo)
    {
        EXPECT_EQ(call(lvo), 0);
        EXPECT_EQ(m.cpu.pc, RETURN) << "LVO -" << lvo;
        EXPECT_EQ(m.cpu.a[7], STACK);
        EXPECT_EQ(m.fatal, 0u) << m.fatal_message;
    }
    std::string fatal() const { return m.fatal ? m.fatal_message : ""; }
    uint8_t peek8(uint32_t address) const
    {
        return (uint8_t)(peek16(m, address & ~1u) >> (address & 1 ? 0 : 8));
    }
    void poke8(uint32_t address, uint8_t value) { poke_bytes(m, address, &value, 1); }
    uint32_t avail() { return hle_avail(m, MEMF_PUBLIC); }

    // InitView and InitVPort's values; a BitMap of depth planes, bpr bytes
    // a row, at RasInfo offset 0, 0.
    void make_view(int width, int height, int depth, uint16_t bpr)
    {
        hle_gfx_init_view(m, VIEW);
        hle_gfx_init_vport(m, VIEWPORT);
        poke32(m, VIEW + V_VIEWPORT, VIEWPORT);
        poke16(m, VIEWPORT + VP_DWIDTH, (uint16_t)width);
        poke16(m, VIEWPORT + VP_DHEIGHT, (uint16_t)height);
        poke32(m, VIEWPORT + VP_RASINFO, RASINFO);
        poke32(m, RASINFO + RI_BITMAP, BITMAP);
        poke16(m, BITMAP + BM_BYTES_PER_ROW, bpr);
        poke8(BITMAP + BM_DEPTH, (uint8_t)depth);
        for (uint32_t i = 0; i < 8; i++)
            poke32(m, BITMAP + BM_PLANES + 4 * i, PLANES + i * 0x4000);
    }
    // A ColorMap of count entries whose colour i is 0x100 + i.
    uint32_t color_map(uint32_t count, uint32_t viewport = VIEWPORT)
    {
        uint32_t map = hle_gfx_color_map(m, count);
        uint32_t table = peek32(m, map + CM_COLORTABLE);
        for (uint32_t i = 0; i < count; i++)
            poke16(m, table + 2 * i, (uint16_t)(0x100 + i));
        poke32(m, viewport + VP_COLORMAP, map);
        return map;
    }
    // The instructions of a ViewPort's display list.
    std::vector<uint32_t> display_list(uint32_t viewport = VIEWPORT) const
    {
        std::vector<uint32_t> out;
        uint32_t list = peek32(m, viewport + VP_DSPINS);
        if (!list)
            return out;
        uint32_t buffer = peek32(m, list + CL_COPLSTART);
        for (uint32_t i = 0; i < peek16(m, list + CL_COUNT); i++)
            out.push_back(peek32(m, buffer + 4 * i));
        return out;
    }
    // The View's merged list up to and with its end.
    std::vector<uint32_t> merged_list(uint32_t view = VIEW) const
    {
        std::vector<uint32_t> out;
        uint32_t at = peek32(m, peek32(m, view + V_LOFCPRLIST) + CPR_START);
        for (int i = 0; i < 1000; i++) {
            out.push_back(peek32(m, at + 4 * (uint32_t)i));
            if (out.back() == 0xFFFFFFFE)
                break;
        }
        return out;
    }
};

// Compares copper words, reporting a difference by index in hexadecimal.
inline void expect_words(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(actual[i], expected[i]) << "instruction " << i << ": 0x" << std::hex << actual[i]
                                          << " instead of 0x" << expected[i];
}

} // namespace gfx_test
