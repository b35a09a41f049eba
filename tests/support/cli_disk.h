// Boot disks for tests of the DOS boot and the CLI: the test game's Disk 1
// with the standard bootblock, the test commands in c and a
// Startup-Sequence in s.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/adf_builder.h"

// The volume's root date, which the dos clock starts from.
constexpr AdfDate CLI_DISK_DATE = {7300, 754, 1234};

// The test commands as one-hunk programs:
// echo writes its argument text to Output and returns its length (with the
// newline); greet reads NAME/A,TIMES/N with ReadArgs, writes "Hello, NAME"
// TIMES times and returns TIMES (IoErr when ReadArgs fails); idle writes
// "idling" and then waits with Delay for ever.
std::vector<uint8_t> cli_program_echo();
std::vector<uint8_t> cli_program_greet();
std::vector<uint8_t> cli_program_idle();

// A disk being built: the standard bootblock, then the directory c with
// echo, greet and idle. Returns the builder; c's header goes to c_dir when
// given.
AdfBuilder cli_disk_start(const std::string& volume, uint32_t* c_dir = nullptr);
// The same with s/Startup-Sequence holding script, finished.
std::vector<uint8_t> cli_disk(const std::string& script, const std::string& volume = "CliBoot");
