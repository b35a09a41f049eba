// The line scheduler: brings the chips up to a CPU cycle, at most one scan
// line per step, with the frame and line events at the line starts; and
// the due cycle, the first at which any chip next does something that the
// CPU could see, before which a catch-up can wait.
#include "core/machine/sched.h"

#include <algorithm>

#include "core/machine/amiga.h"
#include "core/machine/custom.h"

int sched_line(Machine&, uint64_t cycles)
{
    return (int)(cycles / LINE_CYCLES % DENISE_LINES);
}

int sched_hpos(Machine&, uint64_t cycles)
{
    return (int)(cycles % LINE_CYCLES / 2);
}

static void start_line(Machine& m, int line)
{
    m.copper.hpos = 0;
    if (line == 0) {
        custom_set_intreq(m, 0x0020); // VERTB
        copper_restart(m, 1);
        cia_tod_tick(m, m.cia_a);
        cia_frame(m);
        denise_begin_frame(m);
        m.frame_count++;
    }
    denise_begin_line(m, line);
}

void sched_audio_to(Machine& m, uint64_t cycle)
{
    // Outside a step Paula stands where the chips do.
    uint64_t from = std::max(m.sched_audio_at, m.done);
    if (cycle <= from)
        return;
    m.paula.odd_cycle += cycle - from;
    paula_audio_pass(m, (uint32_t)(m.paula.odd_cycle / 2));
    m.paula.odd_cycle &= 1;
    m.sched_audio_at = cycle;
}

void sched_catch_up(Machine& m, uint64_t target)
{
    while (m.done < target && !m.fatal) {
        uint64_t line_start = m.done - m.done % LINE_CYCLES;
        uint64_t line_end = line_start + LINE_CYCLES;
        uint64_t step_end = target < line_end ? target : line_end;
        int hpos = (int)((step_end - line_start) / 2);
        int line = (int)(line_start / LINE_CYCLES % DENISE_LINES);
        m.sched_audio_at = m.done;
        if (m.done == line_start)
            start_line(m, line);
        copper_run(m, line, hpos);
        denise_fetch_to(m, hpos);
        cia_run(m, step_end - m.done);
        sched_audio_to(m, step_end);
        m.done = step_end;
        if (target >= line_end) {
            paula_audio_flush(m);
            denise_end_line(m);
            cia_tod_tick(m, m.cia_b);
            disk_line(m);
        }
    }
}

// The first cycle at which a catch-up would do anything that the CPU, or a
// DMA read of chip RAM that it may change, could notice: the line's end
// (or its start, when the chips stand on it), the copper's next slot of
// work, Denise's fetch and modulos, a CIA timer's underflow and Paula's
// next fetch. Denise's pixels wait for a display write or the line end
// anyway, and the disk works only in register writes and at line ends.
static uint64_t sched_next_due(Machine& m)
{
    uint64_t line_start = m.done - m.done % LINE_CYCLES;
    if (m.done == line_start)
        return m.done + 1;
    int line = (int)(line_start / LINE_CYCLES % DENISE_LINES);
    uint64_t due = line_start + LINE_CYCLES;
    due = std::min(due, copper_due(m, line, line_start));
    due = std::min(due, denise_due(m, line_start));
    // The CIAs and Paula count from where the chips stand; they answer
    // UINT64_MAX when nothing of theirs is coming.
    uint64_t cia = cia_due(m);
    if (cia != UINT64_MAX)
        due = std::min(due, m.done + cia);
    uint64_t audio = paula_due(m);
    if (audio != UINT64_MAX)
        due = std::min(due, m.done + audio);
    return due;
}

void sched_sync_due(Machine& m, uint64_t target)
{
    sched_catch_up(m, target);
    // The reference path plans nothing: every check catches up.
    if (!m.sched_reference)
        m.sched_due = sched_next_due(m);
}
