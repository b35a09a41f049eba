// Shifts and rotates: ASL, ASR, LSL, LSR, ROXL, ROXR, ROL, ROR on a data
// register (count immediate 1-8 or from a register, mod 64) and on a word
// in memory (by one).
#include <iterator>

#include "core/m68k/ops.h"

namespace {

// Register form: 1110 ccc d ss i tt rrr (count/register, direction, size,
// count in register, kind, data register).
template <int S, int Kind, bool Left, bool CountInRegister> struct ShiftRegister {
    static int run(uint32_t op)
    {
        uint32_t count = (op >> 9) & 7;
        if constexpr (CountInRegister)
            count = m68k_cpu.r[count] & 63;
        else if (count == 0)
            count = 8;
        uint32_t n = op & 7;
        set_dreg<S>(n, alu_shift<S, Kind, Left>(m68k_cpu.r[n], count));
        return 2 * (int)count;
    }
};

template <int S, int... I>
constexpr std::array<M68kHandler, 16> shift_row(std::integer_sequence<int, I...>)
{
    return {ShiftRegister<S, (I >> 2), ((I >> 1) & 1) != 0, (I & 1) != 0>::run...};
}

template <int S> M68kHandler pick_shift_sized(uint32_t op)
{
    static constexpr auto row = shift_row<S>(std::make_integer_sequence<int, 16>{});
    uint32_t kind = (op >> 3) & 3, left = (op >> 8) & 1, in_register = (op >> 5) & 1;
    return row[kind << 2 | left << 1 | in_register];
}

M68kHandler pick_shift_register(uint32_t op)
{
    switch (size_of(op)) {
    case 1: return pick_shift_sized<1>(op);
    case 2: return pick_shift_sized<2>(op);
    case 4: return pick_shift_sized<4>(op);
    default: return nullptr;
    }
}

// Plus two cycles per bit shifted.
int cycles_shift_register(uint32_t op) { return size_of(op) == 4 ? 8 : 6; }

// Memory form: 1110 0tt d 11 <ea>, a word shifted by one.
template <int Kind, bool Left> struct ShiftMemory {
    template <int M, int S> struct Op {
        static int run(uint32_t op)
        {
            uint32_t where = ea_locate<M, 2>(op & 7);
            ea_store<M, 2>(where, alu_shift<2, Kind, Left>(ea_load<M, 2>(where), 1));
            return 0;
        }
    };
    static M68kHandler pick(int mode) { return pick_mode<Op, 2>(mode); }
};

M68kHandler pick_shift_memory(uint32_t op)
{
    static constexpr M68kHandler (*pickers[8])(int) = {
        ShiftMemory<SHIFT_AS, false>::pick,  ShiftMemory<SHIFT_AS, true>::pick,
        ShiftMemory<SHIFT_LS, false>::pick,  ShiftMemory<SHIFT_LS, true>::pick,
        ShiftMemory<SHIFT_ROX, false>::pick, ShiftMemory<SHIFT_ROX, true>::pick,
        ShiftMemory<SHIFT_RO, false>::pick,  ShiftMemory<SHIFT_RO, true>::pick,
    };
    return pickers[((op >> 9) & 3) << 1 | ((op >> 8) & 1)](ea_mode_of(op));
}

int cycles_shift_memory(uint32_t op) { return 8 + ea_time(op, 2); }

const M68kForm forms[] = {
    {"1110 ---- ss-- ----", "ASd/LSd/ROXd/ROd #<1-8>,Dy / Dx,Dy", 0, pick_shift_register, cycles_shift_register},
    {"1110 0--- 11-- ----", "ASd/LSd/ROXd/ROd <ea>", EAS_MEMORY_ALT, pick_shift_memory, cycles_shift_memory},
};

} // namespace

const M68kFormList m68k_forms_shift = {forms, std::size(forms)};
