// Logical operations: AND, OR, EOR and their immediate forms, NOT, and the
// single-bit operations BTST, BCHG, BCLR, BSET.
#include <iterator>

#include "core/m68k/ops.h"

namespace {

template <int M, int S> using AndEaDn = EaToDn<M, S, OpAnd>;
template <int M, int S> using OrEaDn = EaToDn<M, S, OpOr>;
template <int M, int S> using AndDnEa = DnToEa<M, S, OpAnd>;
template <int M, int S> using OrDnEa = DnToEa<M, S, OpOr>;
template <int M, int S> using EorDnEa = DnToEa<M, S, OpEor>;
template <int M, int S> using AndImm = ImmToEa<M, S, OpAnd>;
template <int M, int S> using OrImm = ImmToEa<M, S, OpOr>;
template <int M, int S> using EorImm = ImmToEa<M, S, OpEor>;

struct OpNot {
    template <int S> static uint32_t apply(uint32_t v) { return alu_logic<S>(~v & size_mask<S>); }
};
template <int M, int S> using Not = UnaryEa<M, S, OpNot>;

// EOR Dn,<ea>: to a data register it costs what a register-to-register
// operation does.
int cycles_eor(uint32_t op)
{
    if (ea_mode_of(op) == EA_DN)
        return size_of(op) == 4 ? 8 : 4;
    return cycles_dn_to_memory(op);
}

// Bit operations: Z reports the bit's old value (set when it was 0). On a
// data register the operation is long and the bit number is taken mod 32;
// in memory it is a byte and the bit number is taken mod 8. Changing a bit
// in the upper word of a register takes two cycles more.
enum BitOp { BIT_TST = 0, BIT_CHG = 1, BIT_CLR = 2, BIT_SET = 3 };

template <int M, int S, int Kind, bool Immediate> struct BitOperation {
    static int run(uint32_t op)
    {
        uint32_t number = Immediate ? fetch16() : m68k_cpu.r[(op >> 9) & 7];
        number &= S == 4 ? 31 : 7;
        uint32_t bit = 1u << number;
        if constexpr (M == EA_IMM) {
            uint32_t v = ea_read<M, S>(op & 7);
            m68k_cpu.ccr = (m68k_cpu.ccr & ~CCR_Z) | (v & bit ? 0 : CCR_Z);
            return 0;
        }
        uint32_t where = ea_locate<M, S>(op & 7);
        uint32_t v = ea_load<M, S>(where);
        m68k_cpu.ccr = (m68k_cpu.ccr & ~CCR_Z) | (v & bit ? 0 : CCR_Z);
        if constexpr (Kind == BIT_CHG)
            ea_store<M, S>(where, v ^ bit);
        else if constexpr (Kind == BIT_CLR)
            ea_store<M, S>(where, v & ~bit);
        else if constexpr (Kind == BIT_SET)
            ea_store<M, S>(where, v | bit);
        if constexpr (M == EA_DN && Kind != BIT_TST)
            return number >= 16 ? 2 : 0;
        return 0;
    }
};

template <int Kind, bool Immediate> struct BitForm {
    template <int M, int S> using Op = BitOperation<M, S, Kind, Immediate>;
    static M68kHandler pick(uint32_t op)
    {
        int m = ea_mode_of(op);
        return m == EA_DN ? pick_mode<Op, 4>(m) : pick_mode<Op, 1>(m);
    }
    // Dynamic: BTST 6 / 4+, BCHG and BSET 6 / 8+, BCLR 8 / 8+ (register /
    // memory); static forms take four more for the bit number word. BTST
    // Dn,#<data> takes as long as BTST #<n>,Dn.
    static int cycles(uint32_t op)
    {
        int extra = Immediate ? 4 : 0;
        if (ea_mode_of(op) == EA_IMM)
            return 10;
        if (ea_mode_of(op) == EA_DN)
            return (Kind == BIT_TST ? 6 : Kind == BIT_CLR ? 8 : 6) + extra;
        return (Kind == BIT_TST ? 4 : 8) + extra + ea_time(op, 1);
    }
};

const M68kForm forms[] = {
    {"1100 ---0 ss-- ----", "AND <ea>,Dn", EAS_DATA, pick_sized_ea<AndEaDn>, cycles_ea_to_dn},
    {"1100 ---1 ss-- ----", "AND Dn,<ea>", EAS_MEMORY_ALT, pick_sized_ea<AndDnEa>, cycles_dn_to_memory},
    {"1000 ---0 ss-- ----", "OR <ea>,Dn", EAS_DATA, pick_sized_ea<OrEaDn>, cycles_ea_to_dn},
    {"1000 ---1 ss-- ----", "OR Dn,<ea>", EAS_MEMORY_ALT, pick_sized_ea<OrDnEa>, cycles_dn_to_memory},
    {"1011 ---1 ss-- ----", "EOR Dn,<ea>", EAS_DATA_ALT, pick_sized_ea<EorDnEa>, cycles_eor},
    {"0000 0010 ss-- ----", "ANDI #<data>,<ea>", EAS_DATA_ALT, pick_sized_ea<AndImm>, cycles_immediate},
    {"0000 0000 ss-- ----", "ORI #<data>,<ea>", EAS_DATA_ALT, pick_sized_ea<OrImm>, cycles_immediate},
    {"0000 1010 ss-- ----", "EORI #<data>,<ea>", EAS_DATA_ALT, pick_sized_ea<EorImm>, cycles_immediate},
    {"0100 0110 ss-- ----", "NOT <ea>", EAS_DATA_ALT, pick_sized_ea<Not>, cycles_unary},
    {"0000 ---1 00-- ----", "BTST Dn,<ea>", EAS_DATA, BitForm<BIT_TST, false>::pick, BitForm<BIT_TST, false>::cycles},
    {"0000 ---1 01-- ----", "BCHG Dn,<ea>", EAS_DATA_ALT, BitForm<BIT_CHG, false>::pick, BitForm<BIT_CHG, false>::cycles},
    {"0000 ---1 10-- ----", "BCLR Dn,<ea>", EAS_DATA_ALT, BitForm<BIT_CLR, false>::pick, BitForm<BIT_CLR, false>::cycles},
    {"0000 ---1 11-- ----", "BSET Dn,<ea>", EAS_DATA_ALT, BitForm<BIT_SET, false>::pick, BitForm<BIT_SET, false>::cycles},
    {"0000 1000 00-- ----", "BTST #<n>,<ea>", EAS_DATA & ~(1u << EA_IMM), BitForm<BIT_TST, true>::pick, BitForm<BIT_TST, true>::cycles},
    {"0000 1000 01-- ----", "BCHG #<n>,<ea>", EAS_DATA_ALT, BitForm<BIT_CHG, true>::pick, BitForm<BIT_CHG, true>::cycles},
    {"0000 1000 10-- ----", "BCLR #<n>,<ea>", EAS_DATA_ALT, BitForm<BIT_CLR, true>::pick, BitForm<BIT_CLR, true>::cycles},
    {"0000 1000 11-- ----", "BSET #<n>,<ea>", EAS_DATA_ALT, BitForm<BIT_SET, true>::pick, BitForm<BIT_SET, true>::cycles},
};

} // namespace

const M68kFormList m68k_forms_logic = {forms, std::size(forms)};
