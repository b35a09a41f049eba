// Decimal arithmetic, condition codes and the data-dependent times of
// multiply and divide.
#include "core/m68k/alu.h"

namespace {

constexpr bool condition_holds(uint32_t cc, uint32_t nzvc)
{
    bool n = nzvc & CCR_N, z = nzvc & CCR_Z, v = nzvc & CCR_V, c = nzvc & CCR_C;
    switch (cc) {
    case 0: return true;              // T
    case 1: return false;             // F
    case 2: return !c && !z;          // HI
    case 3: return c || z;            // LS
    case 4: return !c;                // CC
    case 5: return c;                 // CS
    case 6: return !z;                // NE
    case 7: return z;                 // EQ
    case 8: return !v;                // VC
    case 9: return v;                 // VS
    case 10: return !n;               // PL
    case 11: return n;                // MI
    case 12: return n == v;           // GE
    case 13: return n != v;           // LT
    case 14: return !z && n == v;     // GT
    default: return z || n != v;      // LE
    }
}

constexpr uint16_t condition_row(uint32_t cc)
{
    uint16_t row = 0;
    for (uint32_t f = 0; f < 16; f++)
        if (condition_holds(cc, f))
            row |= (uint16_t)(1u << f);
    return row;
}

} // namespace

const uint16_t m68k_condition_table[16] = {
    condition_row(0),  condition_row(1),  condition_row(2),  condition_row(3),
    condition_row(4),  condition_row(5),  condition_row(6),  condition_row(7),
    condition_row(8),  condition_row(9),  condition_row(10), condition_row(11),
    condition_row(12), condition_row(13), condition_row(14), condition_row(15),
};

// ABCD: binary sum, then the decimal corrections of the low and the high
// digit. V reports that the correction turned bit 7 on; N is bit 7 of the
// result. Z is only ever cleared, as for ADDX.
uint32_t alu_abcd(uint32_t d, uint32_t s)
{
    uint32_t x = (m68k_cpu.ccr >> 4) & 1;
    uint32_t binary = d + s + x;
    uint32_t r = binary;
    uint32_t c = 0;
    if ((d & 0x0F) + (s & 0x0F) + x > 9)
        r += 6;
    if (r > 0x9F) {
        r += 0x60;
        c = 1;
    }
    uint32_t ccr = (c ? CCR_C | CCR_X : 0) | (r & 0x80 ? CCR_N : 0) | (~binary & r & 0x80 ? CCR_V : 0);
    ccr |= (r & 0xFF) ? 0 : (m68k_cpu.ccr & CCR_Z);
    m68k_cpu.ccr = ccr;
    return r & 0xFF;
}

// SBCD (and NBCD as 0 - s): binary difference, then the decimal
// corrections; V reports that the correction turned bit 7 off.
uint32_t alu_sbcd(uint32_t d, uint32_t s)
{
    uint32_t x = (m68k_cpu.ccr >> 4) & 1;
    uint32_t binary = d - s - x;
    uint32_t r = binary;
    uint32_t c = 0;
    if (((d & 0x0F) - (s & 0x0F) - x) & 0x10)
        r -= 6;
    if (binary & 0x100) {
        r -= 0x60;
        c = 1;
    }
    uint32_t ccr = (c ? CCR_C | CCR_X : 0) | (r & 0x80 ? CCR_N : 0) | (binary & ~r & 0x80 ? CCR_V : 0);
    ccr |= (r & 0xFF) ? 0 : (m68k_cpu.ccr & CCR_Z);
    m68k_cpu.ccr = ccr;
    return r & 0xFF;
}

namespace {

// Bits set in a 16-bit value, without relying on a population-count
// instruction.
int ones16(uint32_t v)
{
    v = v - ((v >> 1) & 0x5555u);
    v = (v & 0x3333u) + ((v >> 2) & 0x3333u);
    v = (v + (v >> 4)) & 0x0F0Fu;
    return (int)((v + (v >> 8)) & 0x1Fu);
}

} // namespace

// MULU: two cycles per one bit of the source.
int alu_mulu_cycles(uint32_t src) { return 2 * ones16(src & 0xFFFFu); }

// MULS: two cycles per change between neighbouring bits of the source
// with a 0 appended below bit 0.
int alu_muls_cycles(uint32_t src) { return 2 * ones16((src ^ (src << 1)) & 0xFFFFu); }

// DIVU: 10 cycles when the quotient overflows (found at once); otherwise
// a 15-step shift-and-subtract whose steps cost more when the partial
// remainder does not need the subtraction.
int alu_divu_cycles(uint32_t dividend, uint32_t divisor)
{
    if ((dividend >> 16) >= divisor)
        return 10;
    int steps = 38;
    uint32_t shifted = divisor << 16;
    for (int i = 0; i < 15; i++) {
        uint32_t before = dividend;
        dividend <<= 1;
        if (before & 0x80000000u) {
            dividend -= shifted;
        } else {
            steps += 2;
            if (dividend >= shifted) {
                dividend -= shifted;
                steps--;
            }
        }
    }
    return steps * 2;
}

// DIVS: works on magnitudes. The sign handling costs a little; a quotient
// whose magnitude needs 16 bits or more is found at once; otherwise each 0
// among bits 15-1 of the magnitude of the quotient costs one step more.
int alu_divs_cycles(uint32_t dividend, uint32_t divisor)
{
    bool negative_dividend = dividend & 0x80000000u, negative_divisor = divisor & 0x8000u;
    uint32_t adividend = negative_dividend ? 0u - dividend : dividend;
    uint32_t adivisor = negative_divisor ? 0x10000u - (divisor & 0xFFFFu) : divisor & 0xFFFFu;
    int steps = negative_dividend ? 7 : 6;
    if ((adividend >> 15) >= adivisor)
        return (steps + 2) * 2;
    steps += 55;
    if (!negative_divisor)
        steps += negative_dividend ? 1 : -1;
    uint32_t quotient = adividend / adivisor;
    for (int i = 0; i < 15; i++) {
        if (!(quotient & 0x8000))
            steps++;
        quotient <<= 1;
    }
    return steps * 2;
}
