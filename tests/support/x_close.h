// Asks a window on the test's X server to close, as a window manager does
// when the user closes it: a WM_DELETE_WINDOW message of the WM_PROTOCOLS
// kind, sent through the server with the X11 protocol spoken directly (the
// tests link no X library).
#pragma once
#include <cstdint>
#include <string>

// Sends the message to window on the server that DISPLAY names (":N", a
// local server). "" when the server took it, else why not.
std::string x_close_window(uint32_t window);
