/*
 * Starts programs with posix_spawnp and collects their output in files of a TempDir that the
 * RunningProcess owns. After process_start, process_output and process_printed can look at the
 * files while the program runs; process_finish waits for the end, reaps the program and reads both
 * files. process_run joins start and finish without a time limit. run_unprivileged stands apart:
 * it forks the test itself and brings back only pass or fail.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/files.h"

extern char** environ;

RunningProcess process_start(const std::string& program, const std::vector<std::string>& args,
                             const std::string& dir,
                             const std::vector<std::pair<std::string, std::string>>& env)
{
    RunningProcess running;
    running.capture = std::make_unique<TempDir>();
    std::string out_path = running.capture->at("out");
    std::string err_path = running.capture->at("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added, so the capture files are opened before the
    // folder changes and a relative capture path still holds.
    if (!dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::string> variables;
    for (char** v = environ; *v; v++) {
        bool replaced = false;
        // The "=" is part of the match, so setting PATH does not drop a variable such as
        // PATH_INFO.
        for (const auto& [name, value] : env)
            replaced |= std::strncmp(*v, (name + "=").c_str(), name.size() + 1) == 0;
        if (!replaced)
            variables.push_back(*v);
    }
    for (const auto& [name, value] : env)
        variables.push_back(name + "=" + value);
    // The pointers are taken only once variables is complete, since growing it could move the
    // strings.
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    running.program = program;
    int spawned = posix_spawnp(&running.pid, program.c_str(), &actions, nullptr, argv.data(),
                               envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number on failure; a pid of 0 passes that on to
    // process_finish.
    if (spawned != 0)
        running.pid = 0;
    return running;
}

ProcessRun process_finish(RunningProcess& running, int timeout_seconds)
{
    ProcessRun run{127, "", ""};
    if (!running.pid) {
        run.err = running.program + " could not be started";
        return run;
    }
    int status = 0;
    bool killed = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    // With WNOHANG, waitpid gives 0 while the program still runs. Without it (no limit) the call
    // blocks and the body is not entered.
    while (waitpid(running.pid, &status, timeout_seconds ? WNOHANG : 0) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(running.pid, SIGKILL);
            // The killed program must still be reaped. This also sets status: SIGKILL is 9, so
            // run.status becomes 128 + 9 = 137.
            waitpid(running.pid, &status, 0);
            killed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A reaped id can be given to another process, so it is forgotten here.
    running.pid = 0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_text(running.capture->at("out"));
    run.err = read_text(running.capture->at("err"));
    if (killed)
        run.err += "\n(killed after " + std::to_string(timeout_seconds) + " seconds)";
    return run;
}

std::string process_output(const RunningProcess& running)
{
    return read_text(running.capture->at("out"));
}

bool process_printed(const RunningProcess& running, const std::string& text, bool on_error)
{
    std::string capture = running.capture->at(on_error ? "err" : "out");
    // 1500 looks, 20 ms apart, make about 30 seconds. The whole file is read each time, so text
    // written in pieces is still found.
    for (int i = 0; i < 1500; i++) {
        if (read_text(capture).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

ProcessRun process_run(const std::string& program, const std::vector<std::string>& args,
                       const std::string& dir,
                       const std::vector<std::pair<std::string, std::string>>& env)
{
    RunningProcess running = process_start(program, args, dir, env);
    return process_finish(running, 0);
}

bool run_unprivileged(const std::function<void()>& checks)
{
    // Output still buffered at the fork would be copied and could be printed by both processes.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // The groups first: once the user is given up, so is the right to
        // change them.
        if (geteuid() == 0
            && (setgroups(0, nullptr) != 0 || setgid(UNPRIVILEGED_USER) != 0
                || setuid(UNPRIVILEGED_USER) != 0)) {
            std::perror("cannot become the unprivileged user");
            _exit(2);
        }
        checks();
        // _exit does not flush stdio, so the child's messages are flushed by hand.
        std::fflush(stdout);
        std::fflush(stderr);
        // No exit handlers: the parent's test goes on and ends for both.
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    // Failures recorded in the child stay in its memory, so its exit status alone tells of them. A
    // child ended by a signal counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
