// Whole-machine cost against what this host can do at all. For each of the
// whole-machine benchmark's disks the floor of one emulated frame is the
// interpreter's own cost on flat RAM for the disk's loop, times the
// instructions that the program runs in a frame of that disk, plus the
// frame-buffer copy at memory speed, plus, for the display disk, a plain
// composition of its five planes. Beside each floor stands the program's
// own cost per frame (oskavelle-testgame --headless, the difference of a
// long and a short run, so that start-up drops out) and the ratio.
//
// Every figure is processor time (of this process or of the child), not
// wall time, so that other work on the host counts as little as it can;
// each is the median of several rounds, and the rounds interleave floors
// and program runs.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "asm/floor_busy.h"
#include "asm/floor_poll.h"
#include "asm/floor_wait.h"
#include "asm/machine_busy.h"
#include "asm/machine_display.h"
#include "asm/machine_poll.h"
#include "asm/machine_wait.h"
#include "flat_ram.h"
#include "program_run.h"

namespace {

constexpr int ROUNDS = 5;            // rounds, of which the median is shown
constexpr int SHORT_FRAMES = 200;    // frames of the program's short run
constexpr int LONG_FRAMES = 2200;    // frames of its long run
constexpr uint32_t LOOP_BASE = 0x1558; // where the floor loops are linked

// The frame buffer's shape: 288 lines of two rows of 670 pixels.
constexpr int FRAME_LINES = 288;
constexpr int FRAME_WIDTH = 670;
// The display disk's screen: five lowres planes of 320 x 256.
constexpr int SCREEN_PLANES = 5;
constexpr int SCREEN_WORDS = 20;
constexpr int SCREEN_LINES = 256;

double cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Nanoseconds an instruction of a loop on flat RAM, the core running it
// back to back. The instructions are counted from the cycles: a short run
// of one instruction a call gives the loop's cycles per instruction.
double loop_ns_per_insn(const unsigned char* code, size_t size)
{
    std::memset(flat_ram::ram, 0, sizeof flat_ram::ram);
    std::memcpy(&flat_ram::ram[LOOP_BASE], code, size);
    flat_ram::store32(0, 0x7000);    // reset SSP
    flat_ram::store32(4, LOOP_BASE); // reset PC
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    m68k_pulse_reset();
    m68k_set_reset_cycles(0);
    constexpr int CALIBRATION = 200000;
    uint64_t cycles = 0;
    for (int i = 0; i < CALIBRATION; i++)
        cycles += (uint64_t)m68k_execute(1);
    double cycles_per_insn = (double)cycles / CALIBRATION;
    cycles = 0;
    double start = cpu_seconds();
    double seconds = 0;
    while (seconds < 0.2) {
        for (int i = 0; i < 1000; i++)
            cycles += (uint64_t)m68k_execute(100000);
        seconds = cpu_seconds() - start;
    }
    return seconds * 1e9 / ((double)cycles / cycles_per_insn);
}

uint32_t sink; // keeps the compositions' and copies' results alive

// Microseconds of one frame's frame-buffer copy: each line's 670 pixels
// into both of its rows.
double frame_copy_us()
{
    static uint32_t frame[2 * FRAME_LINES][FRAME_WIDTH];
    static uint32_t line[FRAME_WIDTH];
    int frames = 0;
    double start = cpu_seconds();
    double seconds = 0;
    while (seconds < 0.2) {
        for (int l = 0; l < FRAME_LINES; l++) {
            line[l % FRAME_WIDTH] = (uint32_t)(l + frames);
            std::memcpy(frame[2 * l], line, sizeof line);
            std::memcpy(frame[2 * l + 1], line, sizeof line);
        }
        sink += frame[frames % (2 * FRAME_LINES)][frames % FRAME_WIDTH];
        frames++;
        seconds = cpu_seconds() - start;
    }
    return seconds * 1e6 / frames;
}

// Microseconds of a plain composition of the display disk's screen: for
// each pixel, one bit of each plane makes the colour index, and the
// palette gives both halves of the lowres position.
double compose_us()
{
    static uint16_t planes[SCREEN_PLANES][SCREEN_LINES][SCREEN_WORDS];
    uint32_t x = 0x12345678;
    for (auto& plane : planes)
        for (auto& row : plane)
            for (uint16_t& word : row) {
                x = std::rotl(x + 0x9E3779B9u, 5);
                word = (uint16_t)x;
            }
    uint32_t palette[32];
    for (uint32_t i = 0; i < 32; i++)
        palette[i] = i * 0x050709u;
    static uint32_t line[2 * 16 * SCREEN_WORDS];
    int frames = 0;
    double start = cpu_seconds();
    double seconds = 0;
    while (seconds < 0.2) {
        for (int l = 0; l < SCREEN_LINES; l++) {
            for (int w = 0; w < SCREEN_WORDS; w++) {
                uint32_t p0 = planes[0][l][w], p1 = planes[1][l][w], p2 = planes[2][l][w];
                uint32_t p3 = planes[3][l][w], p4 = planes[4][l][w];
                for (int b = 0; b < 16; b++) {
                    int s = 15 - b;
                    uint32_t index = (p0 >> s & 1) | (p1 >> s & 1) << 1 | (p2 >> s & 1) << 2 |
                                     (p3 >> s & 1) << 3 | (p4 >> s & 1) << 4;
                    uint32_t colour = palette[index];
                    line[2 * (16 * w + b)] = colour;
                    line[2 * (16 * w + b) + 1] = colour;
                }
            }
            sink += line[l];
        }
        frames++;
        seconds = cpu_seconds() - start;
    }
    return seconds * 1e6 / frames;
}

struct Loop {
    const char* name;
    const unsigned char* code;
    size_t size;
};

struct Disk {
    const char* name;
    const unsigned char* bootblock;
    size_t size;
    int loop;     // the floor loop of its CPU work
    bool display; // whether a plane composition belongs to its floor
};

} // namespace

int main()
{
    std::string dir = program_run_dir();
    if (dir.empty())
        return 1;
    const Loop loops[] = {
        {"waiting", asm_floor_wait, asm_floor_wait_size},
        {"polling", asm_floor_poll, asm_floor_poll_size},
        {"mixed and display", asm_floor_busy, asm_floor_busy_size},
    };
    const Disk disks[] = {
        {"waiting", asm_machine_wait, asm_machine_wait_size, 0, false},
        {"polling", asm_machine_poll, asm_machine_poll_size, 1, false},
        {"mixed", asm_machine_busy, asm_machine_busy_size, 2, false},
        {"display", asm_machine_display, asm_machine_display_size, 2, true},
    };
    constexpr int DISKS = std::size(disks);
    constexpr int LOOPS = std::size(loops);
    for (const Disk& d : disks)
        if (!program_run_disk(dir + "/" + d.name + ".adf", d.bootblock, d.size)) {
            std::fprintf(stderr, "cannot build the %s disk in %s\n", d.name, dir.c_str());
            return 1;
        }

    std::vector<double> loop_ns[LOOPS], copy_us, compose, frame_us[DISKS], insns[DISKS];
    for (int round = 0; round < ROUNDS; round++) {
        for (int i = 0; i < LOOPS; i++)
            loop_ns[i].push_back(loop_ns_per_insn(loops[i].code, loops[i].size));
        copy_us.push_back(frame_copy_us());
        compose.push_back(compose_us());
        for (int i = 0; i < DISKS; i++) {
            std::string disk = dir + "/" + disks[i].name + ".adf";
            ProgramRun short_run = program_run(dir, disk, SHORT_FRAMES);
            ProgramRun long_run = program_run(dir, disk, LONG_FRAMES);
            if (!short_run.ok || !long_run.ok) {
                std::fprintf(stderr, "%s did not run %s to the end; see %s/out.txt\n",
                             OSK_TESTGAME_PROGRAM, disk.c_str(), dir.c_str());
                return 1;
            }
            double frames = LONG_FRAMES - SHORT_FRAMES;
            frame_us[i].push_back((long_run.cpu - short_run.cpu) * 1e6 / frames);
            insns[i].push_back((double)(long_run.instructions - short_run.instructions) / frames);
        }
    }

    double copy = median(copy_us);
    double planes = median(compose);
    std::printf("floors: frame-buffer copy %.1f us, plain composition of 5 lowres planes %.1f us\n",
                copy, planes);
    for (int i = 0; i < LOOPS; i++)
        std::printf("floors: interpreter on flat RAM, %s loop %.2f ns an instruction\n",
                    loops[i].name, median(loop_ns[i]));
    std::printf("%-8s %14s %12s %12s %12s %8s\n", "disk", "insns/frame", "floor cpu",
                "floor (us)", "ours (us)", "ratio");
    for (int i = 0; i < DISKS; i++) {
        const Disk& d = disks[i];
        double per_frame = median(insns[i]);
        double cpu = median(loop_ns[d.loop]) * per_frame * 1e-3;
        double floor = cpu + copy + (d.display ? planes : 0);
        double ours = median(frame_us[i]);
        std::printf("%-8s %14.0f %12.1f %12.1f %12.1f %7.2fx\n", d.name, per_frame, cpu, floor, ours,
                    ours / floor);
        std::remove((dir + "/" + d.name + ".adf").c_str());
    }
    std::printf("processor time, median of %d rounds; ours per frame from runs of %d and %d frames\n",
                ROUNDS, SHORT_FRAMES, LONG_FRAMES);
    std::remove((dir + "/out.txt").c_str());
    std::remove((dir + "/pref").c_str());
    std::remove(dir.c_str());
    return sink == 0x12345 ? 2 : 0;
}
