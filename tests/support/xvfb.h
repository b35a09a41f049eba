// An X server of the test process's own, for tests that open windows: the
// machine's own display is never used, and tests running side by side each
// get a server of their own.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The program name's path on PATH, or "" when it is not installed.
std::string program_on_path(const std::string& name);
// The Xvfb program on PATH, or "" when it is not installed.
std::string xvfb_program();
// Starts Xvfb on a free display number, waits until it takes connections,
// sets DISPLAY to it and SDL_VIDEO_DRIVER to x11 (for this process and
// the programs it starts); the server is stopped when the process ends (or
// by xvfb_stop). Later calls give the running server. "" when the display
// is ready, else why it is not.
std::string xvfb_start();
// Stops the server that xvfb_start started, if any.
void xvfb_stop();

// Starts the test's X server: skips the test when Xvfb is not installed
// (fails instead under CI) and fails it when the server does not start.
#define XVFB_REQUIRE()                                                                      \
    do {                                                                                    \
        if (xvfb_program().empty()) {                                                       \
            if (std::getenv("CI"))                                                          \
                FAIL() << "Xvfb is not installed (scripts/setup installs it)";              \
            GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";           \
        }                                                                                   \
        std::string xvfb_problem = xvfb_start();                                            \
        ASSERT_EQ(xvfb_problem, "");                                                        \
    } while (0)
