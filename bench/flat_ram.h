// 16 MB of flat RAM behind the 68000 core's memory callbacks, for the
// benchmarks that time the interpreter alone. A program includes this once.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/m68k/m68k.h"

namespace flat_ram {

constexpr uint32_t RAM_SIZE = 1u << 24;
// Three bytes more let a word or long access at the very end be one load.
inline uint8_t ram[RAM_SIZE + 3];

inline uint32_t load16(uint32_t address)
{
    uint16_t v;
    std::memcpy(&v, &ram[address & (RAM_SIZE - 1)], 2);
    return __builtin_bswap16(v);
}

inline uint32_t load32(uint32_t address)
{
    uint32_t v;
    std::memcpy(&v, &ram[address & (RAM_SIZE - 1)], 4);
    return __builtin_bswap32(v);
}

inline void store16(uint32_t address, uint32_t value)
{
    uint16_t v = __builtin_bswap16((uint16_t)value);
    std::memcpy(&ram[address & (RAM_SIZE - 1)], &v, 2);
}

inline void store32(uint32_t address, uint32_t value)
{
    uint32_t v = __builtin_bswap32(value);
    std::memcpy(&ram[address & (RAM_SIZE - 1)], &v, 4);
}

} // namespace flat_ram

unsigned m68k_read_memory_8(unsigned address) { return flat_ram::ram[address & (flat_ram::RAM_SIZE - 1)]; }
unsigned m68k_read_memory_16(unsigned address) { return flat_ram::load16(address); }
unsigned m68k_read_memory_32(unsigned address) { return flat_ram::load32(address); }
void m68k_write_memory_8(unsigned address, unsigned value)
{
    flat_ram::ram[address & (flat_ram::RAM_SIZE - 1)] = (uint8_t)value;
}
void m68k_write_memory_16(unsigned address, unsigned value) { flat_ram::store16(address, value); }
void m68k_write_memory_32(unsigned address, unsigned value) { flat_ram::store32(address, value); }
