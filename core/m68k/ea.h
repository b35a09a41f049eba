// Effective addresses. An instruction's 6-bit mode/register field maps to
// one of twelve modes; handlers are instantiated per mode so that operand
// access compiles to straight-line code.
#pragma once
#include "core/m68k/cpu_state.h"

enum EaMode : int {
    EA_DN = 0,    // Dn
    EA_AN = 1,    // An
    EA_AI = 2,    // (An)
    EA_PI = 3,    // (An)+
    EA_PD = 4,    // -(An)
    EA_DI = 5,    // (d16,An)
    EA_IX = 6,    // (d8,An,Xn)
    EA_AW = 7,    // (xxx).W
    EA_AL = 8,    // (xxx).L
    EA_PCDI = 9,  // (d16,PC)
    EA_PCIX = 10, // (d8,PC,Xn)
    EA_IMM = 11,  // #<data>
    EA_INVALID = 12,
};

// Mode of the field in the low six bits of an opcode.
inline int ea_mode_of(uint32_t field)
{
    uint32_t mode = (field >> 3) & 7, reg = field & 7;
    if (mode < 7)
        return (int)mode;
    return reg <= 4 ? (int)(7 + reg) : EA_INVALID;
}

// Sets of modes as bit masks over EaMode, as the 68000 manual names them.
inline constexpr uint32_t EAS_ALL = 0xFFF;
inline constexpr uint32_t EAS_DATA = EAS_ALL & ~(1u << EA_AN);
inline constexpr uint32_t EAS_ALTERABLE = 0x1FF;
inline constexpr uint32_t EAS_DATA_ALT = EAS_ALTERABLE & ~(1u << EA_AN);
inline constexpr uint32_t EAS_MEMORY_ALT = EAS_DATA_ALT & ~(1u << EA_DN);
inline constexpr uint32_t EAS_CONTROL = (1u << EA_AI) | (1u << EA_DI) | (1u << EA_IX) | (1u << EA_AW) |
                                        (1u << EA_AL) | (1u << EA_PCDI) | (1u << EA_PCIX);
inline constexpr uint32_t EAS_CONTROL_ALT = EAS_CONTROL & EAS_ALTERABLE;

// Brief extension word of the indexed modes: D/A, register, W/L, 8-bit
// displacement.
inline uint32_t ea_indexed(uint32_t base)
{
    uint32_t ext = fetch16();
    uint32_t index = m68k_cpu.r[ext >> 12];
    if (!(ext & 0x0800))
        index = sign_extend16(index);
    return base + index + sign_extend8(ext);
}

// (An)+ and -(An) step by the operand size, except that A7 stays word
// aligned for bytes.
template <int S> inline uint32_t ea_step(uint32_t reg) { return S == 1 && reg == 7 ? 2 : S; }

// Address of a memory operand; evaluates the mode's side effects once.
template <int M, int S> inline uint32_t ea_address(uint32_t reg)
{
    uint32_t* an = &m68k_cpu.r[8 + reg];
    if constexpr (M == EA_AI) {
        return *an;
    } else if constexpr (M == EA_PI) {
        uint32_t a = *an;
        *an = a + ea_step<S>(reg);
        return a;
    } else if constexpr (M == EA_PD) {
        *an -= ea_step<S>(reg);
        return *an;
    } else if constexpr (M == EA_DI) {
        uint32_t base = *an;
        return base + sign_extend16(fetch16());
    } else if constexpr (M == EA_IX) {
        return ea_indexed(*an);
    } else if constexpr (M == EA_AW) {
        return sign_extend16(fetch16());
    } else if constexpr (M == EA_AL) {
        return fetch32();
    } else if constexpr (M == EA_PCDI) {
        uint32_t base = m68k_cpu.pc;
        return base + sign_extend16(fetch16());
    } else if constexpr (M == EA_PCIX) {
        return ea_indexed(m68k_cpu.pc);
    } else {
        (void)an;
        return 0;
    }
}

// Reads a source operand (zero-extended to 32 bits).
template <int M, int S> inline uint32_t ea_read(uint32_t reg)
{
    if constexpr (M == EA_DN)
        return m68k_cpu.r[reg] & size_mask<S>;
    else if constexpr (M == EA_AN)
        return m68k_cpu.r[8 + reg] & size_mask<S>;
    else if constexpr (M == EA_IMM)
        return S == 4 ? fetch32() : fetch16() & size_mask<S>;
    else
        return mem_read<S>(ea_address<M, S>(reg));
}

// Read-modify-write operands: ea_locate evaluates the mode once and gives
// a register number or an address, which ea_load and ea_store then use.
template <int M, int S> inline uint32_t ea_locate(uint32_t reg)
{
    if constexpr (M == EA_DN || M == EA_AN)
        return reg;
    else
        return ea_address<M, S>(reg);
}

template <int M, int S> inline uint32_t ea_load(uint32_t where)
{
    if constexpr (M == EA_DN)
        return m68k_cpu.r[where] & size_mask<S>;
    else if constexpr (M == EA_AN)
        return m68k_cpu.r[8 + where] & size_mask<S>;
    else
        return mem_read<S>(where);
}

template <int M, int S> inline void ea_store(uint32_t where, uint32_t v)
{
    if constexpr (M == EA_DN)
        set_dreg<S>(where, v);
    else if constexpr (M == EA_AN)
        m68k_cpu.r[8 + where] = v;
    else if constexpr (M != EA_IMM && M != EA_PCDI && M != EA_PCIX)
        mem_write<S>(where, v);
}

// Writes a destination operand.
template <int M, int S> inline void ea_write(uint32_t reg, uint32_t v)
{
    ea_store<M, S>(ea_locate<M, S>(reg), v);
}

// Effective-address calculation time by mode, from the 68000 timing
// tables: byte/word and long operands.
inline constexpr uint8_t ea_cycles_word[13] = {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4, 0};
inline constexpr uint8_t ea_cycles_long[13] = {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8, 0};

inline int ea_cycles(int size, uint32_t field)
{
    int m = ea_mode_of(field);
    return size == 4 ? ea_cycles_long[m] : ea_cycles_word[m];
}
