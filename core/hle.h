// The emulated operating system behind the reserved range 0xF00000-0xF1FFFF.
#pragma once
#include <cstdint>

struct Machine;

constexpr uint32_t HLE_BASE = 0xF00000; // first address of the reserved range
constexpr uint32_t HLE_SIZE = 0x20000;  // its length

// The hle section of the machine.
struct HleState {
    uint32_t change_count[4];  // disk change count per drive
    uint32_t calls[8][256];    // calls per library page and vector slot; survive resets
};

int hle_dispatch(Machine& m);
