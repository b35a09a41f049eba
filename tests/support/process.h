// Runs a program as a user would start it, without a shell, and captures
// what it prints.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct ProcessRun {
    int status;      // exit status; 128 + the signal when one ended it, 127 when it did not start
    std::string out; // standard output
    std::string err; // standard error
};

// Runs program (a path, or a name looked up in PATH) with args in the folder
// dir (empty: this process's), its environment being this process's with
// the variables of env set over it.
ProcessRun process_run(const std::string& program, const std::vector<std::string>& args,
                       const std::string& dir = "",
                       const std::vector<std::pair<std::string, std::string>>& env = {});
