#include "tests/support/display_picture.h"

#include <gtest/gtest.h>

#include "asm/display_picture.h"
#include "core/hooks/game.h"

Bytes picture_test_disk()
{
    return boot_disk(asm_display_picture, asm_display_picture_size);
}

MachinePtr picture_run(Bytes& image, int frames)
{
    MachinePtr m = machine_booted(image);
    for (int i = 0; i < frames && !m->fatal; i++) {
        m->hide_pointer = (uint32_t)game_system_cursor(*m);
        amiga_run_frame(*m);
    }
    EXPECT_EQ(m->fatal, 0u) << m->fatal_message;
    return m;
}

uint32_t picture_rgb(uint32_t value)
{
    uint32_t spread = (value & 0xF) | (value >> 4 & 0xF) << 8 | (value >> 8 & 0xF) << 16;
    return spread * 0x11;
}

// The sprite image: a cross in colour 17, a box in colour 18, colour 19
// where they meet.
static int picture_sprite_pixel(int row, int k)
{
    uint16_t data = (uint16_t)(0x8000 >> row | 1 << row);
    uint16_t datb = row == 0 || row == 15 ? 0xFFFF : 0x8001;
    return (datb >> (15 - k) & 1) << 1 | (data >> (15 - k) & 1);
}

uint32_t picture_test(int line, int pos)
{
    // COLOR00: 0x123 from the frame's start, 0x444 from line 0x80, 0x0FF
    // from the middle of line 0x90, where the copper's MOVE lands in the
    // slot at colour clock 0x84: positions from 2 * 0x84 + 1 on.
    uint32_t background = 0x123;
    if (line >= 0x80)
        background = 0x444;
    if (line > 0x90 || (line == 0x90 && pos >= 2 * 0x84 + 1))
        background = 0x0FF;
    if (line < 44 || line >= 300 || pos < 129 || pos >= 449)
        return picture_rgb(background);
    if (line >= 0x60 && line < 0x70 && pos >= 0xE1 && pos < 0xE1 + 16) {
        int v = picture_sprite_pixel(line - 0x60, pos - 0xE1);
        const uint32_t sprite_colours[4] = {0, 0x00F, 0xF0F, 0xFFF};
        if (v)
            return picture_rgb(sprite_colours[v]);
    }
    int x1 = pos - 129 - 2; // plane 1 is scrolled right by 2
    bool plane1 = x1 >= 0 && (x1 & 15) < 8;
    bool plane2 = (line - 44) & 16;
    const uint32_t colours[4] = {background, 0xF00, 0x0F0, 0xFF0};
    return picture_rgb(colours[plane1 | plane2 << 1]);
}

void picture_test_frame(Machine& m)
{
    // Line L fills rows 2 (L - 25) and the next, position p columns
    // 2 (p - 120) and the next.
    for (int row = 0; row < FRAME_HEIGHT; row++)
        for (int column = 0; column < FRAME_WIDTH; column++)
            m.frame[row][column] = picture_test(25 + row / 2, 120 + column / 2);
}
