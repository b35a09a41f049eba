// Boot without ROM and reset.
#pragma once
#include <cstdint>

struct Machine;

constexpr uint32_t BOOT_LOAD = 0x1558;      // the bootblock's buffer in chip RAM
constexpr uint32_t BOOT_ENTRY = 0x1564;     // its entry point, offset 12
constexpr uint32_t BOOT_USER_SP = 0xC014B2; // user stack pointer at boot
constexpr uint32_t BOOT_SUPER_SP = 0xC80000; // supervisor stack pointer at boot

// Builds the system, loads DF0's bootblock and points the CPU at it;
// 0, or -1 after a fatal error.
int amiga_boot(Machine& m);
// Clears the state sections, puts the same disks back and boots again;
// -1 when the run has already ended.
int amiga_reset(Machine& m);
