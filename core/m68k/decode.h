// The opcode table is built once from instruction forms, one row per form:
// a readable bit pattern, the assembler syntax, the legal effective-address
// modes, the handler chosen for each matching opcode and the base cycles.
#pragma once
#include <array>
#include <cstddef>
#include <utility>

#include "core/m68k/ea.h"
#include "core/m68k/run.h"

struct M68kForm {
    const char* pattern;                 // 16 bits, MSB first: '0'/'1' fixed, anything else free; spaces ignored
    const char* syntax;                  // assembler syntax of the form
    uint32_t ea_modes;                   // legal EaModes of the field in bits 5-0, or 0 when it has none
    M68kHandler (*handler)(uint32_t op); // handler for a matching opcode, or nullptr when it is not valid
    int (*cycles)(uint32_t op);          // base cycles of the opcode
};

struct M68kFormList {
    const M68kForm* forms; // the rows
    size_t count;          // number of rows
};

// The groups' rows (one list per instruction-group file).
extern const M68kFormList m68k_forms_arith;
extern const M68kFormList m68k_forms_muldiv;
extern const M68kFormList m68k_forms_logic;
extern const M68kFormList m68k_forms_shift;
extern const M68kFormList m68k_forms_move;
extern const M68kFormList m68k_forms_flow;
extern const M68kFormList m68k_forms_system;

// Fills m68k_dispatch (run.h) and m68ki_cycles.
void m68k_decode_build();

// Operand size of the common size field in bits 7-6 (00 byte, 01 word,
// 10 long); 0 for 11.
inline int size_of(uint32_t op)
{
    static constexpr int sizes[4] = {1, 2, 4, 0};
    return sizes[(op >> 6) & 3];
}

// Choosing a handler instantiation: Op<Mode, Size> is a struct template
// with a static run(opcode).
template <template <int, int> class Op, int S, int... M>
constexpr std::array<M68kHandler, 13> ea_mode_row(std::integer_sequence<int, M...>)
{
    return {Op<M, S>::run..., nullptr};
}

template <template <int, int> class Op, int S> M68kHandler pick_mode(int mode)
{
    static constexpr auto row = ea_mode_row<Op, S>(std::make_integer_sequence<int, 12>{});
    return row[mode];
}

// One size, effective address in bits 5-0.
template <template <int, int> class Op, int S> M68kHandler pick_ea(uint32_t op)
{
    return pick_mode<Op, S>(ea_mode_of(op));
}

template <template <int, int> class Op> M68kHandler pick_size_mode(int size, int mode)
{
    switch (size) {
    case 1: return pick_mode<Op, 1>(mode);
    case 2: return pick_mode<Op, 2>(mode);
    case 4: return pick_mode<Op, 4>(mode);
    default: return nullptr;
    }
}

// The usual case: size in bits 7-6, effective address in bits 5-0.
template <template <int, int> class Op> M68kHandler pick_sized_ea(uint32_t op)
{
    return pick_size_mode<Op>(size_of(op), ea_mode_of(op));
}

// Forms with a single handler and a fixed time.
template <M68kHandler H> M68kHandler fixed(uint32_t) { return H; }
template <int N> int cycles_fixed(uint32_t) { return N; }

// Time of the effective address in bits 5-0 for an operand of `size`.
inline int ea_time(uint32_t op, int size) { return ea_cycles(size, op & 63); }
