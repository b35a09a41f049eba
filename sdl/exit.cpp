// The common exit: the fatal report, the statistics, the call counts and
// the chip RAM dump.
#include "sdl/exit.h"

#include <cstdio>

#include "core/machine/amiga.h"
#include "sdl/options.h"
#include "sdl/report.h"

// The names of the first eight pages of the reserved range, for the call
// statistics.
static const char* const libs[8] = {"exec", "graphics", "trackdisk", "input",
                                    "intuition", "dos", "layers", "audio"};

static void dump_chip(const Machine& m, const char* path)
{
    FILE* file = std::fopen(path, "wb");
    bool written = file && std::fwrite(m.chip, 1, CHIP_SIZE, file) == CHIP_SIZE;
    if (file && std::fclose(file) != 0)
        written = false;
    if (!written)
        std::fprintf(stderr, "cannot write %s\n", path);
}

int sdl_common_exit(Machine& m, const SdlOptions& options, int code)
{
    if (m.fatal && !sdl_fatal_shown)
        sdl_report_fatal(m);
    std::printf("frames %u, instructions %llu, cycles %llu, reads %d, loads %d\n",
                (unsigned)m.frame_count, (unsigned long long)m.insns,
                (unsigned long long)m.cycles, (int)m.load_reads, (int)m.load_count);
    for (int p = 0; p < 8; p++)
        for (int k = 0; k < 256; k++)
            if (m.hle.calls[p][k])
                std::printf("  %s -%d: %u calls\n", libs[p], k * 6, (unsigned)m.hle.calls[p][k]);
    std::fflush(stdout);
    if (options.dump)
        dump_chip(m, options.dump);
    return code;
}
