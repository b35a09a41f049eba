// Binary arithmetic: ADD, SUB, CMP and their address, immediate, quick and
// extended forms, NEG and NEGX.
#include <iterator>

#include "core/m68k/ops.h"

namespace {

// Supplies the arithmetic rows of the instruction table. Each row joins an opcode pattern and a
// set of addressing modes with a picker, which turns an opcode into a handler instantiated for its
// mode and size, and with a function giving the base cycles. The handlers work on the shared
// register file in m68k_cpu, and the alu_ helpers set the flags. A handler's return value corrects
// the base cycles; these return 0 because their cost follows from the opcode alone.
template <int M, int S> using AddEaDn = EaToDn<M, S, OpAdd>;
template <int M, int S> using SubEaDn = EaToDn<M, S, OpSub>;
template <int M, int S> using CmpEaDn = EaToDn<M, S, OpCmp>;
template <int M, int S> using AddDnEa = DnToEa<M, S, OpAdd>;
template <int M, int S> using SubDnEa = DnToEa<M, S, OpSub>;
template <int M, int S> using AddImm = ImmToEa<M, S, OpAdd>;
template <int M, int S> using SubImm = ImmToEa<M, S, OpSub>;
template <int M, int S> using CmpImm = ImmToEa<M, S, OpCmp>;

// ADDA, SUBA, CMPA <ea>,An: a word source is sign-extended and the whole
// address register takes part; ADDA and SUBA leave the flags alone.
enum AddressOp { ADDRESS_ADD, ADDRESS_SUB, ADDRESS_CMP };

template <int M, int S, int Kind> struct AddressArith {
    static int run(uint32_t op)
    {
        // The source is read before An is used, so in ADDA.W (A0)+,A0 the increment is already
        // part of the value added to.
        uint32_t s = ea_read<M, S>(op & 7);
        // Word 0xFFFE becomes 0xFFFFFFFE, so ADDA.W lowers An by 2.
        if constexpr (S == 2)
            s = sign_extend16(s);
        uint32_t& an = m68k_cpu.r[8 + ((op >> 9) & 7)];
        if constexpr (Kind == ADDRESS_ADD)
            an += s;
        else if constexpr (Kind == ADDRESS_SUB)
            an -= s;
        else
            alu_cmp<4>(an, s);
        return 0;
    }
};
template <int M, int S> using Adda = AddressArith<M, S, ADDRESS_ADD>;
template <int M, int S> using Suba = AddressArith<M, S, ADDRESS_SUB>;
template <int M, int S> using Cmpa = AddressArith<M, S, ADDRESS_CMP>;

// Size of ADDA, SUBA, CMPA: bit 8.
template <template <int, int> class Op> M68kHandler pick_address(uint32_t op)
{
    // Bits 7-6 are fixed at 11 in these forms, so the usual size field cannot tell word from long.
    return pick_size_mode<Op>(op & 0x100 ? 4 : 2, ea_mode_of(op));
}

int cycles_address(uint32_t op)
{
    if (!(op & 0x100))
        return 8 + ea_time(op, 2);
    // ADDA.L D0,A1 takes 6 + 0 + 2 = 8 cycles, ADDA.L (A0),A1 takes 6 + 8 = 14.
    return 6 + ea_time(op, 4) + (ea_is_register_or_immediate(op) ? 2 : 0);
}

int cycles_cmpa(uint32_t op) { return 6 + ea_time(op, op & 0x100 ? 4 : 2); }

// Cheaper than cycles_immediate for memory and long registers, because a compare writes nothing
// back.
int cycles_cmpi(uint32_t op)
{
    int size = size_of(op);
    if (ea_mode_of(op) == EA_DN)
        return size == 4 ? 14 : 8;
    return (size == 4 ? 12 : 8) + ea_time(op, size);
}

// ADDQ, SUBQ #<1-8>,<ea>: to an address register the whole register
// changes whatever the size, and the flags are left alone.
template <int M, int S, bool Sub> struct Quick {
    static int run(uint32_t op)
    {
        uint32_t q = (op >> 9) & 7;
        // Three bits cannot hold 8, so a field of 0 stands for it.
        if (q == 0)
            q = 8;
        if constexpr (M == EA_AN) {
            uint32_t& an = m68k_cpu.r[8 + (op & 7)];
            // No alu_ helper here, as those would change the flags. ADDQ.W #1 on 0x0000FFFF gives
            // 0x00010000.
            an = Sub ? an - q : an + q;
        } else {
            // The address is worked out once and used for both load and store, so (An)+ and -(An)
            // move the register a single time.
            uint32_t where = ea_locate<M, S>(op & 7);
            uint32_t d = ea_load<M, S>(where);
            ea_store<M, S>(where, Sub ? alu_sub<S>(d, q) : alu_add<S>(d, q));
        }
        return 0;
    }
};
template <int M, int S> using Addq = Quick<M, S, false>;
template <int M, int S> using Subq = Quick<M, S, true>;

int cycles_quick(uint32_t op)
{
    int size = size_of(op);
    int m = ea_mode_of(op);
    if (m == EA_AN)
        return 8;
    if (m == EA_DN)
        return size == 4 ? 8 : 4;
    return (size == 4 ? 12 : 8) + ea_time(op, size);
}

// ADDX, SUBX Dy,Dx and -(Ay),-(Ax): bit 3 picks the memory form.
template <int M, int S, bool Sub> struct Extended {
    static int run(uint32_t op)
    {
        uint32_t ry = op & 7, rx = (op >> 9) & 7;
        if constexpr (M == EA_DN) {
            uint32_t s = m68k_cpu.r[ry] & size_mask<S>, d = m68k_cpu.r[rx] & size_mask<S>;
            set_dreg<S>(rx, Sub ? alu_subx<S>(d, s) : alu_addx<S>(d, s));
        } else {
            // Ay is decremented and read before Ax. With both fields naming A0 = 0x1008, a long
            // operation takes its source at 0x1004 and its destination at 0x1000. Stepping
            // downwards walks a big-endian number from its low end, the direction in which the
            // carry in X travels.
            uint32_t s = mem_read<S>(ea_address<EA_PD, S>(ry));
            uint32_t dst = ea_address<EA_PD, S>(rx);
            uint32_t d = mem_read<S>(dst);
            mem_write<S>(dst, Sub ? alu_subx<S>(d, s) : alu_addx<S>(d, s));
        }
        return 0;
    }
};
template <int M, int S> using Addx = Extended<M, S, false>;
template <int M, int S> using Subx = Extended<M, S, true>;

template <template <int, int> class Op> M68kHandler pick_extended(uint32_t op)
{
    // The mode comes from bit 3 alone; the pattern fixes bits 5-4 at 0.
    return pick_size_mode<Op>(size_of(op), op & 8 ? EA_PD : EA_DN);
}

// These totals already include both predecrements and all bus accesses, so no ea_time is added.
int cycles_extended(uint32_t op)
{
    bool is_long = size_of(op) == 4;
    if (op & 8)
        return is_long ? 30 : 18;
    return is_long ? 8 : 4;
}

// CMPM (Ay)+,(Ax)+
template <int M, int S> struct Cmpm {
    // M is ignored: bit 3 is set in the CMPM pattern, so pick_extended passes EA_PD, yet both
    // operands are postincrement. The source goes first; CMPM.W (A0)+,(A0)+ from 0x1000 compares
    // the word at 0x1002 with the one at 0x1000.
    static int run(uint32_t op)
    {
        uint32_t s = mem_read<S>(ea_address<EA_PI, S>(op & 7));
        uint32_t d = mem_read<S>(ea_address<EA_PI, S>((op >> 9) & 7));
        alu_cmp<S>(d, s);
        return 0;
    }
};

int cycles_cmpm(uint32_t op) { return size_of(op) == 4 ? 20 : 12; }

struct OpNeg {
    template <int S> static uint32_t apply(uint32_t v) { return alu_sub<S>(0, v); }
};
// Computes 0 - v - X: a zero byte with X set becomes 0xFF, which carries a borrow through a
// multi-word negate.
struct OpNegx {
    template <int S> static uint32_t apply(uint32_t v) { return alu_subx<S>(0, v); }
};
template <int M, int S> using Neg = UnaryEa<M, S, OpNeg>;
template <int M, int S> using Negx = UnaryEa<M, S, OpNegx>;

// Some patterns overlap and the mode sets keep them apart. ADD Dn,<ea> accepts memory modes only,
// which leaves its Dn and An encodings to ADDX; SUB and SUBX divide theirs the same way. Rows with
// 0 for the set have no general <ea> field.
const M68kForm forms[] = {
    {"1101 ---0 ss-- ----", "ADD <ea>,Dn", EAS_ALL, pick_sized_ea_no_byte_an<AddEaDn>, cycles_ea_to_dn},
    {"1101 ---1 ss-- ----", "ADD Dn,<ea>", EAS_MEMORY_ALT, pick_sized_ea<AddDnEa>, cycles_dn_to_memory},
    {"1001 ---0 ss-- ----", "SUB <ea>,Dn", EAS_ALL, pick_sized_ea_no_byte_an<SubEaDn>, cycles_ea_to_dn},
    {"1001 ---1 ss-- ----", "SUB Dn,<ea>", EAS_MEMORY_ALT, pick_sized_ea<SubDnEa>, cycles_dn_to_memory},
    {"1011 ---0 ss-- ----", "CMP <ea>,Dn", EAS_ALL, pick_sized_ea_no_byte_an<CmpEaDn>, cycles_cmp_ea_dn},
    {"1101 ---s 11-- ----", "ADDA <ea>,An", EAS_ALL, pick_address<Adda>, cycles_address},
    {"1001 ---s 11-- ----", "SUBA <ea>,An", EAS_ALL, pick_address<Suba>, cycles_address},
    {"1011 ---s 11-- ----", "CMPA <ea>,An", EAS_ALL, pick_address<Cmpa>, cycles_cmpa},
    {"0000 0110 ss-- ----", "ADDI #<data>,<ea>", EAS_DATA_ALT, pick_sized_ea<AddImm>, cycles_immediate},
    {"0000 0100 ss-- ----", "SUBI #<data>,<ea>", EAS_DATA_ALT, pick_sized_ea<SubImm>, cycles_immediate},
    {"0000 1100 ss-- ----", "CMPI #<data>,<ea>", EAS_DATA_ALT, pick_sized_ea<CmpImm>, cycles_cmpi},
    {"0101 ---0 ss-- ----", "ADDQ #<data>,<ea>", EAS_ALTERABLE, pick_sized_ea_no_byte_an<Addq>, cycles_quick},
    {"0101 ---1 ss-- ----", "SUBQ #<data>,<ea>", EAS_ALTERABLE, pick_sized_ea_no_byte_an<Subq>, cycles_quick},
    {"1101 ---1 ss00 m---", "ADDX Dy,Dx / -(Ay),-(Ax)", 0, pick_extended<Addx>, cycles_extended},
    {"1001 ---1 ss00 m---", "SUBX Dy,Dx / -(Ay),-(Ax)", 0, pick_extended<Subx>, cycles_extended},
    {"1011 ---1 ss00 1---", "CMPM (Ay)+,(Ax)+", 0, pick_extended<Cmpm>, cycles_cmpm},
    {"0100 0100 ss-- ----", "NEG <ea>", EAS_DATA_ALT, pick_sized_ea<Neg>, cycles_unary},
    {"0100 0000 ss-- ----", "NEGX <ea>", EAS_DATA_ALT, pick_sized_ea<Negx>, cycles_unary},
};

} // namespace

const M68kFormList m68k_forms_arith = {forms, std::size(forms)};
