// Builds the dispatch table and the base-cycle table from the groups' rows.
#include "core/m68k/decode.h"

M68kHandler m68k_dispatch[0x10000];
uint8_t m68ki_cycles[0x10000];

namespace {

// Opcodes that no form claims: line A and line F emulator traps, and the
// illegal instruction for the rest.
int op_unassigned(uint32_t op)
{
    switch (op >> 12) {
    case 0xA: return m68k_exception_not_executed(VEC_LINE_A);
    case 0xF: return m68k_exception_not_executed(VEC_LINE_F);
    default: return m68k_exception_not_executed(VEC_ILLEGAL);
    }
}

struct Pattern {
    uint32_t mask;  // bits that the pattern fixes
    uint32_t value; // their values
};

Pattern parse_pattern(const char* text)
{
    Pattern p{0, 0};
    int bit = 15;
    for (const char* c = text; *c && bit >= 0; c++) {
        if (*c == ' ')
            continue;
        if (*c == '0' || *c == '1') {
            p.mask |= 1u << bit;
            if (*c == '1')
                p.value |= 1u << bit;
        }
        bit--;
    }
    return p;
}

void apply_forms(const M68kFormList& list)
{
    for (size_t i = 0; i < list.count; i++) {
        const M68kForm& form = list.forms[i];
        Pattern p = parse_pattern(form.pattern);
        for (uint32_t op = 0; op < 0x10000; op++) {
            if ((op & p.mask) != p.value)
                continue;
            if (form.ea_modes && !(form.ea_modes >> ea_mode_of(op) & 1))
                continue;
            M68kHandler h = form.handler(op);
            if (!h)
                continue;
            m68k_dispatch[op] = h;
            m68ki_cycles[op] = (uint8_t)form.cycles(op);
        }
    }
}

} // namespace

void m68k_decode_build()
{
    for (uint32_t op = 0; op < 0x10000; op++) {
        m68k_dispatch[op] = op_unassigned;
        m68ki_cycles[op] = m68ki_exception_cycle_table[VEC_ILLEGAL];
    }
    for (const M68kFormList* list : {&m68k_forms_arith, &m68k_forms_muldiv, &m68k_forms_logic, &m68k_forms_shift,
                                     &m68k_forms_move, &m68k_forms_flow, &m68k_forms_system})
        apply_forms(*list);
}
