// An X server of its own for the window tests and the benchmark, until the
// shared one in tests/support takes its place.
#pragma once
#include <string>

// Starts Xvfb on a free display and sets DISPLAY to it; gives false with a
// reason in why when it cannot (no Xvfb installed, or it did not start).
bool xvfb_start(std::string& why);
// Ends the server that xvfb_start started.
void xvfb_stop();
