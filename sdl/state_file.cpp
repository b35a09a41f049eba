// State files through one static buffer.
#include "sdl/state_file.h"

#include <cstdio>

#include <unistd.h>

#include "core/machine/amiga.h"
#include "core/machine/state.h"
#include "sdl/files.h"

constexpr int STATE_TEXT = 1400; // bytes of a report text, with its NUL

// A state holds at most every byte of the Machine besides its headers. One
// byte more than that is read, so that a longer file shows as too long to
// the state's own checks instead of being cut to a size that fits.
constexpr size_t STATE_BUFFER = sizeof(Machine) + STATE_HEADER_SIZE +
                                STATE_SECTIONS * STATE_SECTION_HEADER_SIZE + 1;
static uint8_t sdl_state_buf[STATE_BUFFER];

int sdl_state_save(Machine& m, const char* path, ReportFn report)
{
    char text[STATE_TEXT];
    uint32_t length = state_save(m, sdl_state_buf, (uint32_t)sizeof sdl_state_buf);
    if (length && sdl_file_write(path, sdl_state_buf, length) == 0) {
        std::snprintf(text, sizeof text, "state saved to %.1000s (frame %u)", path,
                      (unsigned)m.frame_count);
        report(0, text);
        return 0;
    }
    std::snprintf(text, sizeof text, "cannot write the state %.1000s", path);
    report(1, text);
    return -1;
}

// Reads up to size bytes of the open file; the count, or -1.
static ssize_t read_all(int fd, uint8_t* out, size_t size)
{
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, out + got, size - got);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += (size_t)n;
    }
    return (ssize_t)got;
}

const char* sdl_state_load(Machine& m, const char* path, ReportFn report)
{
    char text[STATE_TEXT];
    int fd = sdl_file_open_read(path);
    if (fd < 0) {
        std::snprintf(text, sizeof text, "no state at %.1000s", path);
        report(1, text);
        return "no state file";
    }
    ssize_t got = read_all(fd, sdl_state_buf, sizeof sdl_state_buf);
    close(fd);
    const char* error = got < 0 ? "the file cannot be read"
                                : state_load(m, sdl_state_buf, (uint32_t)got);
    if (error) {
        std::snprintf(text, sizeof text, "%.1000s: %s", path, error);
        report(1, text);
        return error;
    }
    std::snprintf(text, sizeof text, "state loaded from %.1000s (frame %u)", path,
                  (unsigned)m.frame_count);
    report(0, text);
    return nullptr;
}
