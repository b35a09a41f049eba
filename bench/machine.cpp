// Whole-machine speed: oskavelle-testgame --headless on four Disk 1 images
// built here. The waiting disk's bootblock waits for each frame in a short
// loop on a count that a vertical-blank server keeps; the polling disk's
// reads the beam position and INTREQR until the next frame begins; the
// mixed disk's keeps the CPU busy with a mixed loop while the copper runs a
// list every frame and an audio channel plays; the display disk's shows a
// 5-plane lowres screen with a copper colour change on every line and a
// sprite while the CPU stays busy with the same loop. Times whole runs of
// the program (start-up included, which is small beside them) and prints
// the median of several for each disk, in emulated frames per second,
// beside the rate that this kind of machine should reach.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "asm/machine_busy.h"
#include "asm/machine_display.h"
#include "asm/machine_poll.h"
#include "asm/machine_wait.h"
#include "program_run.h"

namespace {

constexpr int FRAMES = 3000; // emulated frames per run, a minute of PAL time
constexpr int RUNS = 5;      // runs, of which the median is shown

// One disk's figure: the median rate of RUNS runs, or a negative number
// after a message when the program did not run to the end.
double disk_rate(const std::string& dir, const char* name, const unsigned char* bootblock,
                 size_t size)
{
    std::string disk = dir + "/" + name + ".adf";
    if (!program_run_disk(disk, bootblock, size)) {
        std::fprintf(stderr, "cannot build %s\n", disk.c_str());
        return -1;
    }
    std::vector<double> rates;
    for (int i = 0; i < RUNS; i++) {
        ProgramRun run = program_run(dir, disk, FRAMES);
        if (!run.ok) {
            std::fprintf(stderr, "%s did not run %s to frame %d; see %s/out.txt\n",
                         OSK_TESTGAME_PROGRAM, disk.c_str(), FRAMES, dir.c_str());
            return -1;
        }
        rates.push_back(FRAMES / run.wall);
    }
    std::remove(disk.c_str());
    std::sort(rates.begin(), rates.end());
    return rates[RUNS / 2];
}

} // namespace

int main()
{
    std::string dir = program_run_dir();
    if (dir.empty())
        return 1;
    struct Disk {
        const char* name;
        const unsigned char* bootblock;
        size_t size;
        int target; // frames a second this kind of machine should reach
    };
    const Disk disks[] = {
        {"waiting", asm_machine_wait, asm_machine_wait_size, 3000},
        {"polling", asm_machine_poll, asm_machine_poll_size, 1500},
        {"mixed", asm_machine_busy, asm_machine_busy_size, 2500},
        {"display", asm_machine_display, asm_machine_display_size, 1200},
    };
    for (const Disk& d : disks) {
        double rate = disk_rate(dir, d.name, d.bootblock, d.size);
        if (rate < 0)
            return 1;
        std::printf("whole machine, %s disk: %.0f frames/s (target %d; %.1f x real time, "
                    "%.3f ms a frame), median of %d runs of %d frames\n",
                    d.name, rate, d.target, rate / 49.92, 1000 / rate, RUNS, FRAMES);
        std::fflush(stdout);
    }
    std::remove((dir + "/out.txt").c_str());
    std::remove((dir + "/pref").c_str());
    std::remove(dir.c_str());
    return 0;
}
