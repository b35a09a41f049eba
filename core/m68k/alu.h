// Flag arithmetic shared by every instruction that needs it: each function
// takes operands already fetched, returns the result and sets the CCR as
// the 68000 does. Operands and results are zero-extended to 32 bits.
#pragma once
#include "core/m68k/cpu_state.h"

// N and Z of a result.
template <int S> inline uint32_t flags_nz(uint32_t r)
{
    return ((r & size_msb<S>) ? CCR_N : 0) | ((r & size_mask<S>) == 0 ? CCR_Z : 0);
}

// Moves and logical operations: N and Z from the result, V and C cleared,
// X kept.
template <int S> inline uint32_t alu_logic(uint32_t r)
{
    m68k_cpu.ccr = (m68k_cpu.ccr & CCR_X) | flags_nz<S>(r);
    return r;
}

// d + s + x with C and V from the top bit. `keep_z` is the extended form:
// Z is cleared by a nonzero result and otherwise kept, so that a chain of
// ADDX gives Z for the whole multi-precision number.
template <int S> inline uint32_t add_flags(uint32_t d, uint32_t s, uint32_t x, bool keep_z)
{
    uint32_t r = (d + s + x) & size_mask<S>;
    uint32_t carry = ((s & d) | (~r & (s | d))) & size_msb<S>;
    uint32_t over = (s ^ r) & (d ^ r) & size_msb<S>;
    uint32_t ccr = (carry ? CCR_C | CCR_X : 0) | (over ? CCR_V : 0) | (r & size_msb<S> ? CCR_N : 0);
    if (keep_z)
        ccr |= r ? 0 : (m68k_cpu.ccr & CCR_Z);
    else
        ccr |= r ? 0 : CCR_Z;
    m68k_cpu.ccr = ccr;
    return r;
}

// d - s - x; the borrow goes to C and X.
template <int S> inline uint32_t sub_flags(uint32_t d, uint32_t s, uint32_t x, bool keep_z)
{
    uint32_t r = (d - s - x) & size_mask<S>;
    uint32_t borrow = ((s & ~d) | (r & ~d) | (s & r)) & size_msb<S>;
    uint32_t over = (d ^ s) & (d ^ r) & size_msb<S>;
    uint32_t ccr = (borrow ? CCR_C | CCR_X : 0) | (over ? CCR_V : 0) | (r & size_msb<S> ? CCR_N : 0);
    if (keep_z)
        ccr |= r ? 0 : (m68k_cpu.ccr & CCR_Z);
    else
        ccr |= r ? 0 : CCR_Z;
    m68k_cpu.ccr = ccr;
    return r;
}

template <int S> inline uint32_t alu_add(uint32_t d, uint32_t s) { return add_flags<S>(d, s, 0, false); }
template <int S> inline uint32_t alu_sub(uint32_t d, uint32_t s) { return sub_flags<S>(d, s, 0, false); }

template <int S> inline uint32_t alu_addx(uint32_t d, uint32_t s)
{
    return add_flags<S>(d, s, (m68k_cpu.ccr >> 4) & 1, true);
}

template <int S> inline uint32_t alu_subx(uint32_t d, uint32_t s)
{
    return sub_flags<S>(d, s, (m68k_cpu.ccr >> 4) & 1, true);
}

// Compare: the flags of d - s with X kept.
template <int S> inline void alu_cmp(uint32_t d, uint32_t s)
{
    uint32_t x = m68k_cpu.ccr & CCR_X;
    sub_flags<S>(d, s, 0, false);
    m68k_cpu.ccr = (m68k_cpu.ccr & ~CCR_X) | x;
}

// Condition codes cc (bits 11-8 of Bcc, DBcc, Scc) as a truth table over
// the four flags NZVC: bit (ccr & 15) of entry cc says whether cc holds.
extern const uint16_t m68k_condition_table[16];

inline bool condition_true(uint32_t cc)
{
    return (m68k_condition_table[cc & 15] >> (m68k_cpu.ccr & 15)) & 1;
}

// Decimal arithmetic on packed BCD bytes (alu.cpp).
uint32_t alu_abcd(uint32_t d, uint32_t s);
uint32_t alu_sbcd(uint32_t d, uint32_t s);

// Shifts and rotates of a size-S operand by `count` (0-63), setting the
// CCR. The last bit shifted out goes to C (and X, except for ROL/ROR); a
// count of 0 clears C (ROXL/ROXR copy X to it) and leaves X alone. ASL sets
// V when the sign bit changes at any point of the shift.
enum ShiftKind { SHIFT_AS = 0, SHIFT_LS = 1, SHIFT_ROX = 2, SHIFT_RO = 3 };

template <int S, int Kind, bool Left> inline uint32_t alu_shift(uint32_t v, uint32_t count)
{
    constexpr uint32_t bits = size_bits<S>;
    constexpr uint64_t mask = size_mask<S>;
    uint32_t x = m68k_cpu.ccr & CCR_X;
    uint64_t w = v & mask;
    uint64_t r = w;
    uint32_t c = 0, over = 0;
    if (count == 0) {
        c = Kind == SHIFT_ROX ? x >> 4 : 0;
    } else if constexpr (Kind == SHIFT_AS && Left) {
        if (count < bits) {
            r = (w << count) & mask;
            c = (uint32_t)(w >> (bits - count)) & 1;
            uint64_t top = mask & ~(mask >> (count + 1));
            over = (w & top) != 0 && (w & top) != top;
        } else {
            r = 0;
            c = count == bits ? (uint32_t)w & 1 : 0;
            over = w != 0;
        }
    } else if constexpr (Kind == SHIFT_AS) {
        uint64_t sign = (w >> (bits - 1)) & 1;
        if (count < bits) {
            r = (w >> count) | (sign ? mask & ~(mask >> count) : 0);
            c = (uint32_t)(w >> (count - 1)) & 1;
        } else {
            r = sign ? mask : 0;
            c = (uint32_t)sign;
        }
    } else if constexpr (Kind == SHIFT_LS && Left) {
        if (count <= bits) {
            r = (w << count) & mask;
            c = (uint32_t)(w >> (bits - count)) & 1;
        } else {
            r = 0;
        }
    } else if constexpr (Kind == SHIFT_LS) {
        if (count <= bits) {
            r = w >> count;
            c = (uint32_t)(w >> (count - 1)) & 1;
        } else {
            r = 0;
        }
    } else if constexpr (Kind == SHIFT_RO) {
        uint32_t n = count % bits;
        r = ((w << n) | (w >> (bits - n))) & mask;
        if constexpr (!Left)
            r = ((w >> n) | (w << (bits - n))) & mask;
        c = Left ? (uint32_t)r & 1 : (uint32_t)(r >> (bits - 1)) & 1;
    } else {
        // Through X: a rotation of the (bits + 1)-bit value X:operand.
        constexpr uint64_t wide = (mask << 1) | 1;
        uint32_t n = count % (bits + 1);
        uint64_t xv = (uint64_t)(x >> 4) << bits | w;
        if (Left)
            xv = ((xv << n) | (xv >> (bits + 1 - n))) & wide;
        else
            xv = ((xv >> n) | (xv << (bits + 1 - n))) & wide;
        r = xv & mask;
        c = (uint32_t)(xv >> bits) & 1;
    }
    uint32_t ccr = flags_nz<S>((uint32_t)r) | (over ? CCR_V : 0) | c;
    if (Kind == SHIFT_RO || count == 0)
        ccr |= x;
    else
        ccr |= c ? CCR_X : 0;
    m68k_cpu.ccr = ccr;
    return (uint32_t)r;
}

// Cycles of MULU/MULS beyond the fixed 38 and of DIVU/DIVS: the 68000's
// multiply time depends on the bits of the source, its divide time on the
// quotient's bits as the microcode develops them.
int alu_mulu_cycles(uint32_t src);
int alu_muls_cycles(uint32_t src);
int alu_divu_cycles(uint32_t dividend, uint32_t divisor);
int alu_divs_cycles(uint32_t dividend, uint32_t divisor);
