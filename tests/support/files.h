// Files for tests: a temporary folder that removes itself, whole-file reads
// and writes, and a named pipe that shows whether anyone read it.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <thread>
#include <vector>

// A new folder under the test temporary folder, or under base, removed
// with all it holds.
struct TempDir {
    std::string path; // ends without a separator
    TempDir();
    explicit TempDir(std::string base);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // path + "/" + name
    std::string at(const std::string& name) const;
};

// Writes the bytes as the whole file; throws when that fails.
void write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);
// The whole file, or nothing when it cannot be read.
std::vector<uint8_t> read_file(const std::filesystem::path& path);
// The same as text.
std::string read_text(const std::filesystem::path& path);
bool file_exists(const std::filesystem::path& path);
// The names of what a folder holds, sorted.
std::vector<std::string> names_in(const std::string& folder);

// A named pipe (FIFO) at path, for checks that a program refuses one rather
// than wait on it: opening a FIFO for reading waits for a writer. While it
// exists, a thread keeps opening it for writing, which succeeds only when
// someone holds it open for reading; that releases such a reader, so that a
// test fails instead of hanging, and is recorded. Throws when the pipe
// cannot be made.
struct FifoWatch {
    std::string path;                   // the pipe
    std::atomic<bool> stop = false;     // tells the thread to end
    std::atomic<bool> was_read = false; // a reader had it open
    std::thread watcher;                // the thread that opens it for writing
    explicit FifoWatch(std::string fifo_path);
    ~FifoWatch();
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;
};
