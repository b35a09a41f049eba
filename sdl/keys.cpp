// The key tables, and the keys the Amiga holds down.
#include "sdl/keys.h"

#include <cstdint>

#include "core/hooks/game.h"
#include "core/machine/amiga.h"
#include "sdl/bindings.h"

constexpr int RAW_KEYS = 128; // Amiga raw key codes 0x00-0x7F

// key_down[code]: the Amiga was sent a press of the raw key and no release.
static uint8_t key_down[RAW_KEYS];

// Raw keys of A-Z, in SDL's scancode order (4-29).
static const uint8_t letters[26] = {
    0x20, 0x35, 0x33, 0x22, 0x12, 0x23, 0x24, 0x25, 0x17, 0x26, 0x27, 0x28, 0x37,
    0x36, 0x18, 0x19, 0x10, 0x13, 0x21, 0x14, 0x16, 0x34, 0x11, 0x32, 0x15, 0x31,
};

// The rest of the table, one row a key.
struct KeyRow {
    uint16_t scancode; // SDL scancode
    uint8_t raw_key;   // Amiga raw key code
};
static const KeyRow others[] = {
    {39, 0x0A},  // 0
    {40, 0x44},  // Return
    {41, 0x45},  // Escape
    {42, 0x41},  // Backspace
    {43, 0x42},  // Tab
    {44, 0x40},  // Space
    {76, 0x46},  // Delete
    {79, 0x4E},  // Right arrow
    {80, 0x4F},  // Left arrow
    {81, 0x4D},  // Down arrow
    {82, 0x4C},  // Up arrow
    {224, 0x63}, // Left Ctrl
    {225, 0x60}, // Left Shift
    {226, 0x64}, // Left Alt
    {229, 0x61}, // Right Shift
    {230, 0x65}, // Right Alt
};

int sdl_key_builtin(int scancode)
{
    if (scancode >= 4 && scancode <= 29)
        return letters[scancode - 4];
    if (scancode >= 30 && scancode <= 38) // 1-9
        return scancode - 29;
    if (scancode >= 58 && scancode <= 67) // F1-F10
        return scancode + 22;
    for (const KeyRow& row : others)
        if (row.scancode == scancode)
            return row.raw_key;
    return -1;
}

int sdl_key_amiga(int scancode)
{
    int code = sdl_bindings_amiga_key(scancode);
    if (code >= 0)
        return code;
    for (uint32_t i = 0; i < game_def.keymap_count; i++)
        if (game_def.keymap[i].scancode == scancode)
            return game_def.keymap[i].raw_key;
    return sdl_key_builtin(scancode);
}

void sdl_key_send(Machine& m, int code, int released)
{
    uint8_t& down = key_down[code & (RAW_KEYS - 1)];
    if (released && !down)
        return;
    down = released ? 0 : 1;
    amiga_key(m, (uint32_t)code, released);
}

void sdl_keys_release(Machine& m)
{
    for (int code = 0; code < RAW_KEYS; code++)
        if (key_down[code])
            sdl_key_send(m, code, 1);
}
