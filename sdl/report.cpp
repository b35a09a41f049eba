// The host's result sinks for a headless run, and the fatal report. Every
// text they print passes through sdl_escaped: volume and file names, console
// output and command names come from the disk or the guest, and a disk must
// not be able to send escape sequences to the user's terminal.
#include "sdl/report.h"

#include <cstdint>
#include <cstdio>

#include "core/machine/amiga.h"
#include "sdl/menu.h"

int sdl_report_errors = 0;
int sdl_fatal_shown = 0;
int sdl_booted = 0;

// Length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF) and its code point; 0 when
// the bytes there are not one.
static int utf8_sequence(const unsigned char* p, uint32_t* code)
{
    int length;
    uint32_t value, least;
    if (p[0] >= 0xC2 && p[0] <= 0xDF) {
        length = 2, value = p[0] & 0x1F, least = 0x80;
    } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
        length = 3, value = p[0] & 0x0F, least = 0x800;
    } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
        length = 4, value = p[0] & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // A NUL ends the text and is no continuation byte, so this stops there.
    for (int i = 1; i < length; i++) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (p[i] & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

static void append_hex(std::string& out, unsigned char byte)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

std::string sdl_escaped(const char* text)
{
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        if (*p >= 0x20 && *p < 0x7F) {
            out += (char)*p++;
            continue;
        }
        uint32_t code = 0;
        int length = *p >= 0x80 ? utf8_sequence(p, &code) : 0;
        // U+0080-U+009F are the C1 controls, CSI among them, which some
        // terminals act on in their UTF-8 form too.
        if (length && code >= 0xA0) {
            out.append(reinterpret_cast<const char*>(p), (size_t)length);
            p += length;
            continue;
        }
        for (int i = 0; i < (length ? length : 1); i++)
            append_hex(out, *p++);
    }
    return out;
}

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

void sdl_report_fatal(const Machine& m)
{
    sdl_fatal_shown = 1;
    const CpuState& cpu = m.cpu;
    unsigned sr = (unsigned)(cpu.sr | cpu.x << 4 | cpu.n << 3 | cpu.z << 2 | cpu.v << 1 | cpu.c);
    std::fprintf(stderr, "fatal: %s\n", sdl_escaped(m.fatal_message).c_str());
    std::fprintf(stderr, "  PC %06X SR %04X  frame %u\n", (unsigned)cpu.pc, sr, (unsigned)m.frame_count);
    std::fprintf(stderr, "  D %08X %08X %08X %08X %08X %08X %08X %08X\n", (unsigned)cpu.d[0],
                 (unsigned)cpu.d[1], (unsigned)cpu.d[2], (unsigned)cpu.d[3], (unsigned)cpu.d[4],
                 (unsigned)cpu.d[5], (unsigned)cpu.d[6], (unsigned)cpu.d[7]);
    std::fprintf(stderr, "  A %08X %08X %08X %08X %08X %08X %08X %08X\n", (unsigned)cpu.a[0],
                 (unsigned)cpu.a[1], (unsigned)cpu.a[2], (unsigned)cpu.a[3], (unsigned)cpu.a[4],
                 (unsigned)cpu.a[5], (unsigned)cpu.a[6], (unsigned)cpu.a[7]);
}
