/*
 * Makes a uniquely named folder and deletes it when its owner goes.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

TempDir::TempDir()
{
    std::string base = ::testing::TempDir();
    if (!base.empty() && base.back() != '/')
        base += '/';
    std::string pattern = base + "osk_XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary directory");
    path = pattern;
}

TempDir::~TempDir()
{
    // Taking an error code keeps remove_all from throwing filesystem errors out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string TempDir::at(const std::string& name) const
{
    return path + "/" + name;
}
