// Status register and system control: MOVE to/from SR, MOVE to CCR,
// ANDI/ORI/EORI to CCR and SR, MOVE USP, RTE, STOP, RESET. Everything that
// can change the S bit or the interrupt mask is privileged.
#include <iterator>

#include "core/m68k/ops.h"

namespace {

bool supervisor() { return m68k_cpu.sr & SR_S; }

int privilege_violation() { return m68k_exception_not_executed(VEC_PRIVILEGE); }

// MOVE SR,<ea>: not privileged on the 68000. Memory is read before it is
// written.
template <int M, int S> struct MoveFromSr {
    static int run(uint32_t op)
    {
        uint32_t where = ea_locate<M, 2>(op & 7);
        if constexpr (M != EA_DN)
            ea_load<M, 2>(where);
        ea_store<M, 2>(where, get_sr());
        return 0;
    }
};

int cycles_move_from_sr(uint32_t op) { return ea_mode_of(op) == EA_DN ? 6 : 8 + ea_time(op, 2); }

template <int M, int S> struct MoveToCcr {
    static int run(uint32_t op)
    {
        m68k_cpu.ccr = ea_read<M, 2>(op & 7) & 0x1F;
        return 0;
    }
};

template <int M, int S> struct MoveToSr {
    static int run(uint32_t op)
    {
        if (!supervisor())
            return privilege_violation();
        set_sr(ea_read<M, 2>(op & 7));
        return 0;
    }
};

int cycles_move_to_sr(uint32_t op) { return 12 + ea_time(op, 2); }

// ANDI, ORI, EORI #<data>,CCR and #<data>,SR.
enum LogicOp { LOGIC_AND, LOGIC_OR, LOGIC_EOR };

uint32_t apply_logic(int kind, uint32_t a, uint32_t b)
{
    switch (kind) {
    case LOGIC_AND: return a & b;
    case LOGIC_OR: return a | b;
    default: return a ^ b;
    }
}

template <int Kind> int op_logic_to_ccr(uint32_t)
{
    uint32_t imm = fetch16();
    m68k_cpu.ccr = apply_logic(Kind, m68k_cpu.ccr, imm) & 0x1F;
    return 0;
}

template <int Kind> int op_logic_to_sr(uint32_t)
{
    if (!supervisor())
        return privilege_violation();
    uint32_t imm = fetch16();
    set_sr(apply_logic(Kind, get_sr(), imm));
    return 0;
}

// MOVE An,USP and MOVE USP,An (bit 3).
int op_move_usp(uint32_t op)
{
    if (!supervisor())
        return privilege_violation();
    uint32_t& an = m68k_cpu.r[8 + (op & 7)];
    if (op & 8)
        an = m68k_cpu.other_sp;
    else
        m68k_cpu.other_sp = an;
    return 0;
}

// RTE: SR and PC from the six-byte frame; the new SR may leave
// supervisor state and so switch stacks.
int op_rte(uint32_t)
{
    if (!supervisor())
        return privilege_violation();
    uint32_t sr = pop16();
    m68k_cpu.pc = pop32();
    set_sr(sr);
    return 0;
}

// STOP #<data>: loads SR and waits for an interrupt, which the emulation
// enters itself.
int op_stop(uint32_t)
{
    if (!supervisor())
        return privilege_violation();
    set_sr(fetch16());
    m68k_cpu.stopped = M68K_STOPPED;
    return 0;
}

// RESET asserts the reset line for 124 cycles; no device listens here.
int op_reset(uint32_t)
{
    if (!supervisor())
        return privilege_violation();
    return 0;
}

const M68kForm forms[] = {
    {"0100 0000 11-- ----", "MOVE SR,<ea>", EAS_DATA_ALT, pick_ea<MoveFromSr, 2>, cycles_move_from_sr},
    {"0100 0100 11-- ----", "MOVE <ea>,CCR", EAS_DATA, pick_ea<MoveToCcr, 2>, cycles_move_to_sr},
    {"0100 0110 11-- ----", "MOVE <ea>,SR", EAS_DATA, pick_ea<MoveToSr, 2>, cycles_move_to_sr},
    {"0000 0010 0011 1100", "ANDI #<data>,CCR", 0, fixed<op_logic_to_ccr<LOGIC_AND>>, cycles_fixed<20>},
    {"0000 0000 0011 1100", "ORI #<data>,CCR", 0, fixed<op_logic_to_ccr<LOGIC_OR>>, cycles_fixed<20>},
    {"0000 1010 0011 1100", "EORI #<data>,CCR", 0, fixed<op_logic_to_ccr<LOGIC_EOR>>, cycles_fixed<20>},
    {"0000 0010 0111 1100", "ANDI #<data>,SR", 0, fixed<op_logic_to_sr<LOGIC_AND>>, cycles_fixed<20>},
    {"0000 0000 0111 1100", "ORI #<data>,SR", 0, fixed<op_logic_to_sr<LOGIC_OR>>, cycles_fixed<20>},
    {"0000 1010 0111 1100", "EORI #<data>,SR", 0, fixed<op_logic_to_sr<LOGIC_EOR>>, cycles_fixed<20>},
    {"0100 1110 0110 ----", "MOVE An,USP / MOVE USP,An", 0, fixed<op_move_usp>, cycles_fixed<4>},
    {"0100 1110 0111 0011", "RTE", 0, fixed<op_rte>, cycles_fixed<20>},
    {"0100 1110 0111 0010", "STOP #<data>", 0, fixed<op_stop>, cycles_fixed<4>},
    {"0100 1110 0111 0000", "RESET", 0, fixed<op_reset>, cycles_fixed<132>},
};

} // namespace

const M68kFormList m68k_forms_system = {forms, std::size(forms)};
