// Whole-machine speed: oskavelle-testgame --headless on a Disk 1 built here,
// whose bootblock keeps the CPU busy with a mixed loop while the copper runs
// a list every frame and an audio channel plays. Times whole runs of the
// program (start-up included, which is small beside them) and prints the
// median of several, in emulated frames per second.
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

} // namespace

int main()
{
    char pattern[] = "/tmp/osk_bench_XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string dir = pattern;
    std::vector<unsigned char> image(ADF_BYTES);
    std::copy(asm_machine_busy, asm_machine_busy + asm_machine_busy_size, image.begin());
    std::string disk = dir + "/disk1.adf";
    if (asm_machine_busy_size != 1024 || !write_bytes(disk, image)) {
        std::fprintf(stderr, "cannot build %s\n", disk.c_str());
        return 1;
    }
    std::vector<double> rates;
    for (int i = 0; i < RUNS; i++) {
        double seconds = timed_run(dir, disk);
        if (seconds <= 0) {
            std::fprintf(stderr, "%s did not run to frame %d; see %s/out.txt\n",
                         OSK_TESTGAME_PROGRAM, FRAMES, dir.c_str());
            return 1;
        }
        rates.push_back(FRAMES / seconds);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("whole machine: %.0f frames/s (%.1f x real time), median of %d runs of %d frames\n",
                rates[RUNS / 2], rates[RUNS / 2] / 49.92, RUNS, FRAMES);
    std::remove((dir + "/out.txt").c_str());
    std::remove(disk.c_str());
    std::remove((dir + "/pref").c_str());
    std::remove(dir.c_str());
    return 0;
}
