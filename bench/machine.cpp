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
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "asm/machine_busy.h"
#include "asm/machine_display.h"
#include "asm/machine_poll.h"
#include "asm/machine_wait.h"

extern char** environ;

namespace {

constexpr int FRAMES = 3000; // emulated frames per run, a minute of PAL time
constexpr int RUNS = 5;      // runs, of which the median is shown
constexpr size_t ADF_BYTES = 901120;

bool write_bytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// One run of the program; its wall time in seconds, or a negative number
// when it did not end with exit code 0.
double timed_run(const std::string& dir, const std::string& disk)
{
    std::string frames = std::to_string(FRAMES);
    std::string pref = dir + "/pref";
    std::vector<std::string> words = {OSK_TESTGAME_PROGRAM, "--headless", "--frames", frames,
                                      "--pref", pref, disk};
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string out = dir + "/out.txt";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return seconds;
}

// One disk's figure: the median rate of RUNS runs, or a negative number
// after a message when the program did not run to the end.
double disk_rate(const std::string& dir, const char* name, const unsigned char* bootblock,
                 size_t size)
{
    std::vector<unsigned char> image(ADF_BYTES);
    std::copy(bootblock, bootblock + size, image.begin());
    std::string disk = dir + "/" + name + ".adf";
    if (size != 1024 || !write_bytes(disk, image)) {
        std::fprintf(stderr, "cannot build %s\n", disk.c_str());
        return -1;
    }
    std::vector<double> rates;
    for (int i = 0; i < RUNS; i++) {
        double seconds = timed_run(dir, disk);
        if (seconds <= 0) {
            std::fprintf(stderr, "%s did not run %s to frame %d; see %s/out.txt\n",
                         OSK_TESTGAME_PROGRAM, disk.c_str(), FRAMES, dir.c_str());
            return -1;
        }
        rates.push_back(FRAMES / seconds);
    }
    std::remove(disk.c_str());
    std::sort(rates.begin(), rates.end());
    return rates[RUNS / 2];
}

} // namespace

int main()
{
    char pattern[] = "/tmp/osk_bench_XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string dir = pattern;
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
