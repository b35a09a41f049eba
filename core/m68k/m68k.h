// MC68000 interpreter: one process-wide core, run one instruction at a time.
//
// The core keeps no state between calls beyond its register file, so the
// emulation can load it, run it and store it back at any instruction
// boundary. It delivers no interrupts and raises no address errors: odd word
// and long accesses reach the memory callbacks as they are. Exceptions raised
// by instructions (TRAP, illegal, privilege, line A/F, CHK, zero divide,
// TRAPV, trace) are taken through the vector table in emulated memory.
#pragma once
#include <cstdint>

enum M68kRegister {
    M68K_REG_D0 = 0, M68K_REG_D1, M68K_REG_D2, M68K_REG_D3,
    M68K_REG_D4, M68K_REG_D5, M68K_REG_D6, M68K_REG_D7,
    M68K_REG_A0 = 8, M68K_REG_A1, M68K_REG_A2, M68K_REG_A3,
    M68K_REG_A4, M68K_REG_A5, M68K_REG_A6, M68K_REG_A7,
    M68K_REG_PC = 16,   // program counter
    M68K_REG_SR = 17,   // full status register
    M68K_REG_SP = 18,   // the active stack pointer
    M68K_REG_USP = 19,  // user stack pointer
    M68K_REG_ISP = 20,  // supervisor (interrupt) stack pointer
    M68K_REG_CACR = 25, // cache control register, stored only
};

enum { M68K_CPU_TYPE_68000 = 1 };

// Bits of the STOP state.
enum { M68K_STOPPED = 1 };

void m68k_init();
void m68k_set_cpu_type(unsigned type);
void m68k_pulse_reset();
// Cycles that the next m68k_execute spends before its first instruction,
// as a reset leaves them; the emulation sets them to 0.
void m68k_set_reset_cycles(int cycles);

unsigned m68k_get_reg(int reg);
void m68k_set_reg(int reg, unsigned value);

// Executes one instruction (budget 1) and returns its cycles; while stopped
// it executes nothing and returns 0.
int m68k_execute(int budget);

unsigned m68k_get_stopped();
void m68k_set_stopped(unsigned state);

// The opcode of the instruction being executed (or executed last).
unsigned m68k_current_opcode();

// Base cycles by opcode: the fixed cost of each instruction form including
// its effective-address time, without data-dependent parts. Filled by
// m68k_init.
extern uint8_t m68ki_cycles[0x10000];
// Cycles of exception processing by vector number (24-31: 44).
extern const uint8_t m68ki_exception_cycle_table[256];

// Memory callbacks supplied by whoever links the core.
unsigned m68k_read_memory_8(unsigned address);
unsigned m68k_read_memory_16(unsigned address);
unsigned m68k_read_memory_32(unsigned address);
void m68k_write_memory_8(unsigned address, unsigned value);
void m68k_write_memory_16(unsigned address, unsigned value);
void m68k_write_memory_32(unsigned address, unsigned value);
