// Address decoding. RAM is reached with a few comparisons; everything else
// goes through the byte-wide I/O path, which catches the chips up first so
// that a register reflects the beam position of the accessing instruction.
#include "core/machine/mem.h"

#include "core/machine/amiga.h"
#include "core/machine/custom.h"
#include "core/machine/sched.h"
#include "core/os/vectors.h"

constexpr uint32_t CHIP_DECODE_END = 0x200000; // chip RAM is seen four times below this
constexpr uint32_t CIA_BASE = 0xBF0000;
constexpr uint32_t CUSTOM_BASE = 0xDFF000;

static uint32_t addr24(uint32_t address)
{
    return address & 0xFFFFFF;
}

static void note_mirror(Machine& m, uint32_t address)
{
    amiga_log_once(m, LOG_CHIP_MIRROR | address >> 16, "chip RAM mirror access at 0x%06X", address);
}

static void note_odd(Machine& m, uint32_t address)
{
    amiga_log_once(m, LOG_ODD_ACCESS, "word access at odd address 0x%06X", address);
}

// The RAM byte behind a 24-bit address, or none.
static uint8_t* ram_byte(Machine& m, uint32_t address)
{
    if (address < CHIP_SIZE)
        return &m.chip[address];
    if (address < CHIP_DECODE_END) {
        note_mirror(m, address);
        return &m.chip[address & (CHIP_SIZE - 1)];
    }
    if (address - SLOW_BASE < SLOW_SIZE)
        return &m.slow[address - SLOW_BASE];
    return nullptr;
}

uint8_t* mem_ram(Machine& m, uint32_t address)
{
    return ram_byte(m, addr24(address));
}

static bool is_custom(uint32_t address)
{
    return (address & 0xFFF000) == CUSTOM_BASE;
}

static bool is_reserved(uint32_t address)
{
    return address - HLE_BASE < HLE_SIZE;
}

// CIA chip select: an odd address with A12 low selects CIA-A, an even one
// with A13 low CIA-B.
static CiaState* cia_select(Machine& m, uint32_t address)
{
    if (address & 1)
        return address & 0x1000 ? nullptr : &m.cia_a;
    return address & 0x2000 ? nullptr : &m.cia_b;
}

// A custom register reads what the chips hold once everything due by now
// has run: the beam position comes from the clock, and the rest changes
// only at the chips' due work and at register writes. The due cycle is
// left to the interpreter's next check, which also reads the interrupt
// level again.
static int custom_register_read(Machine& m, uint32_t offset)
{
    uint64_t now = amiga_now(m);
    if (now >= m.sched_due) {
        sched_catch_up(m, now);
        sched_changed(m);
    }
    return custom_read_at(m, offset, now);
}

// A write takes effect at the instruction's cycle in every chip.
static void custom_register_write(Machine& m, uint32_t offset, uint16_t value)
{
    sched_catch_up(m, amiga_now(m));
    custom_write(m, offset, value, 0);
    sched_changed(m);
}

uint8_t mem_io_read8(Machine& m, uint32_t address)
{
    address = addr24(address);
    if ((address & 0xFF0000) == CIA_BASE) {
        CiaState* cia = cia_select(m, address);
        if (!cia) {
            // exec's deepest jump-table slots lie where no CIA is selected.
            uint8_t slot;
            return hle_exec_low_slot(address, slot) ? slot : 0xFF;
        }
        sched_catch_up(m, amiga_now(m));
        return cia_read(m, *cia, (address >> 8) & 15);
    }
    if (is_custom(address)) {
        int word = custom_register_read(m, address & 0x1FE);
        return (uint8_t)(address & 1 ? word : word >> 8);
    }
    if (!is_reserved(address))
        amiga_log_once(m, LOG_UNMAPPED_READ | address >> 12, "read from unmapped 0x%06X", address);
    return 0;
}

void mem_io_write8(Machine& m, uint32_t address, uint8_t value)
{
    address = addr24(address);
    if ((address & 0xFF0000) == CIA_BASE) {
        sched_catch_up(m, amiga_now(m));
        if (CiaState* cia = cia_select(m, address))
            cia_write(m, *cia, (address >> 8) & 15, value);
        sched_changed(m);
        return;
    }
    if (is_custom(address)) {
        custom_register_write(m, address & 0x1FE, (uint16_t)(value << 8 | value));
        return;
    }
    amiga_log_once(m, LOG_UNMAPPED_WRITE | address >> 12, "write to unmapped 0x%06X", address);
}

uint8_t mem_read8_slow(Machine& m, uint32_t address)
{
    address = addr24(address);
    if (uint8_t* p = ram_byte(m, address))
        return *p;
    return mem_io_read8(m, address);
}

void mem_write8_slow(Machine& m, uint32_t address, uint8_t value)
{
    address = addr24(address);
    if (uint8_t* p = ram_byte(m, address))
        *p = value;
    else
        mem_io_write8(m, address, value);
}

uint16_t mem_read16_slow(Machine& m, uint32_t address)
{
    address = addr24(address);
    // A custom register first: polling loops read the beam and the
    // interrupt requests as often as they read RAM.
    if ((address & 0xFFF001) == CUSTOM_BASE)
        return (uint16_t)custom_register_read(m, address & 0x1FE);
    if (address & 1)
        note_odd(m, address);
    // A word that crosses a 64 KB boundary is two byte accesses, each decoded
    // by itself.
    if ((address & 0xFFFF) != 0xFFFF) {
        if (uint8_t* p = ram_byte(m, address))
            return (uint16_t)(p[0] << 8 | p[1]);
    }
    uint8_t high = mem_read8(m, address);
    return (uint16_t)(high << 8 | mem_read8(m, addr24(address + 1)));
}

void mem_write16_slow(Machine& m, uint32_t address, uint16_t value)
{
    address = addr24(address);
    if (address & 1)
        note_odd(m, address);
    if ((address & 0xFFFF) != 0xFFFF) {
        if (uint8_t* p = ram_byte(m, address)) {
            p[0] = (uint8_t)(value >> 8);
            p[1] = (uint8_t)value;
            return;
        }
        if (is_custom(address) && !(address & 1)) {
            custom_register_write(m, address & 0x1FE, value);
            return;
        }
    }
    mem_write8(m, address, (uint8_t)(value >> 8));
    mem_write8(m, addr24(address + 1), (uint8_t)value);
}

uint32_t mem_read32_slow(Machine& m, uint32_t address)
{
    uint32_t high = mem_read16(m, address);
    return high << 16 | mem_read16(m, addr24(address + 2));
}

void mem_write32_slow(Machine& m, uint32_t address, uint32_t value)
{
    mem_write16(m, address, (uint16_t)(value >> 16));
    mem_write16(m, addr24(address + 2), (uint16_t)value);
}

void mem_chip_write16(Machine& m, uint32_t address, uint16_t value)
{
    uint32_t a = address & 0x7FFFE;
    m.chip[a] = (uint8_t)(value >> 8);
    m.chip[a + 1] = (uint8_t)value;
}

void mem_dma_load(Machine& m, uint32_t address, const uint8_t* data, uint32_t length)
{
    for (uint32_t i = 0; i < length; i++) {
        uint32_t target = addr24(address + i);
        uint8_t* p = ram_byte(m, target);
        if (!p) {
            amiga_fatal(m, "disk transfer to non-RAM address 0x%06X", target);
            return;
        }
        *p = data[i];
    }
}
