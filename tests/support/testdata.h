// Reference data from outside the project: a folder shared/testdata beside
// the checkout, which CI always has and a plain clone does not. A test that
// needs it skips when it is absent, so that the rest of the suite still runs
// on any clone; under CI (the CI variable set) its absence is a failure,
// since there a skip would hide that the comparison never ran. Header only:
// the interpreter's tests use it without the machine's test support.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// Empty when the folder dir is there; otherwise the one-line reason.
inline std::string testdata_missing(const std::filesystem::path& dir)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(dir, ignored))
        return {};
    return "no reference data at " + dir.lexically_normal().string() + " (see README.md)";
}

// Whether a missing folder fails the test instead of skipping it.
inline bool testdata_required()
{
    return std::getenv("CI") != nullptr;
}

// Skips the running test, or fails it under CI, when the folder dir is
// absent. Like GTEST_SKIP it returns from the function it stands in (a test
// body or SetUp).
#define TESTDATA_REQUIRE(dir)                                                         \
    do {                                                                              \
        std::string testdata_reason_ = testdata_missing(dir);                         \
        if (!testdata_reason_.empty()) {                                              \
            if (testdata_required())                                                  \
                FAIL() << testdata_reason_ << "; CI is set, so it must be there";     \
            GTEST_SKIP() << testdata_reason_;                                         \
        }                                                                             \
    } while (0)
