/*
 * Gives tests real files and folders on a POSIX system, with cleanup tied to object lifetime. A
 * failed set-up or write throws std::runtime_error, while clean-up in the destructors stays
 * silent. The pipe watcher shares two atomic flags with its thread: one asks it to end, the other
 * reports a reader.
 */
#include "tests/support/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() : TempDir(::testing::TempDir()) {}

TempDir::TempDir(std::string base)
{
    if (!base.empty() && base.back() != '/')
        base += '/';
    std::string pattern = base + "osk_XXXXXX";
    // mkdtemp replaces the six X's inside pattern itself, so the string holds the real folder name
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary directory");
    path = pattern;
}

TempDir::~TempDir()
{
    // With an error code remove_all reports a failure there instead of throwing, which in a
    // destructor would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string TempDir::at(const std::string& name) const
{
    return path + "/" + name;
}

void write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    // A failed open also leaves the stream in a failed state, so this check covers both opening
    // and writing.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<uint8_t> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

bool file_exists(const std::filesystem::path& path)
{
    return std::filesystem::exists(path);
}

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

FifoWatch::FifoWatch(std::string fifo_path) : path(std::move(fifo_path))
{
    if (mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make the named pipe " + path);
    watcher = std::thread([this] {
        while (!stop) {
            // Without O_NONBLOCK this open would wait for a reader, stop would go unseen and the
            // destructor's join would hang. With it the open fails at once while nobody reads.
            int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                was_read = true;
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

FifoWatch::~FifoWatch()
{
    // The flag must be set before the join, and the join must come before the members the thread
    // uses are destroyed.
    stop = true;
    watcher.join();
    unlink(path.c_str());
}
