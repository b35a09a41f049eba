// Routines that every library and device of the emulated system shares:
// memory access as the CPU sees it, strings, exec lists and jump tables.
#include "core/os/hle.h"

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

// Node: ln_Succ +0, ln_Pred +4, ln_Type +8, ln_Pri +9, ln_Name +10.
// List: lh_Head +0, lh_Tail +4 (always 0), lh_TailPred +8, lh_Type +12. The
// header doubles as the first and last node, so the node whose successor is
// 0 is the list's tail.
void hle_new_list(Machine& m, uint32_t list, uint8_t type)
{
    hle_w32(m, list, list + 4);
    hle_w32(m, list + 4, 0);
    hle_w32(m, list + 8, list);
    hle_w8(m, list + 12, type);
}

void hle_add_tail(Machine& m, uint32_t list, uint32_t node)
{
    uint32_t last = hle_r32(m, list + 8);
    hle_w32(m, node, list + 4);
    hle_w32(m, node + 4, last);
    hle_w32(m, last, node);
    hle_w32(m, list + 8, node);
}

void hle_remove(Machine& m, uint32_t node)
{
    uint32_t succ = hle_r32(m, node);
    uint32_t pred = hle_r32(m, node + 4);
    hle_w32(m, pred, succ);
    hle_w32(m, succ + 4, pred);
}

uint32_t hle_rem_head(Machine& m, uint32_t list)
{
    uint32_t head = hle_r32(m, list);
    uint32_t succ = hle_r32(m, head);
    if (!succ)
        return 0;
    hle_w32(m, list, succ);
    hle_w32(m, succ + 4, list);
    return head;
}

// A guest list that loops back on itself would keep the walk going for
// ever; no list of a running system comes near this many nodes.
constexpr int LIST_WALK_LIMIT = 0x10000;

void hle_enqueue(Machine& m, uint32_t list, uint32_t node)
{
    int8_t pri = (int8_t)hle_r8(m, node + 9);
    uint32_t at = hle_r32(m, list);
    for (int steps = 0; hle_r32(m, at) && (int8_t)hle_r8(m, at + 9) >= pri; steps++) {
        if (steps == LIST_WALK_LIMIT) {
            amiga_fatal(m, "exec list at 0x%06X does not end", list & 0xFFFFFF);
            return;
        }
        at = hle_r32(m, at);
    }
    uint32_t pred = hle_r32(m, at + 4);
    hle_w32(m, node, at);
    hle_w32(m, node + 4, pred);
    hle_w32(m, pred, node);
    hle_w32(m, at + 4, node);
}

// MsgPort: mp_Flags +14, mp_SigBit +15, mp_SigTask +16 (mp_SoftInt for a
// PA_SOFTINT port), mp_MsgList +20.
void hle_put_msg(Machine& m, uint32_t port, uint32_t message)
{
    hle_add_tail(m, port + 20, message);
    uint32_t target = hle_r32(m, port + 16);
    if (!target)
        return;
    switch (hle_r8(m, port + 14) & 3) {
    case 0: { // PA_SIGNAL
        uint32_t bit = hle_r8(m, port + 15) & 31;
        hle_w32(m, target + 26, hle_r32(m, target + 26) | 1u << bit);
        break;
    }
    case 1: // PA_SOFTINT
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
        hle_w16(m, base - k, 0x4EF9); // JMP absolute long
        hle_w32(m, base - k + 2, HLE_BASE + page * 0x1000 + k);
    }
}

void hle_res_build(Machine&) {}

void hle_timer_vblank(Machine&) {}
