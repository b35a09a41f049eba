// Routines that every library and device of the emulated system shares:
// memory access as the CPU sees it, strings, exec lists and jump tables.
#include "core/os/hle.h"
#include "core/os/structs.h"

#include "core/machine/amiga.h"
#include "core/machine/mem.h"

uint32_t hle_r32(Machine& m, uint32_t address)
{
    return mem_read32(m, address);
}

uint16_t hle_r16(Machine& m, uint32_t address)
{
    return mem_read16(m, address);
}

int32_t hle_r16s(Machine& m, uint32_t address)
{
    return (int16_t)mem_read16(m, address);
}

uint8_t hle_r8(Machine& m, uint32_t address)
{
    return mem_read8(m, address);
}

void hle_w32(Machine& m, uint32_t address, uint32_t value)
{
    mem_write32(m, address, value);
}

void hle_w16(Machine& m, uint32_t address, uint16_t value)
{
    mem_write16(m, address, value);
}

void hle_w8(Machine& m, uint32_t address, uint8_t value)
{
    mem_write8(m, address, value);
}

int hle_strcmp(Machine& m, uint32_t address, const char* text)
{
    for (uint32_t i = 0;; i++) {
        uint8_t c = hle_r8(m, address + i);
        if (c != (uint8_t)text[i])
            return 1;
        if (c == 0)
            return 0;
    }
}

uint32_t hle_string(Machine& m, uint32_t address, const char* text)
{
    uint32_t i = 0;
    do
        hle_w8(m, address + i, (uint8_t)text[i]);
    while (text[i++]);
    return address;
}

void hle_name(Machine& m, uint32_t address, char out[64])
{
    int i = 0;
    for (; i < 63; i++) {
        out[i] = (char)hle_r8(m, address + (uint32_t)i);
        if (!out[i])
            return;
    }
    out[i] = 0;
}

// The node whose successor is 0 is the list's tail.
void hle_new_list(Machine& m, uint32_t list, uint8_t type)
{
    hle_w32(m, list + LH_HEAD, list + LH_TAIL);
    hle_w32(m, list + LH_TAIL, 0);
    hle_w32(m, list + LH_TAILPRED, list);
    hle_w8(m, list + LH_TYPE, type);
}

void hle_add_tail(Machine& m, uint32_t list, uint32_t node)
{
    uint32_t last = hle_r32(m, list + LH_TAILPRED);
    hle_w32(m, node + LN_SUCC, list + LH_TAIL);
    hle_w32(m, node + LN_PRED, last);
    hle_w32(m, last + LN_SUCC, node);
    hle_w32(m, list + LH_TAILPRED, node);
}

void hle_remove(Machine& m, uint32_t node)
{
    uint32_t succ = hle_r32(m, node + LN_SUCC);
    uint32_t pred = hle_r32(m, node + LN_PRED);
    hle_w32(m, pred + LN_SUCC, succ);
    hle_w32(m, succ + LN_PRED, pred);
}

uint32_t hle_rem_head(Machine& m, uint32_t list)
{
    uint32_t head = hle_r32(m, list + LH_HEAD);
    uint32_t succ = hle_r32(m, head + LN_SUCC);
    if (!succ)
        return 0;
    hle_w32(m, list + LH_HEAD, succ);
    hle_w32(m, succ + LN_PRED, list);
    return head;
}

void hle_enqueue(Machine& m, uint32_t list, uint32_t node)
{
    int8_t pri = (int8_t)hle_r8(m, node + LN_PRI);
    uint32_t at = hle_r32(m, list + LH_HEAD);
    for (int steps = 0; hle_r32(m, at + LN_SUCC) && (int8_t)hle_r8(m, at + LN_PRI) >= pri; steps++) {
        if (steps == LIST_WALK_LIMIT) {
            amiga_fatal(m, "exec list at 0x%06X does not end", list & 0xFFFFFF);
            return;
        }
        at = hle_r32(m, at + LN_SUCC);
    }
    uint32_t pred = hle_r32(m, at + LN_PRED);
    hle_w32(m, node + LN_SUCC, at);
    hle_w32(m, node + LN_PRED, pred);
    hle_w32(m, pred + LN_SUCC, node);
    hle_w32(m, at + LN_PRED, node);
}

// mp_SigTask holds the Interrupt (mp_SoftInt) of a PA_SOFTINT port.
void hle_put_msg(Machine& m, uint32_t port, uint32_t message)
{
    hle_add_tail(m, port + MP_MSGLIST, message);
    uint32_t target = hle_r32(m, port + MP_SIGTASK);
    if (!target)
        return;
    switch (hle_r8(m, port + MP_FLAGS) & 3) {
    case PA_SIGNAL: {
        uint32_t bit = hle_r8(m, port + MP_SIGBIT) & 31;
        hle_w32(m, target + TC_SIGRECVD, hle_r32(m, target + TC_SIGRECVD) | 1u << bit);
        break;
    }
    case PA_SOFTINT:
        hle_cause(m, target);
        break;
    default: // PA_IGNORE (and mode 3, which exec does not define): only queued
        break;
    }
}

void hle_jump_table(Machine& m, uint32_t base, uint32_t negsize, uint32_t page)
{
    // lib_NegSize is a 16-bit field.
    for (uint32_t k = 6; k <= negsize && k < 0x10000; k += 6) {
        hle_w16(m, base - k, JMP_ABSOLUTE);
        hle_w32(m, base - k + 2, hle_vector_entry(page, k));
    }
}
