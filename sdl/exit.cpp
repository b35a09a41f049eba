// The common exit: the fatal report, the statistics, the call counts and
// the chip RAM dump.
#include "sdl/exit.h"

#include <cstdio>
#include <cstring>

#include "core/machine/amiga.h"
#include "core/os/vectors.h"
#include "sdl/escape.h"
#include "sdl/files.h"
#include "sdl/options.h"
#include "sdl/report.h"

static void dump_chip(const Machine& m, const char* path)
{
    FILE* file = sdl_file_open_stream(path);
    bool written = file && std::fwrite(m.chip, 1, CHIP_SIZE, file) == CHIP_SIZE;
    if (file && std::fclose(file) != 0)
        written = false;
    if (!written)
        std::fprintf(stderr, "cannot write %s\n", sdl_escaped(path).c_str());
}

int sdl_common_exit(Machine& m, const SdlOptions& options, int code)
{
    // What the run's last second left out is said before the report.
    amiga_log_flush(m);
    if (m.fatal && !sdl_fatal_shown)
        sdl_report_fatal(m);
    std::printf("frames %u, instructions %llu, cycles %llu, reads %d, loads %d\n",
                (unsigned)m.frame_count, (unsigned long long)m.insns,
                (unsigned long long)m.cycles, (int)m.load_reads, (int)m.load_count);
    // Each library by its name without the ".library" or ".device".
    for (int p = 0; p < 8; p++) {
        const char* name = hle_vector_table((uint32_t)p)->name;
        int length = (int)std::strcspn(name, ".");
        for (int k = 0; k < 256; k++)
            if (m.hle.calls[p][k])
                std::printf("  %.*s -%d: %u calls\n", length, name, k * 6, (unsigned)m.hle.calls[p][k]);
    }
    std::fflush(stdout);
    if (options.dump)
        dump_chip(m, options.dump);
    return code;
}
