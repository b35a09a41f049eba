// Data movement: MOVE, MOVEA, MOVEQ, MOVEM, MOVEP, LEA, PEA, EXG, SWAP,
// EXT, CLR, TST, TAS.
#include <iterator>

#include "core/m68k/ops.h"

namespace {

// MOVE <ea>,<ea>: 00ss rrr mmm <source>; the destination's mode and
// register fields are swapped relative to the usual order.
template <int Src, int Dst, int S> struct Move {
    static int run(uint32_t op)
    {
        uint32_t v = ea_read<Src, S>(op & 7);
        if constexpr (Dst == EA_AN) {
            m68k_cpu.r[8 + ((op >> 9) & 7)] = S == 2 ? sign_extend16(v) : v;
        } else {
            alu_logic<S>(v);
            ea_write<Dst, S>((op >> 9) & 7, v);
        }
        return 0;
    }
};

template <int S, int Dst, int... Src>
constexpr std::array<M68kHandler, 12> move_row(std::integer_sequence<int, Src...>)
{
    return {Move<Src, Dst, S>::run...};
}

template <int S, int... Dst>
constexpr std::array<std::array<M68kHandler, 12>, 9> move_table(std::integer_sequence<int, Dst...>)
{
    return {move_row<S, Dst>(std::make_integer_sequence<int, 12>{})...};
}

// Size field of MOVE in bits 13-12: 01 byte, 11 word, 10 long.
int move_size(uint32_t op)
{
    static constexpr int sizes[4] = {0, 1, 4, 2};
    return sizes[(op >> 12) & 3];
}

int move_destination_mode(uint32_t op) { return ea_mode_of(((op >> 3) & 0x38) | ((op >> 9) & 7)); }

template <int S> M68kHandler pick_move_sized(int src, int dst)
{
    static constexpr auto table = move_table<S>(std::make_integer_sequence<int, 9>{});
    return dst < 9 ? table[dst][src] : nullptr;
}

// MOVE and MOVEA: the destination must be data alterable (MOVE) or an
// address register (MOVEA, word or long); byte moves never read An.
M68kHandler pick_move(uint32_t op)
{
    int size = move_size(op), src = ea_mode_of(op), dst = move_destination_mode(op);
    if (size == 0)
        return nullptr;
    if (size == 1 && (src == EA_AN || dst == EA_AN))
        return nullptr;
    if (dst != EA_DN && dst != EA_AN && !(EAS_DATA_ALT >> dst & 1))
        return nullptr;
    switch (size) {
    case 1: return pick_move_sized<1>(src, dst);
    case 2: return pick_move_sized<2>(src, dst);
    default: return pick_move_sized<4>(src, dst);
    }
}

// 4 plus both effective addresses; a predecremented destination costs no
// more than (An) because the write needs no early address.
int cycles_move(uint32_t op)
{
    int size = move_size(op), dst = move_destination_mode(op);
    if (dst == EA_PD)
        dst = EA_AI;
    const uint8_t* ea = size == 4 ? ea_cycles_long : ea_cycles_word;
    return 4 + ea[ea_mode_of(op)] + ea[dst];
}

int op_moveq(uint32_t op)
{
    m68k_cpu.r[(op >> 9) & 7] = alu_logic<4>(sign_extend8(op));
    return 0;
}

// MOVEM: the register mask follows the opcode. To memory through -(An)
// the mask is reversed (bit 0 is A7) and the registers are stored from A7
// down, so An itself is stored with its value before the instruction.
// From memory words are sign-extended to 32 bits; (An)+ leaves An at the
// end of the block whatever was loaded into it, and the 68000 reads one
// word beyond the block.
template <int M, int S> struct MovemToMemory {
    static int run(uint32_t op)
    {
        uint32_t mask = fetch16();
        int count = 0;
        if constexpr (M == EA_PD) {
            uint32_t reg = op & 7;
            uint32_t address = m68k_cpu.r[8 + reg];
            for (; mask; mask &= mask - 1, count++) {
                address -= S;
                mem_write<S>(address, m68k_cpu.r[15 - __builtin_ctz(mask)]);
            }
            m68k_cpu.r[8 + reg] = address;
        } else {
            uint32_t address = ea_address<M, S>(op & 7);
            for (; mask; mask &= mask - 1, count++, address += S)
                mem_write<S>(address, m68k_cpu.r[__builtin_ctz(mask)]);
        }
        return count * (S == 4 ? 8 : 4);
    }
};

template <int M, int S> struct MovemToRegisters {
    static int run(uint32_t op)
    {
        uint32_t mask = fetch16();
        int count = 0;
        uint32_t address = M == EA_PI ? m68k_cpu.r[8 + (op & 7)] : ea_address<M, S>(op & 7);
        for (; mask; mask &= mask - 1, count++, address += S) {
            uint32_t v = mem_read<S>(address);
            m68k_cpu.r[__builtin_ctz(mask)] = S == 2 ? sign_extend16(v) : v;
        }
        mem_read<2>(address);
        if constexpr (M == EA_PI)
            m68k_cpu.r[8 + (op & 7)] = address;
        return count * (S == 4 ? 8 : 4);
    }
};

template <template <int, int> class Op> M68kHandler pick_movem(uint32_t op)
{
    return pick_size_mode<Op>(op & 0x40 ? 4 : 2, ea_mode_of(op));
}

// Plus 4 (word) or 8 (long) per register.
int cycles_movem_to_memory(uint32_t op)
{
    static constexpr uint8_t base[12] = {0, 0, 8, 0, 8, 12, 14, 12, 16, 0, 0, 0};
    return base[ea_mode_of(op)];
}

int cycles_movem_to_registers(uint32_t op)
{
    static constexpr uint8_t base[12] = {0, 0, 12, 12, 0, 16, 18, 16, 20, 16, 18, 0};
    return base[ea_mode_of(op)];
}

// MOVEP Dx,(d16,Ay) and (d16,Ay),Dx: the register's bytes, high first, at
// every other address (one 8-bit peripheral on half of the data bus).
template <int S, bool ToMemory> int op_movep(uint32_t op)
{
    uint32_t base = m68k_cpu.r[8 + (op & 7)];
    uint32_t address = base + sign_extend16(fetch16());
    uint32_t n = (op >> 9) & 7;
    if constexpr (ToMemory) {
        for (int shift = S * 8 - 8; shift >= 0; shift -= 8, address += 2)
            mem_write<1>(address, m68k_cpu.r[n] >> shift);
    } else {
        uint32_t v = 0;
        for (int i = 0; i < S; i++, address += 2)
            v = v << 8 | mem_read<1>(address);
        set_dreg<S>(n, v);
    }
    return 0;
}

M68kHandler pick_movep(uint32_t op)
{
    static constexpr M68kHandler table[4] = {op_movep<2, false>, op_movep<4, false>, op_movep<2, true>,
                                             op_movep<4, true>};
    return table[(op >> 6) & 3];
}

int cycles_movep(uint32_t op) { return op & 0x40 ? 24 : 16; }

// LEA <ea>,An and PEA <ea>.
template <int M, int S> struct Lea {
    static int run(uint32_t op)
    {
        m68k_cpu.r[8 + ((op >> 9) & 7)] = ea_address<M, 4>(op & 7);
        return 0;
    }
};

template <int M, int S> struct Pea {
    static int run(uint32_t op)
    {
        push32(ea_address<M, 4>(op & 7));
        return 0;
    }
};

// By control mode: (An), (d16,An), (d8,An,Xn), (xxx).W, (xxx).L, (d16,PC), (d8,PC,Xn).
int cycles_lea(uint32_t op)
{
    static constexpr uint8_t t[12] = {0, 0, 4, 0, 0, 8, 12, 8, 12, 8, 12, 0};
    return t[ea_mode_of(op)];
}

int cycles_pea(uint32_t op)
{
    static constexpr uint8_t t[12] = {0, 0, 12, 0, 0, 16, 20, 16, 20, 16, 20, 0};
    return t[ea_mode_of(op)];
}

// EXG: opmode 01000 data registers, 01001 address registers, 10001 data
// and address register.
int op_exg(uint32_t op)
{
    uint32_t x = (op >> 9) & 7, y = op & 7;
    switch ((op >> 3) & 0x1F) {
    case 0x08: break;
    case 0x09: x += 8, y += 8; break;
    default: y += 8; break;
    }
    uint32_t t = m68k_cpu.r[x];
    m68k_cpu.r[x] = m68k_cpu.r[y];
    m68k_cpu.r[y] = t;
    return 0;
}

int op_swap(uint32_t op)
{
    uint32_t& d = m68k_cpu.r[op & 7];
    d = alu_logic<4>(d << 16 | d >> 16);
    return 0;
}

int op_ext_word(uint32_t op)
{
    uint32_t n = op & 7;
    set_dreg<2>(n, alu_logic<2>(sign_extend8(m68k_cpu.r[n]) & 0xFFFF));
    return 0;
}

int op_ext_long(uint32_t op)
{
    uint32_t& d = m68k_cpu.r[op & 7];
    d = alu_logic<4>(sign_extend16(d));
    return 0;
}

// CLR reads its operand before writing 0, as the 68000 does.
struct OpClr {
    template <int S> static uint32_t apply(uint32_t) { return alu_logic<S>(0); }
};
template <int M, int S> using Clr = UnaryEa<M, S, OpClr>;

template <int M, int S> struct Tst {
    static int run(uint32_t op)
    {
        alu_logic<S>(ea_read<M, S>(op & 7));
        return 0;
    }
};

int cycles_tst(uint32_t op) { return 4 + ea_time(op, size_of(op)); }

// TAS <ea>: test a byte and set its bit 7 in one indivisible bus cycle.
template <int M, int S> struct Tas {
    static int run(uint32_t op)
    {
        uint32_t where = ea_locate<M, 1>(op & 7);
        uint32_t v = ea_load<M, 1>(where);
        alu_logic<1>(v);
        ea_store<M, 1>(where, v | 0x80);
        return 0;
    }
};


int cycles_tas(uint32_t op) { return ea_mode_of(op) == EA_DN ? 4 : 10 + ea_time(op, 1); }

const M68kForm forms[] = {
    {"00ss ---- ---- ----", "MOVE <ea>,<ea> / MOVEA <ea>,An", EAS_ALL, pick_move, cycles_move},
    {"0111 ---0 ---- ----", "MOVEQ #<data>,Dn", 0, fixed<op_moveq>, cycles_fixed<4>},
    {"0100 1000 1s-- ----", "MOVEM <list>,<ea>", EAS_CONTROL_ALT | 1u << EA_PD, pick_movem<MovemToMemory>, cycles_movem_to_memory},
    {"0100 1100 1s-- ----", "MOVEM <ea>,<list>", EAS_CONTROL | 1u << EA_PI, pick_movem<MovemToRegisters>, cycles_movem_to_registers},
    {"0000 ---1 ds00 1---", "MOVEP Dx,(d16,Ay) / (d16,Ay),Dx", 0, pick_movep, cycles_movep},
    {"0100 ---1 11-- ----", "LEA <ea>,An", EAS_CONTROL, pick_ea<Lea, 4>, cycles_lea},
    {"0100 1000 01-- ----", "PEA <ea>", EAS_CONTROL, pick_ea<Pea, 4>, cycles_pea},
    {"1100 ---1 0100 0---", "EXG Dx,Dy", 0, fixed<op_exg>, cycles_fixed<6>},
    {"1100 ---1 0100 1---", "EXG Ax,Ay", 0, fixed<op_exg>, cycles_fixed<6>},
    {"1100 ---1 1000 1---", "EXG Dx,Ay", 0, fixed<op_exg>, cycles_fixed<6>},
    {"0100 1000 0100 0---", "SWAP Dn", 0, fixed<op_swap>, cycles_fixed<4>},
    {"0100 1000 1000 0---", "EXT.W Dn", 0, fixed<op_ext_word>, cycles_fixed<4>},
    {"0100 1000 1100 0---", "EXT.L Dn", 0, fixed<op_ext_long>, cycles_fixed<4>},
    {"0100 0010 ss-- ----", "CLR <ea>", EAS_DATA_ALT, pick_sized_ea<Clr>, cycles_unary},
    {"0100 1010 ss-- ----", "TST <ea>", EAS_DATA_ALT, pick_sized_ea<Tst>, cycles_tst},
    {"0100 1010 11-- ----", "TAS <ea>", EAS_DATA_ALT, pick_ea<Tas, 1>, cycles_tas},
};

} // namespace

const M68kFormList m68k_forms_move = {forms, std::size(forms)};
