// Runs Debian's unadf (an ADF reader that is not ours) on images, to check
// disk images and our reading of them against it. unadf must be installed
// (scripts/setup does it); without it these checks fail.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tests/support/adf_builder.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

using UnadfRun = ProcessRun;

// Runs unadf with these arguments (no shell interprets them).
UnadfRun unadf_run(const std::vector<std::string>& args);

// One entry as `unadf -r -l` lists it.
struct UnadfEntry {
    std::string path;    // path from the root, "/" between names
    bool dir;            // a directory (listed with a trailing "/")
    uint32_t size;       // file size in bytes
    AdfDate date;        // the entry's date
    std::string comment; // file note; unadf shows it after ", "
};

// The line unadf prints for an entry: size, date, time (to the second) and
// path, then the comment when there is one.
std::string unadf_line(const UnadfEntry& entry);

// The entry lines of `unadf -r -l image`, sorted, and its "Volume :" line.
struct UnadfListing {
    UnadfRun run;                   // the run itself
    std::string volume;             // the line starting "Volume :"
    std::vector<std::string> lines; // the entry lines, sorted
};
UnadfListing unadf_list(const std::filesystem::path& image);

// Every regular file below dir, by path relative to it ("/" between names),
// with its bytes; directories end in "/" and have no bytes.
std::vector<std::pair<std::string, std::vector<uint8_t>>> tree_contents(
    const std::filesystem::path& dir);
