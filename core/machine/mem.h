// The 24-bit address space as the 68000 sees it, and the chips' DMA view of
// chip RAM.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/machine/amiga.h"

// The whole decoding of every address, for what the fast paths below leave:
// mirrors, odd words, words across 64 KB, the CIAs, the custom registers,
// the reserved range and unmapped space. Kept out of line, so that the
// callers of the fast paths stay small.
[[gnu::noinline]] uint8_t mem_read8_slow(Machine& m, uint32_t address);
[[gnu::noinline]] uint16_t mem_read16_slow(Machine& m, uint32_t address);
[[gnu::noinline]] uint32_t mem_read32_slow(Machine& m, uint32_t address);
[[gnu::noinline]] void mem_write8_slow(Machine& m, uint32_t address, uint8_t value);
[[gnu::noinline]] void mem_write16_slow(Machine& m, uint32_t address, uint16_t value);
[[gnu::noinline]] void mem_write32_slow(Machine& m, uint32_t address, uint32_t value);

// The RAM byte of an aligned access of `size` bytes that lies wholly in the
// first 512 KB of chip RAM or in slow RAM, or none.
inline uint8_t* mem_ram_fast(Machine& m, uint32_t address, uint32_t size)
{
    uint32_t a = address & 0xFFFFFF;
    if (size > 1 && (a & 1))
        return nullptr;
    if (a <= CHIP_SIZE - size)
        return &m.chip[a];
    if (a - SLOW_BASE <= SLOW_SIZE - size)
        return &m.slow[a - SLOW_BASE];
    return nullptr;
}

// Amiga byte order to host order and back, so that a word or long of RAM
// is one load or store.
inline uint16_t mem_swap16(uint16_t v)
{
    return std::endian::native == std::endian::little ? __builtin_bswap16(v) : v;
}

inline uint32_t mem_swap32(uint32_t v)
{
    return std::endian::native == std::endian::little ? __builtin_bswap32(v) : v;
}

inline uint16_t mem_be16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return mem_swap16(v);
}

inline uint32_t mem_be32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return mem_swap32(v);
}

// The CPU's view of memory: RAM in a few comparisons and no call.
inline uint8_t mem_read8(Machine& m, uint32_t address)
{
    if (const uint8_t* p = mem_ram_fast(m, address, 1))
        return *p;
    return mem_read8_slow(m, address);
}

inline uint16_t mem_read16(Machine& m, uint32_t address)
{
    if (const uint8_t* p = mem_ram_fast(m, address, 2))
        return mem_be16(p);
    return mem_read16_slow(m, address);
}

inline uint32_t mem_read32(Machine& m, uint32_t address)
{
    if (const uint8_t* p = mem_ram_fast(m, address, 4))
        return mem_be32(p);
    return mem_read32_slow(m, address);
}

inline void mem_write8(Machine& m, uint32_t address, uint8_t value)
{
    if (uint8_t* p = mem_ram_fast(m, address, 1))
        *p = value;
    else
        mem_write8_slow(m, address, value);
}

inline void mem_write16(Machine& m, uint32_t address, uint16_t value)
{
    if (uint8_t* p = mem_ram_fast(m, address, 2)) {
        uint16_t big = mem_swap16(value);
        std::memcpy(p, &big, 2);
    } else {
        mem_write16_slow(m, address, value);
    }
}

inline void mem_write32(Machine& m, uint32_t address, uint32_t value)
{
    if (uint8_t* p = mem_ram_fast(m, address, 4)) {
        uint32_t big = mem_swap32(value);
        std::memcpy(p, &big, 4);
    } else {
        mem_write32_slow(m, address, value);
    }
}

// Host address of the RAM byte behind an emulated address, or none outside RAM.
uint8_t* mem_ram(Machine& m, uint32_t address);

// DMA view: the big-endian word of chip RAM at address AND 0x7FFFE.
inline uint16_t mem_chip16(const Machine& m, uint32_t address)
{
    return mem_be16(&m.chip[address & 0x7FFFE]);
}
void mem_chip_write16(Machine& m, uint32_t address, uint16_t value);

// Copies host bytes into emulated RAM; a byte outside RAM ends the run.
void mem_dma_load(Machine& m, uint32_t address, const uint8_t* data, uint32_t length);

// The byte path for every address that is not RAM.
uint8_t mem_io_read8(Machine& m, uint32_t address);
void mem_io_write8(Machine& m, uint32_t address, uint8_t value);
