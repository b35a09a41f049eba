/*
 * Drives and observes X windows by running xdotool and xwd as child processes and turning their
 * exit status and output into return values. Calls that act on a window return "" or a message
 * naming the command that failed, while the searches return 0 in place of a window id. An id found
 * by a search is what the key, click, origin and picture calls take. Pictures pass through a
 * temporary file that xwd writes and xwd_read decodes. Nothing is kept between calls.
 */
#include "tests/host/window/x_tools.h"

#include <chrono>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/process.h"

std::string x_key(uint32_t window, const std::string& key)
{
    ProcessRun run = process_run("xdotool", {"key", "--window", std::to_string(window), key});
    return run.status == 0 ? "" : "xdotool key: " + run.err;
}

std::string x_key_hold(uint32_t window, const std::string& key, bool down)
{
    const char* action = down ? "keydown" : "keyup";
    ProcessRun run = process_run("xdotool", {action, "--window", std::to_string(window), key});
    return run.status == 0 ? "" : std::string("xdotool ") + action + ": " + run.err;
}

std::string x_click(uint32_t window, int x, int y)
{
    // One run carries both commands, so the click lands where mousemove has just put the pointer.
    ProcessRun run = process_run("xdotool", {"mousemove", "--window", std::to_string(window), std::to_string(x),
                                             std::to_string(y), "click", "1"});
    return run.status == 0 ? "" : "xdotool click: " + run.err;
}

uint32_t x_find_window(const std::string& title)
{
    // The anchors make the pattern cover the whole name: "Disk" does not find "Disk 2". The title
    // is read as a regular expression.
    ProcessRun run = process_run("xdotool", {"search", "--name", "^" + title + "$"});
    // strtoul stops at the first newline, so of several ids the first is taken.
    return run.status == 0 ? (uint32_t)std::strtoul(run.out.c_str(), nullptr, 10) : 0;
}

uint32_t x_wait_window(const std::string& title)
{
    // 1500 sleeps of 20 ms make 30 seconds; the xdotool runs come on top.
    for (int i = 0; i < 1500; i++) {
        if (uint32_t window = x_find_window(title))
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

uint32_t x_wait_window_besides(const std::string& title, uint32_t besides)
{
    for (int i = 0; i < 300; i++) {
        // An empty pattern matches every window, named or not.
        ProcessRun all = process_run("xdotool", {"search", "--classname", ""});
        size_t start = 0;
        while (all.status == 0 && start < all.out.size()) {
            size_t end = all.out.find('\n', start);
            if (end == std::string::npos)
                end = all.out.size();
            uint32_t window = (uint32_t)std::strtoul(all.out.c_str() + start, nullptr, 10);
            // Moves on before the continue below, which would otherwise read the same line
            // forever.
            start = end + 1;
            if (window == 0 || window == besides)
                continue;
            ProcessRun name = process_run("xdotool", {"getwindowname", std::to_string(window)});
            // xdotool ends the name with a newline, so the comparison includes one.
            if (name.status == 0 && name.out == title + "\n")
                return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

// Reads four bytes unchecked: the caller makes sure that at + 3 lies inside b.
static uint32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

std::string x_window_origin(uint32_t window, int* x, int* y)
{
    ProcessRun run = process_run("xdotool", {"getwindowgeometry", "--shell", std::to_string(window)});
    if (run.status != 0)
        return "xdotool getwindowgeometry: " + run.err;
    // The leading newline ties "X=" to the start of a line; the + 3 below skips the newline, the
    // letter and the equals sign.
    size_t at_x = run.out.find("\nX=");
    size_t at_y = run.out.find("\nY=");
    if (at_x == std::string::npos || at_y == std::string::npos)
        return "xdotool getwindowgeometry gave no position: " + run.out;
    *x = (int)std::strtol(run.out.c_str() + at_x + 3, nullptr, 10);
    *y = (int)std::strtol(run.out.c_str() + at_y + 3, nullptr, 10);
    return "";
}

// What xwd writes for its arguments (the window or the screen), decoded.
static XPicture xwd_read(const std::vector<std::string>& which)
{
    XPicture picture;
    TempDir dir;
    std::string path = dir.at("window.xwd");
    std::vector<std::string> args = which;
    args.insert(args.end(), {"-silent", "-out", path});
    ProcessRun run = process_run("xwd", args);
    std::vector<uint8_t> b = read_file(path);
    // 100 bytes are the 25 header words, so the be32 reads below stay inside the file.
    if (run.status != 0 || b.size() < 100) {
        picture.error = "xwd: " + run.err;
        return picture;
    }
    // The XWD header: 25 big-endian words.
    uint32_t header = be32(b, 0);
    uint32_t format = be32(b, 8);
    int width = (int)be32(b, 16);
    int height = (int)be32(b, 20);
    uint32_t byte_order = be32(b, 28);
    uint32_t bits = be32(b, 44);
    uint32_t line = be32(b, 48);
    uint32_t colours = be32(b, 76);
    // The pixels follow the header, whose size includes the window name, and a colour table of 12
    // bytes an entry.
    size_t data = header + (size_t)colours * 12;
    // A single window comes as 32-bit pixels; the screen, when its windows
    // differ in visual, as 24-bit ones that xwd put together.
    size_t size = bits / 8;
    // A line may be longer than its pixels because of padding, but not shorter.
    if (format != 2 || (bits != 24 && bits != 32) || line < size * width ||
        b.size() < data + (size_t)line * height) {
        picture.error = "xwd: not a 24- or 32-bit ZPixmap";
        return picture;
    }
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const uint8_t* p = &b[data + (size_t)y * line + (size_t)x * size];
            uint32_t v = 0;
            // Bytes 11 22 33 give 0x332211 when byte_order is 0 (lowest byte first), else
            // 0x112233.
            for (size_t k = 0; k < size; k++)
                v |= (uint32_t)p[byte_order == 0 ? k : size - 1 - k] << (8 * k);
            picture.pixels.push_back(v & 0xFFFFFF);
        }
    return picture;
}

XPicture x_picture(uint32_t window)
{
    return xwd_read({"-id", std::to_string(window)});
}

XPicture x_screen()
{
    return xwd_read({"-root"});
}
