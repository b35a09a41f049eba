/*
 * Sets up a heap machine for a test and reads and writes its emulated RAM directly. machine_booted
 * builds on make_machine; the poke and peek functions reach memory through ram_byte, one byte at a
 * time, so odd addresses work and an address outside chip and slow RAM throws.
 */
#include "tests/support/machine_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "core/machine/boot.h"

void MachineDeleter::operator()(Machine* m) const
{
    std::free(m);
}

MachinePtr make_machine()
{
    auto* m = static_cast<Machine*>(std::malloc(sizeof(Machine)));
    if (!m)
        throw std::bad_alloc();
    amiga_init(*m);
    // The recorder is shared, so making a second machine drops the lines of the first.
    log_recorder_clear();
    m->log = log_recorder_line;
    return MachinePtr(m);
}

MachinePtr machine_booted(std::vector<uint8_t>& image)
{
    MachinePtr m = make_machine();
    amiga_attach(*m, 0, image.data(), 0);
    amiga_insert(*m, 0, 0);
    // EXPECT does not stop the test: the machine is returned even when booting failed.
    EXPECT_EQ(amiga_boot(*m), 0) << m->fatal_message;
    return m;
}

static uint8_t* ram_byte(Machine& m, uint32_t address)
{
    // Only 24 address bits count: 0x01000004 becomes 0x000004, which is chip[4].
    address &= 0xFFFFFF;
    if (address < 0x200000)
        return &m.chip[address & (CHIP_SIZE - 1)];
    if (address >= SLOW_BASE && address < SLOW_BASE + SLOW_SIZE)
        return &m.slow[address - SLOW_BASE];
    throw std::out_of_range("test poke outside RAM");
}

void poke16(Machine& m, uint32_t address, uint16_t value)
{
    *ram_byte(m, address) = (uint8_t)(value >> 8);
    *ram_byte(m, address + 1) = (uint8_t)value;
}

void poke32(Machine& m, uint32_t address, uint32_t value)
{
    poke16(m, address, (uint16_t)(value >> 16));
    poke16(m, address + 2, (uint16_t)value);
}

uint16_t peek16(const Machine& m, uint32_t address)
{
    auto& mm = const_cast<Machine&>(m);
    return (uint16_t)(*ram_byte(mm, address) << 8 | *ram_byte(mm, address + 1));
}

uint32_t peek32(const Machine& m, uint32_t address)
{
    return (uint32_t)peek16(m, address) << 16 | peek16(m, address + 2);
}

void poke_bytes(Machine& m, uint32_t address, const unsigned char* data, size_t size)
{
    for (size_t i = 0; i < size; i++)
        *ram_byte(m, address + (uint32_t)i) = data[i];
}

void frame_fill(Machine& m, uint32_t seed)
{
    uint32_t x = seed;
    for (auto& row : m.frame)
        for (uint32_t& pixel : row) {
            // The increment is odd and the multiplier is one more than a multiple of 4, which
            // gives the full period of 2^32, so no value comes back within a frame.
            x = x * 1664525u + 1013904223u;
            pixel = x;
        }
}

std::vector<uint8_t> keys_queued(const Machine& m, int32_t tail)
{
    std::vector<uint8_t> bytes;
    // The index wraps from KEY_RING - 1 to 0. A tail equal to key_tail gives an empty result.
    for (int32_t i = tail; i != m.key_tail; i = (i + 1) % KEY_RING)
        bytes.push_back(m.keys[i]);
    return bytes;
}
