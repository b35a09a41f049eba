// Multiply, divide and decimal arithmetic: MULU, MULS, DIVU, DIVS, ABCD,
// SBCD, NBCD.
#include <iterator>

#include "core/m68k/ops.h"

namespace {

// MULU, MULS <ea>,Dn: 16 x 16 -> 32 bits.
template <int M, int S, bool Signed> struct Multiply {
    static int run(uint32_t op)
    {
        uint32_t s = ea_read<M, 2>(op & 7);
        uint32_t n = (op >> 9) & 7;
        uint32_t r;
        if constexpr (Signed)
            r = (uint32_t)((int32_t)(int16_t)s * (int32_t)(int16_t)m68k_cpu.r[n]);
        else
            r = s * (m68k_cpu.r[n] & 0xFFFF);
        m68k_cpu.r[n] = alu_logic<4>(r);
        return Signed ? alu_muls_cycles(s) : alu_mulu_cycles(s);
    }
};
template <int M, int S> using Mulu = Multiply<M, S, false>;
template <int M, int S> using Muls = Multiply<M, S, true>;

// The divide time measured from a base of 76 (DIVU) or 120 (DIVS), the
// entries in m68ki_cycles.
constexpr int DIVU_BASE = 76, DIVS_BASE = 120;

// A zero divisor traps (vector 5) after the operand fetch; the stacked PC
// is the next instruction.
int divide_by_zero(int base)
{
    m68k_cpu.ccr &= CCR_X;
    return m68k_exception(VEC_ZERO_DIVIDE, m68k_cpu.pc) - base;
}

// DIVU, DIVS <ea>,Dn: 32 / 16 -> 16-bit quotient (low word) and remainder
// (high word). When the quotient does not fit, V is set, C cleared, N and Z
// kept, and Dn is left alone.
template <int M, int S, bool Signed> struct Divide {
    static int run(uint32_t op)
    {
        uint32_t s = ea_read<M, 2>(op & 7);
        uint32_t n = (op >> 9) & 7;
        uint32_t dividend = m68k_cpu.r[n];
        int base = Signed ? DIVS_BASE : DIVU_BASE;
        if (s == 0)
            return divide_by_zero(base);
        int cycles = Signed ? alu_divs_cycles(dividend, s) : alu_divu_cycles(dividend, s);
        uint32_t quotient, remainder;
        bool overflow;
        if constexpr (Signed) {
            // The magnitudes are divided; a quotient of 0x8000 or more in
            // magnitude overflows, -32768 included.
            bool negative_dividend = dividend & 0x80000000u, negative_divisor = s & 0x8000u;
            uint32_t adividend = negative_dividend ? 0u - dividend : dividend;
            uint32_t adivisor = negative_divisor ? 0x10000u - s : s;
            quotient = adividend / adivisor;
            remainder = adividend % adivisor;
            overflow = quotient > 0x7FFF;
            if (negative_dividend != negative_divisor)
                quotient = 0u - quotient;
            if (negative_dividend)
                remainder = 0u - remainder;
        } else {
            quotient = dividend / s;
            remainder = dividend % s;
            overflow = quotient > 0xFFFF;
        }
        if (overflow) {
            m68k_cpu.ccr = (m68k_cpu.ccr & (CCR_X | CCR_N | CCR_Z)) | CCR_V;
        } else {
            m68k_cpu.r[n] = (remainder << 16) | (quotient & 0xFFFF);
            alu_logic<2>(quotient);
        }
        return cycles - base;
    }
};
template <int M, int S> using Divu = Divide<M, S, false>;
template <int M, int S> using Divs = Divide<M, S, true>;

int cycles_multiply(uint32_t op) { return 38 + ea_time(op, 2); }
int cycles_divu(uint32_t op) { return DIVU_BASE + ea_time(op, 2); }
int cycles_divs(uint32_t op) { return DIVS_BASE + ea_time(op, 2); }

// ABCD, SBCD Dy,Dx and -(Ay),-(Ax).
template <int M, int S, bool Sub> struct Decimal {
    static int run(uint32_t op)
    {
        uint32_t ry = op & 7, rx = (op >> 9) & 7;
        if constexpr (M == EA_DN) {
            uint32_t s = m68k_cpu.r[ry] & 0xFF, d = m68k_cpu.r[rx] & 0xFF;
            set_dreg<1>(rx, Sub ? alu_sbcd(d, s) : alu_abcd(d, s));
        } else {
            uint32_t s = mem_read<1>(ea_address<EA_PD, 1>(ry));
            uint32_t dst = ea_address<EA_PD, 1>(rx);
            uint32_t d = mem_read<1>(dst);
            mem_write<1>(dst, Sub ? alu_sbcd(d, s) : alu_abcd(d, s));
        }
        return 0;
    }
};
template <int M, int S> using Abcd = Decimal<M, S, false>;
template <int M, int S> using Sbcd = Decimal<M, S, true>;

template <template <int, int> class Op> M68kHandler pick_decimal(uint32_t op)
{
    return pick_mode<Op, 1>(op & 8 ? EA_PD : EA_DN);
}

int cycles_decimal(uint32_t op) { return op & 8 ? 18 : 6; }

struct OpNbcd {
    template <int S> static uint32_t apply(uint32_t v) { return alu_sbcd(0, v); }
};
template <int M, int S> using Nbcd = UnaryEa<M, S, OpNbcd>;

int cycles_nbcd(uint32_t op) { return ea_mode_of(op) == EA_DN ? 6 : 8 + ea_time(op, 1); }

const M68kForm forms[] = {
    {"1100 ---0 11-- ----", "MULU <ea>,Dn", EAS_DATA, pick_ea<Mulu, 2>, cycles_multiply},
    {"1100 ---1 11-- ----", "MULS <ea>,Dn", EAS_DATA, pick_ea<Muls, 2>, cycles_multiply},
    {"1000 ---0 11-- ----", "DIVU <ea>,Dn", EAS_DATA, pick_ea<Divu, 2>, cycles_divu},
    {"1000 ---1 11-- ----", "DIVS <ea>,Dn", EAS_DATA, pick_ea<Divs, 2>, cycles_divs},
    {"1100 ---1 0000 m---", "ABCD Dy,Dx / -(Ay),-(Ax)", 0, pick_decimal<Abcd>, cycles_decimal},
    {"1000 ---1 0000 m---", "SBCD Dy,Dx / -(Ay),-(Ax)", 0, pick_decimal<Sbcd>, cycles_decimal},
    {"0100 1000 00-- ----", "NBCD <ea>", EAS_DATA_ALT, pick_ea<Nbcd, 1>, cycles_nbcd},
};

} // namespace

const M68kFormList m68k_forms_muldiv = {forms, std::size(forms)};
