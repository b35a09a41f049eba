// The frame loop: at each step the CPU takes a pending interrupt, lets the
// operating system answer a call in the reserved range, lets a hook do an
// instruction's work, idles while stopped, or interprets to the end of the
// scan line.
#include "core/machine/amiga.h"
#include "core/hooks/game.h"
#include "core/machine/custom.h"
#include "core/machine/interp.h"
#include "core/m68k/m68k.h"
#include "core/m68k/cpu_state.h"
#include "core/machine/mem.h"
#include "core/machine/sched.h"

// Dispatches in a row that take no emulated time and leave the PC in the
// reserved range; a correct system call chain never comes near this.
constexpr int MAX_TIMELESS_DISPATCHES = 100000;

static bool in_reserved(uint32_t pc)
{
    return pc - HLE_BASE < HLE_SIZE;
}

// Enters the autovectored interrupt of the level with the 68000's six-byte
// frame on the supervisor stack.
static void enter_interrupt(Machine& m, int level)
{
    CpuState& cpu = m.cpu;
    uint16_t old = interp_sr(cpu);
    interp_change_sr(cpu, (uint16_t)(((old & 0x78FF) | level << 8) | SR_S));
    cpu.a[7] -= 4;
    mem_write32(m, cpu.a[7], cpu.pc);
    cpu.a[7] -= 2;
    mem_write16(m, cpu.a[7], old);
    cpu.pc = mem_read32(m, (uint32_t)(24 + level) * 4);
    m.cycles += m68ki_exception_cycle_table[24 + level];
    cpu.stopped = 0;
    cpu.ipl_seen = (uint8_t)level;
}

int amiga_run_frame(Machine& m)
{
    uint32_t first_frame = m.frame_count;
    uint64_t now = m.cycles;
    int timeless = 0;
    // The host may have changed the machine between frames.
    sched_changed(m);
    while (!m.fatal && m.frame_count == first_frame) {
        uint64_t line_end = (now / LINE_CYCLES + 1) * LINE_CYCLES;
        sched_sync(m, now);
        int level = custom_ipl(m);
        uint32_t pc = m.cpu.pc & 0xFFFFFF;
        int mask = m.cpu.sr >> 8 & 7;
        bool dispatch = false;
        bool run = false;
        if (interp_interrupt_due(level, m.cpu.ipl_seen, mask, in_reserved(pc) || m.cpu.stopped)) {
            enter_interrupt(m, level);
            dispatch = in_reserved(m.cpu.pc & 0xFFFFFF);
            run = !dispatch;
        } else if (in_reserved(pc)) {
            dispatch = true;
        } else if (m.cpu.stopped) {
            m.cycles = line_end;
            now = line_end;
        } else {
            run = true;
        }

        if (dispatch) {
            m.cpu.ipl_seen = (uint8_t)level;
            uint64_t before = m.cycles;
            int waits = hle_dispatch(m);
            // The operating system sets chip registers of its own accord.
            sched_changed(m);
            if (waits) {
                // An interrupt entered late in the line may already have
                // carried the clock past its end; the clock never goes back.
                if (m.cycles < line_end)
                    m.cycles = line_end;
                now = m.cycles;
                timeless = 0;
            } else {
                now = m.cycles;
                bool stuck = m.cycles == before && in_reserved(m.cpu.pc & 0xFFFFFF);
                timeless = stuck ? timeless + 1 : 0;
                if (timeless >= MAX_TIMELESS_DISPATCHES)
                    amiga_fatal(m, "system calls at PC 0x%06X repeat without end",
                                m.cpu.pc & 0xFFFFFF);
            }
        } else if (run) {
            timeless = 0;
            uint32_t run_pc = m.cpu.pc & 0xFFFFFF;
            if (m.hook_count && interp_hooked(m, run_pc) && game_hook_run(m, run_pc) == 1) {
                m.cpu.ipl_seen = (uint8_t)level;
                now = m.cycles;
                sched_changed(m);
            } else {
                interp_run(m, 1000, line_end);
                now = m.cycles;
            }
        }
    }
    sched_catch_up(m, now);
    // The host takes the frame's audio now.
    paula_audio_flush(m);
    amiga_log_second(m);
    if (m.fatal)
        return (int)m.fatal;
    game_hacks_frame(m);
    return (int)m.fatal;
}
