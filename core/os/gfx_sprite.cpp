// Simple sprites: the eight hardware sprites handed out through GfxBase's
// SpriteReserved, pointed at by the sprite moves of the system copper list,
// and positioned by rewriting the control words of their data.
#include "core/machine/amiga.h"
#include "core/os/gfx.h"
#include "core/os/hle.h"

constexpr uint32_t RESERVED = HLE_GFX_BASE + GFX_SPRITE_RESERVED;
// The data word of the SPR0PTH move in the system copper list; each sprite's
// pair of moves takes 8 bytes, the SPRxPTL data 4 bytes after SPRxPTH's.
constexpr uint32_t COPINIT_SPRITE_PTH = 0x42A;

// GetSprite: the number taken, or -1.
static int32_t get_sprite(Machine& m, uint32_t sprite, int16_t wanted)
{
    uint8_t reserved = hle_r8(m, RESERVED);
    int k = wanted;
    if (k < 0) {
        for (k = 0; k < 8 && (reserved & 1u << k); k++) {
        }
        if (k == 8)
            return -1;
    } else if (k > 7 || (reserved & 1u << k)) {
        return -1;
    }
    hle_w8(m, RESERVED, (uint8_t)(reserved | 1u << k));
    hle_w16(m, sprite + SS_NUM, (uint16_t)k);
    return k;
}

// Writes the sprite's position into its control words, as seen through
// the ViewPort's and the loaded View's offsets. A sprite's pixels start one
// position right of its horizontal start, hence the -1 with the View's
// offset, which puts x = 0 on the display's first column.
static void gfx_sprite_position(Machine& m, uint32_t viewport, uint32_t sprite)
{
    uint32_t data = hle_r32(m, sprite + SS_POSCTLDATA);
    if (!data)
        return;
    int x = (int16_t)hle_r16(m, sprite + SS_X);
    int y = (int16_t)hle_r16(m, sprite + SS_Y);
    if (viewport) {
        x += (int16_t)hle_r16(m, viewport + VP_DXOFFSET);
        y += (int16_t)hle_r16(m, viewport + VP_DYOFFSET);
    }
    if (uint32_t view = hle_r32(m, HLE_GFX_BASE + GFX_ACTIVIEW)) {
        x += (int16_t)hle_r16(m, view + V_DXOFFSET) - 1;
        y += (int16_t)hle_r16(m, view + V_DYOFFSET);
    }
    int end = y + hle_r16(m, sprite + SS_HEIGHT);
    // SPRxPOS: start line bits 7-0, horizontal start bits 8-1.
    hle_w16(m, data, (uint16_t)((y & 0xFF) << 8 | ((x >> 1) & 0xFF)));
    // SPRxCTL: stop line bits 7-0, start line bit 8, stop line bit 8, horizontal bit 0.
    hle_w16(m, data + 2,
            (uint16_t)((end & 0xFF) << 8 | ((y >> 8) & 1) << 2 | ((end >> 8) & 1) << 1 | (x & 1)));
}

void gfx_vec_get_sprite(Machine& m)
{
    m.cpu.d[0] = (uint32_t)get_sprite(m, m.cpu.a[0], (int16_t)m.cpu.d[0]);
}

void gfx_vec_free_sprite(Machine& m)
{
    CpuState& cpu = m.cpu;
    if ((cpu.d[0] & 0xFFFF) <= 7)
        hle_w8(m, RESERVED, (uint8_t)(hle_r8(m, RESERVED) & ~(1u << (cpu.d[0] & 7))));
}

void gfx_vec_change_sprite(Machine& m)
{
    CpuState& cpu = m.cpu;
    uint32_t sprite = cpu.a[1];
    uint32_t data = cpu.a[2];
    hle_w32(m, sprite + SS_POSCTLDATA, data);
    uint16_t num = hle_r16(m, sprite + SS_NUM);
    if (num <= 7) {
        hle_w16(m, COPINIT_SPRITE_PTH + 8 * num, (uint16_t)(data >> 16));
        hle_w16(m, COPINIT_SPRITE_PTH + 4 + 8 * num, (uint16_t)data);
    }
    gfx_sprite_position(m, cpu.a[0], sprite);
}

void gfx_vec_move_sprite(Machine& m)
{
    CpuState& cpu = m.cpu;
    hle_w16(m, cpu.a[1] + SS_X, (uint16_t)cpu.d[0]);
    hle_w16(m, cpu.a[1] + SS_Y, (uint16_t)cpu.d[1]);
    gfx_sprite_position(m, cpu.a[0], cpu.a[1]);
}
