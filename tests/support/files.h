// Files for tests: a temporary folder that removes itself, and whole-file
// reads and writes.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// A new folder under the test temporary folder, removed with all it holds.
struct TempDir {
    std::string path; // ends without a separator
    TempDir();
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
bool file_exists(const std::filesystem::path& path);
