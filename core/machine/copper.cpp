// The copper: a list of MOVE, WAIT and SKIP instructions in chip RAM, run in
// the even colour-clock slots of each line that bitplane DMA leaves free.
#include "core/machine/amiga.h"
#include "core/machine/custom.h"
#include "core/machine/mem.h"

void copper_restart(Machine& m, int list)
{
    CopperState& c = m.copper;
    c.pc = list == 2 ? c.cop2lc : c.cop1lc;
    c.phase = COPPER_FETCH1;
}

// The beam position masks of a WAIT or SKIP. Bit 7 of the vertical position
// cannot be masked; bit 0 of the horizontal position is never compared.
struct BeamCompare {
    int vp; // VP AND VM: the awaited line, low 8 bits
    int hp; // HP AND HM: the awaited colour clock
    int vm; // VM: vertical compare mask
    int hm; // HM: horizontal compare mask
};

static BeamCompare beam_compare(const CopperState& c)
{
    BeamCompare b;
    b.vm = (c.ir2 >> 8) | 0x80;
    b.hm = c.ir2 & 0xFE;
    b.vp = (c.ir1 >> 8) & b.vm;
    b.hp = c.ir1 & 0xFE & b.hm;
    return b;
}

// A MOVE below 0x040 (or below 0x080 without the danger bit) would reach the
// disk, beam and copper registers: the copper stops instead.
static bool move_allowed(const CopperState& c, uint32_t reg)
{
    return reg >= 0x080 || (reg >= 0x040 && c.cdang);
}

// The second word of an instruction has arrived: carry it out. Returns 0 when
// the copper stopped without using the slot.
static int copper_execute(Machine& m, int line)
{
    CopperState& c = m.copper;
    if (c.ir1 & 1) {
        if (!(c.ir2 & 1)) { // WAIT
            c.phase = COPPER_WAIT_START;
            return 1;
        }
        // SKIP compares the raw position, without the end-of-line rule of WAIT.
        BeamCompare b = beam_compare(c);
        int beam_v = line & b.vm;
        int beam_h = c.hpos & b.hm;
        if (beam_v > b.vp || (beam_v == b.vp && beam_h >= b.hp))
            c.pc = (c.pc + 4) & 0x1FFFFE;
        return 1;
    }
    uint32_t reg = c.ir1 & 0x1FE; // MOVE
    if (!move_allowed(c, reg)) {
        amiga_log_once(m, LOG_COPPER_STOPPED | reg, "copper stopped on a MOVE to 0x%03X", reg);
        c.phase = COPPER_STOPPED;
        return 0;
    }
    custom_write(m, reg, c.ir2, 1);
    return 1;
}

static bool copper_enabled(const Machine& m)
{
    uint16_t enabled = DMAF_DMAEN | DMAF_COPEN;
    return (m.paula.dmacon & enabled) == enabled;
}

void copper_run(Machine& m, int line, int target_hpos)
{
    CopperState& c = m.copper;
    if (!copper_enabled(m)) {
        // The beam goes on without the copper; the list resumes where it was.
        if (c.hpos < target_hpos)
            c.hpos = target_hpos;
        return;
    }
    // The copper's slots are the even colour clocks; the position may be odd
    // after the copper was off or stopped in the middle of the line.
    c.hpos += c.hpos & 1;
    while (c.hpos < target_hpos && !m.fatal) {
        // A MOVE to DMACON may have turned the copper off in the last slot:
        // it stops there, wherever this step of the chips happens to end.
        if (!copper_enabled(m)) {
            c.hpos = target_hpos;
            return;
        }
        if (c.phase == COPPER_WAITING) {
            // A waiting copper compares in every slot, blocked ones included.
            BeamCompare b = beam_compare(c);
            int beam_v = line & b.vm;
            // Past colour clock 0xE1 the comparator already sees the next line's 0.
            int beam_h = c.hpos > 0xE1 ? 0 : c.hpos & b.hm;
            if (b.vp < beam_v || (b.vp == beam_v && b.hp <= beam_h)) {
                c.phase = COPPER_FETCH1;
                c.hpos += 2;
            } else if (b.vp != beam_v) {
                c.hpos = target_hpos; // a later line: nothing happens on this one
                return;
            } else {
                c.hpos += 2;
            }
            continue;
        }
        if (c.phase != COPPER_FETCH1 && c.phase != COPPER_FETCH2 &&
            c.phase != COPPER_WAIT_START) {
            // Stopped, or a phase value that no copper can be in (a damaged
            // state file): nothing runs until the next restart.
            c.phase = COPPER_STOPPED;
            c.hpos = target_hpos;
            return;
        }
        if (c.hpos == 0xE0 || denise_copper_blocked(m, c.hpos)) {
            c.hpos += 2;
            continue;
        }
        switch (c.phase) {
        case COPPER_WAIT_START:
            c.phase = COPPER_WAITING;
            break;
        case COPPER_FETCH1:
            c.ir1 = mem_chip16(m, c.pc);
            c.phase = COPPER_FETCH2;
            break;
        default: // COPPER_FETCH2
            c.ir2 = mem_chip16(m, c.pc + 2);
            c.phase = COPPER_FETCH1;
            c.pc = (c.pc + 4) & 0x1FFFFE;
            if (!copper_execute(m, line))
                continue;
            break;
        }
        c.hpos += 2;
    }
}

constexpr int LAST_SLOT = 226;  // the last colour clock of a line
constexpr int WAIT_LAST = 0xE1; // past it a WAIT sees the next line's position 0

uint64_t copper_due(Machine& m, int line, uint64_t line_start)
{
    const CopperState& c = m.copper;
    if (!copper_enabled(m))
        return UINT64_MAX;
    int slot = c.hpos + (c.hpos & 1);
    if (c.phase == COPPER_WAITING) {
        // The first slot whose compare ends the wait, as copper_run makes it.
        BeamCompare b = beam_compare(c);
        int beam_v = line & b.vm;
        if (b.vp > beam_v)
            return UINT64_MAX;
        if (b.vp == beam_v) {
            while (slot <= WAIT_LAST && (slot & b.hm) < b.hp)
                slot += 2;
            // Beyond 0xE1 only a wait for position 0 would end, and that
            // one ended at its first compare.
            if (slot > WAIT_LAST)
                return UINT64_MAX;
        }
    } else if (c.phase != COPPER_FETCH1 && c.phase != COPPER_FETCH2 &&
               c.phase != COPPER_WAIT_START) {
        return UINT64_MAX;
    }
    if (slot > LAST_SLOT)
        return UINT64_MAX;
    // A catch-up to colour clock h runs the slots below h.
    return line_start + 2 * (uint64_t)slot + 2;
}
