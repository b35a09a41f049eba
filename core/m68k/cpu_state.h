// The interpreter's register file and the helpers every instruction group
// shares: bus access through the memory callbacks and instruction fetch.
#pragma once
#include <cstdint>

#include "core/m68k/m68k.h"

// Condition code bits of SR.
inline constexpr uint32_t CCR_C = 0x01; // carry
inline constexpr uint32_t CCR_V = 0x02; // overflow
inline constexpr uint32_t CCR_Z = 0x04; // zero
inline constexpr uint32_t CCR_N = 0x08; // negative
inline constexpr uint32_t CCR_X = 0x10; // extend

// System byte bits of SR.
inline constexpr uint32_t SR_T = 0x8000;    // trace
inline constexpr uint32_t SR_S = 0x2000;    // supervisor state
inline constexpr uint32_t SR_MASK = 0x0700; // interrupt priority mask
inline constexpr uint32_t SR_SYSTEM = SR_T | SR_S | SR_MASK;

// Exception vector numbers.
enum : unsigned {
    VEC_RESET_SSP = 0,
    VEC_RESET_PC = 1,
    VEC_ILLEGAL = 4,
    VEC_ZERO_DIVIDE = 5,
    VEC_CHK = 6,
    VEC_TRAPV = 7,
    VEC_PRIVILEGE = 8,
    VEC_TRACE = 9,
    VEC_LINE_A = 10,
    VEC_LINE_F = 11,
    VEC_TRAP_0 = 32,
};

struct M68kState {
    uint32_t r[16];       // D0-D7 then A0-A7; A7 is the active stack pointer
    uint32_t other_sp;    // the inactive stack pointer: USP while S is set, SSP while it is clear
    uint32_t pc;          // PC: address of the next word to fetch
    uint32_t sr;          // SR system byte (T, S, interrupt mask); the CCR bits live in ccr
    uint32_t ccr;         // CCR: X N Z V C in bits 4-0
    uint32_t stopped;     // STOP state: M68K_STOPPED from STOP until an exception
    uint32_t cacr;        // CACR: stored only, the 68000 has no cache
    uint32_t opcode;      // opcode of the instruction being executed (or executed last)
    uint32_t trace;       // T as a traced instruction began; cleared when it is not executed
    int reset_cycles;     // cycles a reset leaves for the next m68k_execute
};

extern M68kState m68k_cpu;

// One instruction form's handler: returns the cycles it takes beyond its
// entry in m68ki_cycles (data-dependent time, or an exception's time).
using M68kHandler = int (*)(uint32_t opcode);

// Operand sizes in bytes and their masks and sign bits.
template <int S> constexpr uint32_t size_mask = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> constexpr uint32_t size_msb = S == 1 ? 0x80u : S == 2 ? 0x8000u : 0x80000000u;
template <int S> constexpr int size_bits = S * 8;

inline uint32_t sign_extend8(uint32_t v) { return (uint32_t)(int32_t)(int8_t)(uint8_t)v; }
inline uint32_t sign_extend16(uint32_t v) { return (uint32_t)(int32_t)(int16_t)(uint16_t)v; }

template <int S> inline uint32_t mem_read(uint32_t address)
{
    if constexpr (S == 1)
        return m68k_read_memory_8(address) & 0xFFu;
    else if constexpr (S == 2)
        return m68k_read_memory_16(address) & 0xFFFFu;
    else
        return m68k_read_memory_32(address);
}

template <int S> inline void mem_write(uint32_t address, uint32_t value)
{
    if constexpr (S == 1)
        m68k_write_memory_8(address, value & 0xFFu);
    else if constexpr (S == 2)
        m68k_write_memory_16(address, value & 0xFFFFu);
    else
        m68k_write_memory_32(address, value);
}

// Instruction stream: the 68000 fetches words; without a prefetch queue
// each extension word is read when the instruction needs it.
inline uint32_t fetch16()
{
    uint32_t w = m68k_read_memory_16(m68k_cpu.pc) & 0xFFFFu;
    m68k_cpu.pc += 2;
    return w;
}

inline uint32_t fetch32()
{
    uint32_t l = m68k_read_memory_32(m68k_cpu.pc);
    m68k_cpu.pc += 4;
    return l;
}

inline void push16(uint32_t v)
{
    m68k_cpu.r[15] -= 2;
    mem_write<2>(m68k_cpu.r[15], v);
}

inline void push32(uint32_t v)
{
    m68k_cpu.r[15] -= 4;
    mem_write<4>(m68k_cpu.r[15], v);
}

inline uint32_t pop16()
{
    uint32_t v = mem_read<2>(m68k_cpu.r[15]);
    m68k_cpu.r[15] += 2;
    return v;
}

inline uint32_t pop32()
{
    uint32_t v = mem_read<4>(m68k_cpu.r[15]);
    m68k_cpu.r[15] += 4;
    return v;
}

// Writes the low S bytes of data register n, keeping the rest.
template <int S> inline void set_dreg(uint32_t n, uint32_t v)
{
    m68k_cpu.r[n] = (m68k_cpu.r[n] & ~size_mask<S>) | (v & size_mask<S>);
}

// The full SR and its writer, which swaps the stack pointers when S changes.
inline uint32_t get_sr() { return m68k_cpu.sr | m68k_cpu.ccr; }
void set_sr(uint32_t value);

// Exception processing (exceptions.cpp): enters supervisor state, pushes
// the six-byte frame (PC, then SR) on the supervisor stack and loads PC
// from the vector. Returns the exception's cycles.
int m68k_exception(unsigned vector, uint32_t stacked_pc);
// Illegal instruction, line A/F and privilege violation: the instruction
// is not executed, its own address is stacked and no trace follows. They
// are raised before any extension word is fetched.
int m68k_exception_not_executed(unsigned vector);
