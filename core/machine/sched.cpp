// The line scheduler: brings the chips up to a CPU cycle, at most one scan
// line per step, with the frame and line events at the line starts.
#include "core/machine/amiga.h"

constexpr uint64_t LINE_CYCLES = 454;  // 227 colour clocks of 2 CPU cycles
constexpr uint64_t FRAME_LINES = 313;  // PAL lines per frame

int sched_line(Machine&, uint64_t cycles)
{
    return (int)(cycles / LINE_CYCLES % FRAME_LINES);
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

void sched_catch_up(Machine& m, uint64_t target)
{
    while (m.done < target && !m.fatal) {
        uint64_t line_start = m.done - m.done % LINE_CYCLES;
        uint64_t line_end = line_start + LINE_CYCLES;
        uint64_t step_end = target < line_end ? target : line_end;
        int hpos = (int)((step_end - line_start) / 2);
        int line = (int)(line_start / LINE_CYCLES % FRAME_LINES);
        if (m.done == line_start)
            start_line(m, line);
        copper_run(m, line, hpos);
        denise_fetch_to(m, hpos);
        uint64_t elapsed = step_end - m.done;
        cia_run(m, elapsed);
        m.paula.odd_cycle += elapsed;
        paula_audio_pass(m, (uint32_t)(m.paula.odd_cycle / 2));
        m.paula.odd_cycle &= 1;
        m.done = step_end;
        if (target >= line_end) {
            paula_audio_flush(m);
            denise_end_line(m);
            cia_tod_tick(m, m.cia_b);
            disk_line(m);
        }
    }
}
