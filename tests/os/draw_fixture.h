// Fixtures for the drawing vectors of graphics called natively: a small
// bitmap of two planes in chip RAM behind a RastPort, an optional layer
// with a clip region, registers set as the AmigaOS calling convention
// has them, and the picture read back as one pen per pixel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "core/os/draw.h"
#include "core/os/hle.h"
#include "core/os/vectors.h"
#include "tests/support/machine_fixture.h"

constexpr uint32_t RASTPORT = 0x10000;
constexpr uint32_t BITMAP = 0x10100;
constexpr uint32_t LAYER = 0x10200;
constexpr uint32_t CLIP_REGION = 0x10300;
constexpr uint32_t CLIP_RECTS = 0x10400; // RegionRectangles built by the tests, 16 bytes each
constexpr uint32_t PLANE0 = 0x20000;
constexpr uint32_t PLANE1 = 0x21000;

// graphics vector offsets
constexpr uint32_t LVO_TEXT_LENGTH = 54, LVO_TEXT = 60, LVO_SET_FONT = 66, LVO_SET_RAST = 234, LVO_MOVE = 240,
                   LVO_DRAW = 246, LVO_BLT_CLEAR = 300, LVO_RECT_FILL = 306, LVO_READ_PIXEL = 318,
                   LVO_WRITE_PIXEL = 324, LVO_SET_APEN = 342, LVO_SET_BPEN = 348, LVO_SET_DRMD = 354,
                   LVO_CBUMP = 366, LVO_CMOVE = 372, LVO_CWAIT = 378, LVO_AND_RECT_REGION = 504,
                   LVO_OR_RECT_REGION = 510, LVO_NEW_REGION = 516, LVO_CLEAR_RECT_REGION = 522,
                   LVO_CLEAR_REGION = 528, LVO_DISPOSE_REGION = 534, LVO_BLT_BITMAP_RASTPORT = 606;

struct Rect {
    int32_t min_x, min_y, max_x, max_y;
    bool operator==(const Rect&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.min_x << ", " << r.min_y << ", " << r.max_x << ", " << r.max_y << ")";
}

struct Draw : ::testing::Test {
    MachinePtr machine = make_machine();
    Machine& m = *machine;
    int width = 32;  // pixels of a bitmap row
    int height = 16; // rows

    void SetUp() override
    {
        hle_build(m);
        bitmap(BITMAP, width, height, 2, PLANE0, PLANE1);
        poke32(m, RASTPORT + RP_BITMAP, BITMAP);
        poke8(RASTPORT + RP_MASK, 0xFF);
        poke8(RASTPORT + RP_FGPEN, 1);
        poke8(RASTPORT + RP_DRAWMODE, JAM2);
        poke16(m, RASTPORT + RP_LINEPTRN, 0xFFFF);
    }

    // Starts over on a cleared machine.
    void fresh()
    {
        LogFn log = m.log;
        amiga_init(m);
        m.log = log;
        SetUp();
    }

    uint8_t peek8(uint32_t address) const { return (uint8_t)(peek16(m, address & ~1u) >> (address & 1 ? 0 : 8)); }
    void poke8(uint32_t address, uint8_t value) { poke_bytes(m, address, &value, 1); }
    std::string fatal() const { return m.fatal ? m.fatal_message : ""; }

    void bitmap(uint32_t at, int w, int h, int depth, uint32_t plane0, uint32_t plane1)
    {
        poke16(m, at + BM_BYTES_PER_ROW, (uint16_t)(w / 8));
        poke16(m, at + BM_ROWS, (uint16_t)h);
        poke8(at + BM_DEPTH, (uint8_t)depth);
        poke32(m, at + BM_PLANES, plane0);
        poke32(m, at + BM_PLANES + 4, plane1);
    }

    // Calls a vector with the registers already set; expects it answered.
    void call(uint32_t lvo) { EXPECT_EQ(hle_vector_call(m, HLE_PAGE_GRAPHICS, lvo), 0) << "LVO -" << lvo; }
    // The vectors that take a RastPort and up to four numbers in D0-D3.
    void call_rp(uint32_t lvo, uint32_t d0 = 0, uint32_t d1 = 0, uint32_t d2 = 0, uint32_t d3 = 0)
    {
        m.cpu.a[1] = RASTPORT;
        m.cpu.d[0] = d0;
        m.cpu.d[1] = d1;
        m.cpu.d[2] = d2;
        m.cpu.d[3] = d3;
        call(lvo);
    }
    void rect_fill(int x0, int y0, int x1, int y1)
    {
        call_rp(LVO_RECT_FILL, (uint32_t)x0, (uint32_t)y0, (uint32_t)x1, (uint32_t)y1);
    }

    // The pen of bitmap pixel x, y, read from both planes.
    int pen(int x, int y) const
    {
        uint32_t byte = (uint32_t)(y * (width / 8) + x / 8);
        int bit = 7 - (x & 7);
        return (peek8(PLANE0 + byte) >> bit & 1) | (peek8(PLANE1 + byte) >> bit & 1) << 1;
    }
    // The whole picture, one pen per pixel, row by row.
    std::vector<int> picture() const
    {
        std::vector<int> out;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                out.push_back(pen(x, y));
        return out;
    }
    // Both planes filled with a pattern that no drawing produces by chance.
    void scribble()
    {
        for (uint32_t i = 0; i < (uint32_t)(width / 8 * height); i++) {
            poke8(PLANE0 + i, (uint8_t)(i * 37 + 11));
            poke8(PLANE1 + i, (uint8_t)(i * 91 + 5));
        }
    }

    // A layer with the given bounds in bitmap coordinates, with or
    // without a clip region of the given rectangles (RastPort coordinates).
    void layer(Rect bounds)
    {
        poke32(m, RASTPORT + RP_LAYER, LAYER);
        poke16(m, LAYER + 16, (uint16_t)bounds.min_x);
        poke16(m, LAYER + 18, (uint16_t)bounds.min_y);
        poke16(m, LAYER + 20, (uint16_t)bounds.max_x);
        poke16(m, LAYER + 22, (uint16_t)bounds.max_y);
        poke32(m, LAYER + 126, 0);
    }
    void clip_region(const std::vector<Rect>& rects)
    {
        poke32(m, LAYER + 126, CLIP_REGION);
        region(CLIP_REGION, CLIP_RECTS, rects);
    }
    // A Region whose bounds start at the first rectangle's minimum, built by
    // hand with its RegionRectangles from nodes on.
    void region(uint32_t at, uint32_t nodes, const std::vector<Rect>& rects)
    {
        Rect b = rects.empty() ? Rect{0, 0, 0, 0} : rects[0];
        for (const Rect& r : rects) {
            b.min_x = std::min(b.min_x, r.min_x);
            b.min_y = std::min(b.min_y, r.min_y);
        }
        poke16(m, at, (uint16_t)b.min_x);
        poke16(m, at + 2, (uint16_t)b.min_y);
        poke32(m, at + 8, rects.empty() ? 0 : nodes);
        for (size_t i = 0; i < rects.size(); i++) {
            uint32_t n = nodes + 16 * (uint32_t)i;
            poke32(m, n, i + 1 < rects.size() ? n + 16 : 0);
            poke32(m, n + 4, i ? n - 16 : 0);
            poke16(m, n + 8, (uint16_t)(rects[i].min_x - b.min_x));
            poke16(m, n + 10, (uint16_t)(rects[i].min_y - b.min_y));
            poke16(m, n + 12, (uint16_t)(rects[i].max_x - b.min_x));
            poke16(m, n + 14, (uint16_t)(rects[i].max_y - b.min_y));
        }
    }
};
