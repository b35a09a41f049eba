// The host's result sinks for a headless run, and the fatal report. Every
// text they print passes through sdl_escaped (sdl/escape.h): volume and file
// names, console output and command names come from the disk or the guest,
// and a disk must not be able to send escape sequences to the user's
// terminal.
#include "sdl/report.h"

#include <cstdint>
#include <cstdio>

#include "core/machine/amiga.h"
#include "sdl/escape.h"
#include "sdl/menu.h"
#include "sdl/options.h"

int sdl_report_errors = 0;
int sdl_fatal_shown = 0;
int sdl_booted = 0;

void sdl_log(const char* line)
{
    std::fprintf(stdout, "%s\n", sdl_escaped(line).c_str());
    std::fflush(stdout);
}

void sdl_report_headless(int error, const char* text)
{
    if (error) {
        std::fprintf(stderr, "%s\n", sdl_escaped(text).c_str());
        sdl_report_errors++;
        return;
    }
    sdl_log(text);
}

void sdl_banner_window(const char* line)
{
    sdl_log(line);
    sdl_menu_banner(line);
}

void sdl_report_window(int error, const char* text)
{
    sdl_report_headless(error, text);
    if (!error)
        return;
    sdl_menu_message(text);
    if (sdl_booted)
        sdl_menu_show(1);
}

void sdl_report_given(int error, const char* text)
{
    sdl_report_window(error, text);
    sdl_menu_notify(text, error);
}

void sdl_note_window(const char* line)
{
    sdl_menu_notify(line, 1);
}

std::string sdl_fatal_line(const Machine& m)
{
    return "fatal: " + sdl_escaped(m.fatal_message);
}

std::string sdl_fatal_box_text(const Machine& m, const SdlOptions& options)
{
    if (!m.fatal || options.headless || options.script_path)
        return "";
    return sdl_fatal_line(m);
}

void sdl_report_fatal(Machine& m)
{
    amiga_log_flush(m);
    sdl_fatal_shown = 1;
    const CpuState& cpu = m.cpu;
    unsigned sr = (unsigned)(cpu.sr | cpu.x << 4 | cpu.n << 3 | cpu.z << 2 | cpu.v << 1 | cpu.c);
    std::fprintf(stderr, "%s\n", sdl_fatal_line(m).c_str());
    std::fprintf(stderr, "  PC %06X SR %04X  frame %u\n", (unsigned)cpu.pc, sr, (unsigned)m.frame_count);
    std::fprintf(stderr, "  D %08X %08X %08X %08X %08X %08X %08X %08X\n", (unsigned)cpu.d[0],
                 (unsigned)cpu.d[1], (unsigned)cpu.d[2], (unsigned)cpu.d[3], (unsigned)cpu.d[4],
                 (unsigned)cpu.d[5], (unsigned)cpu.d[6], (unsigned)cpu.d[7]);
    std::fprintf(stderr, "  A %08X %08X %08X %08X %08X %08X %08X %08X\n", (unsigned)cpu.a[0],
                 (unsigned)cpu.a[1], (unsigned)cpu.a[2], (unsigned)cpu.a[3], (unsigned)cpu.a[4],
                 (unsigned)cpu.a[5], (unsigned)cpu.a[6], (unsigned)cpu.a[7]);
}
