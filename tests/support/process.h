// Runs a program as a user would start it, without a shell, and captures
// what it prints; runs checks in a child without root's rights.
#pragma once
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"

struct ProcessRun {
    int status;      // exit status; 128 + the signal when one ended it, 127 when it did not start
    std::string out; // standard output
    std::string err; // standard error
};

// A program started in the background.
struct RunningProcess {
    pid_t pid = 0;                    // its process id; 0 when it did not start
    std::string program;              // what was started
    std::unique_ptr<TempDir> capture; // holds its standard output and error
};

// Starts program as process_run does, without waiting for it.
RunningProcess process_start(const std::string& program, const std::vector<std::string>& args,
                             const std::string& dir = "",
                             const std::vector<std::pair<std::string, std::string>>& env = {});
// Waits for the program to end, killing it after timeout_seconds (0: no
// limit), and gives what it printed.
ProcessRun process_finish(RunningProcess& running, int timeout_seconds);
// What the program has printed on standard output so far.
std::string process_output(const RunningProcess& running);
// Waits up to 30 seconds for the program to print text on standard output,
// or with on_error on standard error.
bool process_printed(const RunningProcess& running, const std::string& text, bool on_error = false);

// Runs program (a path, or a name looked up in PATH) with args in the folder
// dir (empty: this process's), its environment being this process's with
// the variables of env set over it.
ProcessRun process_run(const std::string& program, const std::vector<std::string>& args,
                       const std::string& dir = "",
                       const std::vector<std::pair<std::string, std::string>>& env = {});

// The user a check runs as to meet file permissions that root passes by.
constexpr uid_t UNPRIVILEGED_USER = 65534; // nobody

// Runs checks (gtest's EXPECT and ASSERT macros, which print what fails as
// always) in a child process without root's rights: one that has become
// UNPRIVILEGED_USER and its group, when this process is root, or else stays
// this user. Only files and folders that user may reach are at hand there.
// True when the child could drop its rights and every check passed.
bool run_unprivileged(const std::function<void()>& checks);
