// A new folder under the test temporary folder, removed with all it holds.
#pragma once
#include <string>

struct TempDir {
    std::string path; // ends without a separator
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // path + "/" + name
    std::string at(const std::string& name) const;
};
