// Operation templates shared by the instruction groups: the two-operand
// forms (<ea>,Dn / Dn,<ea> / #imm,<ea>) and the one-operand form, each
// instantiated per mode and size with an operation that holds the flag
// arithmetic.
#pragma once
#include "core/m68k/alu.h"
#include "core/m68k/decode.h"

// Binary operations: apply<S>(destination, source) gives the result and
// sets the CCR; `writes` is false for compares.
struct OpAdd {
    static constexpr bool writes = true;
    template <int S> static uint32_t apply(uint32_t d, uint32_t s) { return alu_add<S>(d, s); }
};
struct OpSub {
    static constexpr bool writes = true;
    template <int S> static uint32_t apply(uint32_t d, uint32_t s) { return alu_sub<S>(d, s); }
};
struct OpCmp {
    static constexpr bool writes = false;
    template <int S> static uint32_t apply(uint32_t d, uint32_t s)
    {
        alu_cmp<S>(d, s);
        return d;
    }
};
struct OpAnd {
    static constexpr bool writes = true;
    template <int S> static uint32_t apply(uint32_t d, uint32_t s) { return alu_logic<S>(d & s); }
};
struct OpOr {
    static constexpr bool writes = true;
    template <int S> static uint32_t apply(uint32_t d, uint32_t s) { return alu_logic<S>(d | s); }
};
struct OpEor {
    static constexpr bool writes = true;
    template <int S> static uint32_t apply(uint32_t d, uint32_t s) { return alu_logic<S>(d ^ s); }
};

// <op> <ea>,Dn
template <int M, int S, class Op> struct EaToDn {
    static int run(uint32_t op)
    {
        uint32_t s = ea_read<M, S>(op & 7);
        uint32_t n = (op >> 9) & 7;
        uint32_t r = Op::template apply<S>(m68k_cpu.r[n] & size_mask<S>, s);
        if constexpr (Op::writes)
            set_dreg<S>(n, r);
        return 0;
    }
};

// <op> Dn,<ea>
template <int M, int S, class Op> struct DnToEa {
    static int run(uint32_t op)
    {
        uint32_t where = ea_locate<M, S>(op & 7);
        uint32_t d = ea_load<M, S>(where);
        ea_store<M, S>(where, Op::template apply<S>(d, m68k_cpu.r[(op >> 9) & 7] & size_mask<S>));
        return 0;
    }
};

// <op>I #<data>,<ea>
template <int M, int S, class Op> struct ImmToEa {
    static int run(uint32_t op)
    {
        uint32_t imm = ea_read<EA_IMM, S>(0);
        uint32_t where = ea_locate<M, S>(op & 7);
        uint32_t r = Op::template apply<S>(ea_load<M, S>(where), imm);
        if constexpr (Op::writes)
            ea_store<M, S>(where, r);
        return 0;
    }
};

// One-operand read-modify-write: apply<S>(operand) gives the result.
template <int M, int S, class Op> struct UnaryEa {
    static int run(uint32_t op)
    {
        uint32_t where = ea_locate<M, S>(op & 7);
        ea_store<M, S>(where, Op::template apply<S>(ea_load<M, S>(where)));
        return 0;
    }
};

// Byte operands cannot come from an address register.
template <template <int, int> class Op> M68kHandler pick_sized_ea_no_byte_an(uint32_t op)
{
    if (size_of(op) == 1 && ea_mode_of(op) == EA_AN)
        return nullptr;
    return pick_sized_ea<Op>(op);
}

inline bool ea_is_register_or_immediate(uint32_t op)
{
    int m = ea_mode_of(op);
    return m == EA_DN || m == EA_AN || m == EA_IMM;
}

// Base cycles of the common forms, from the 68000 timing tables.
// <op> <ea>,Dn: long operations take two more when the source is a
// register or immediate (no bus cycle to hide the 32-bit ALU step).
inline int cycles_ea_to_dn(uint32_t op)
{
    int size = size_of(op);
    if (size != 4)
        return 4 + ea_time(op, size);
    return 6 + ea_time(op, 4) + (ea_is_register_or_immediate(op) ? 2 : 0);
}

inline int cycles_cmp_ea_dn(uint32_t op)
{
    int size = size_of(op);
    return (size == 4 ? 6 : 4) + ea_time(op, size);
}

inline int cycles_dn_to_memory(uint32_t op)
{
    int size = size_of(op);
    return (size == 4 ? 12 : 8) + ea_time(op, size);
}

// One-operand read-modify-write (NEG, NEGX, NOT, CLR).
inline int cycles_unary(uint32_t op)
{
    int size = size_of(op);
    if (ea_mode_of(op) == EA_DN)
        return size == 4 ? 6 : 4;
    return (size == 4 ? 12 : 8) + ea_time(op, size);
}

// ADDI, SUBI, ANDI, ORI, EORI.
inline int cycles_immediate(uint32_t op)
{
    int size = size_of(op);
    if (ea_mode_of(op) == EA_DN)
        return size == 4 ? 16 : 8;
    return (size == 4 ? 20 : 12) + ea_time(op, size);
}
