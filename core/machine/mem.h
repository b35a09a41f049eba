// The 24-bit address space as the 68000 sees it, and the chips' DMA view of
// chip RAM.
#pragma once
#include <cstdint>

struct Machine;

uint8_t mem_read8(Machine& m, uint32_t address);
uint16_t mem_read16(Machine& m, uint32_t address);
uint32_t mem_read32(Machine& m, uint32_t address);
void mem_write8(Machine& m, uint32_t address, uint8_t value);
void mem_write16(Machine& m, uint32_t address, uint16_t value);
void mem_write32(Machine& m, uint32_t address, uint32_t value);

// Host address of the RAM byte behind an emulated address, or none outside RAM.
uint8_t* mem_ram(Machine& m, uint32_t address);

// DMA view: the big-endian word of chip RAM at address AND 0x7FFFE.
uint16_t mem_chip16(const Machine& m, uint32_t address);
void mem_chip_write16(Machine& m, uint32_t address, uint16_t value);

// Copies host bytes into emulated RAM; a byte outside RAM ends the run.
void mem_dma_load(Machine& m, uint32_t address, const uint8_t* data, uint32_t length);

// The byte path for every address that is not RAM.
uint8_t mem_io_read8(Machine& m, uint32_t address);
void mem_io_write8(Machine& m, uint32_t address, uint8_t value);
