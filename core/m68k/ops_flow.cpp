// Program flow: Bcc, BRA, BSR, DBcc, Scc, JMP, JSR, RTS, RTR, TRAP, TRAPV,
// CHK, LINK, UNLK, NOP.
#include <iterator>

#include "core/m68k/ops.h"

namespace {

// Bcc, BRA: an 8-bit displacement in the opcode, or a word after it when
// that is 0; relative to the address after the opcode. Taken 10 cycles,
// not taken 8 (short) or 12 (word).
int op_bcc(uint32_t op)
{
    uint32_t base = m68k_cpu.pc;
    bool word = (op & 0xFF) == 0;
    if (condition_true(op >> 8)) {
        m68k_cpu.pc = base + (word ? sign_extend16(mem_read<2>(base)) : sign_extend8(op));
        return 0;
    }
    if (word) {
        m68k_cpu.pc += 2;
        return 2;
    }
    return -2;
}

int op_bsr(uint32_t op)
{
    uint32_t base = m68k_cpu.pc;
    uint32_t displacement = sign_extend8(op);
    if ((op & 0xFF) == 0) {
        displacement = sign_extend16(fetch16());
    }
    push32(m68k_cpu.pc);
    m68k_cpu.pc = base + displacement;
    return 0;
}

// DBcc Dn,<label>: when cc is false the low word of Dn counts down and the
// branch is taken until it reaches -1. 12 cycles when cc holds, 10 when
// the branch is taken, 14 when the count runs out.
int op_dbcc(uint32_t op)
{
    uint32_t base = m68k_cpu.pc;
    if (condition_true(op >> 8)) {
        m68k_cpu.pc += 2;
        return 2;
    }
    uint32_t n = op & 7;
    uint32_t count = (m68k_cpu.r[n] - 1) & 0xFFFF;
    set_dreg<2>(n, count);
    if (count == 0xFFFF) {
        m68k_cpu.pc += 2;
        return 4;
    }
    m68k_cpu.pc = base + sign_extend16(mem_read<2>(base));
    return 0;
}

// Scc <ea>: all ones when cc holds, else zero; a data register costs two
// cycles more when the condition holds. Memory is read before it is
// written, as the 68000 does.
template <int M, int S> struct Scc {
    static int run(uint32_t op)
    {
        uint32_t where = ea_locate<M, 1>(op & 7);
        bool set = condition_true(op >> 8);
        if constexpr (M != EA_DN)
            ea_load<M, 1>(where);
        ea_store<M, 1>(where, set ? 0xFF : 0);
        return M == EA_DN && set ? 2 : 0;
    }
};


int cycles_scc(uint32_t op) { return ea_mode_of(op) == EA_DN ? 4 : 8 + ea_time(op, 1); }

template <int M, int S> struct Jmp {
    static int run(uint32_t op)
    {
        m68k_cpu.pc = ea_address<M, 4>(op & 7);
        return 0;
    }
};

template <int M, int S> struct Jsr {
    static int run(uint32_t op)
    {
        uint32_t target = ea_address<M, 4>(op & 7);
        push32(m68k_cpu.pc);
        m68k_cpu.pc = target;
        return 0;
    }
};

// By control mode: (An), (d16,An), (d8,An,Xn), (xxx).W, (xxx).L, (d16,PC), (d8,PC,Xn).
int cycles_jmp(uint32_t op)
{
    static constexpr uint8_t t[12] = {0, 0, 8, 0, 0, 10, 14, 10, 12, 10, 14, 0};
    return t[ea_mode_of(op)];
}

int cycles_jsr(uint32_t op)
{
    static constexpr uint8_t t[12] = {0, 0, 16, 0, 0, 18, 22, 18, 20, 18, 22, 0};
    return t[ea_mode_of(op)];
}

int op_rts(uint32_t)
{
    m68k_cpu.pc = pop32();
    return 0;
}

int op_rtr(uint32_t)
{
    m68k_cpu.ccr = pop16() & 0x1F;
    m68k_cpu.pc = pop32();
    return 0;
}

// TRAP #<vector>: vectors 32-47, the next instruction's address stacked.
int op_trap(uint32_t op) { return m68k_exception(VEC_TRAP_0 + (op & 15), m68k_cpu.pc) - 34; }

int op_trapv(uint32_t)
{
    if (m68k_cpu.ccr & CCR_V)
        return m68k_exception(VEC_TRAPV, m68k_cpu.pc) - 4;
    return 0;
}

// CHK <ea>,Dn: traps (vector 6) when the low word of Dn is above the
// operand or below 0. The upper bound is tested first and its trap comes
// two cycles sooner; N shows the sign of Dn when it traps and is kept
// otherwise. Z shows Dn = 0; V and C are cleared.
template <int M, int S> struct Chk {
    static int run(uint32_t op)
    {
        int32_t bound = (int16_t)ea_read<M, 2>(op & 7);
        int32_t value = (int16_t)m68k_cpu.r[(op >> 9) & 7];
        m68k_cpu.ccr &= CCR_X | CCR_N;
        if (value == 0)
            m68k_cpu.ccr |= CCR_Z;
        if (value >= 0 && value <= bound)
            return 0;
        m68k_cpu.ccr = (m68k_cpu.ccr & ~CCR_N) | (value < 0 ? CCR_N : 0);
        int found_early = value > bound ? 2 : 0;
        return m68k_exception(VEC_CHK, m68k_cpu.pc) - 10 - found_early;
    }
};


int cycles_chk(uint32_t op) { return 10 + ea_time(op, 2); }

// LINK An,#<d16>: push An, An = SP, SP += d16. LINK A7 pushes the
// already decremented stack pointer.
int op_link(uint32_t op)
{
    uint32_t n = 8 + (op & 7);
    uint32_t displacement = sign_extend16(fetch16());
    m68k_cpu.r[15] -= 4;
    mem_write<4>(m68k_cpu.r[15], m68k_cpu.r[n]);
    m68k_cpu.r[n] = m68k_cpu.r[15];
    m68k_cpu.r[15] += displacement;
    return 0;
}

// UNLK An: SP = An, then An is popped.
int op_unlk(uint32_t op)
{
    uint32_t n = 8 + (op & 7);
    uint32_t frame = m68k_cpu.r[n];
    uint32_t v = mem_read<4>(frame);
    m68k_cpu.r[15] = frame + 4;
    m68k_cpu.r[n] = v;
    return 0;
}

int op_nop(uint32_t) { return 0; }

const M68kForm forms[] = {
    {"0110 ---- ---- ----", "Bcc <label> / BRA <label>", 0, fixed<op_bcc>, cycles_fixed<10>},
    {"0110 0001 ---- ----", "BSR <label>", 0, fixed<op_bsr>, cycles_fixed<18>},
    {"0101 ---- 1100 1---", "DBcc Dn,<label>", 0, fixed<op_dbcc>, cycles_fixed<10>},
    {"0101 ---- 11-- ----", "Scc <ea>", EAS_DATA_ALT, pick_ea<Scc, 1>, cycles_scc},
    {"0100 1110 11-- ----", "JMP <ea>", EAS_CONTROL, pick_ea<Jmp, 4>, cycles_jmp},
    {"0100 1110 10-- ----", "JSR <ea>", EAS_CONTROL, pick_ea<Jsr, 4>, cycles_jsr},
    {"0100 1110 0111 0101", "RTS", 0, fixed<op_rts>, cycles_fixed<16>},
    {"0100 1110 0111 0111", "RTR", 0, fixed<op_rtr>, cycles_fixed<20>},
    {"0100 1110 0100 ----", "TRAP #<vector>", 0, fixed<op_trap>, cycles_fixed<34>},
    {"0100 1110 0111 0110", "TRAPV", 0, fixed<op_trapv>, cycles_fixed<4>},
    {"0100 ---1 10-- ----", "CHK <ea>,Dn", EAS_DATA, pick_ea<Chk, 2>, cycles_chk},
    {"0100 1110 0101 0---", "LINK An,#<displacement>", 0, fixed<op_link>, cycles_fixed<16>},
    {"0100 1110 0101 1---", "UNLK An", 0, fixed<op_unlk>, cycles_fixed<12>},
    {"0100 1110 0111 0001", "NOP", 0, fixed<op_nop>, cycles_fixed<4>},
};

} // namespace

const M68kFormList m68k_forms_flow = {forms, std::size(forms)};
