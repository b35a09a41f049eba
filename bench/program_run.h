// One headless run of the test game's program on a disk, for the
// whole-machine benchmarks: its wall and processor time and the
// instructions that its statistics line reports.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

struct ProgramRun {
    bool ok;               // the program ran to the end with exit code 0
    double wall;           // seconds of wall time
    double cpu;            // seconds of processor time of the child
    uint64_t instructions; // from its statistics line
};

// Runs OSK_TESTGAME_PROGRAM --headless for `frames` frames with its
// preferences in dir, its output in dir/out.txt.
inline ProgramRun program_run(const std::string& dir, const std::string& disk, int frames)
{
    std::string count = std::to_string(frames);
    std::string pref = dir + "/pref";
    std::vector<std::string> words = {OSK_TESTGAME_PROGRAM, "--headless", "--frames", count,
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
    ProgramRun run{false, 0, 0, 0};
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec * 1e-6 +
              (double)usage.ru_stime.tv_sec + (double)usage.ru_stime.tv_usec * 1e-6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The statistics line: "frames N, instructions N, ...".
    unsigned long long instructions = 0;
    FILE* file = std::fopen(out.c_str(), "r");
    char text[256];
    while (file && std::fgets(text, sizeof text, file))
        if (std::sscanf(text, "frames %*u, instructions %llu", &instructions) == 1)
            break;
    if (file)
        std::fclose(file);
    run.instructions = instructions;
    return run;
}

// A fresh folder for the runs' disks and output, or "" after a message.
inline std::string program_run_dir()
{
    char pattern[] = "/tmp/osk_bench_XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return "";
    }
    return pattern;
}

constexpr size_t PROGRAM_RUN_ADF_BYTES = 901120;

// Writes a Disk 1 image that is the bootblock followed by zeros.
inline bool program_run_disk(const std::string& path, const unsigned char* bootblock, size_t size)
{
    if (size != 1024)
        return false;
    std::vector<unsigned char> image(PROGRAM_RUN_ADF_BYTES);
    std::copy(bootblock, bootblock + size, image.begin());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
    return std::fclose(file) == 0 && written;
}
