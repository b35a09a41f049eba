/*
 * Speaks just enough of the X11 protocol over a local socket to ask a window to close.
 * x_close_window finds the socket from DISPLAY and connects; close_on then does the set-up
 * exchange, looks up two atoms with intern_atom and sends the event. Requests are built in byte
 * vectors by put16 and put32, and replies are read strictly in the order of the requests. Problems
 * come back as text, with an empty string for success.
 */
#include "tests/support/x_close.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// X11 request and event codes (X Window System Protocol, X11R7).
constexpr uint8_t X_INTERN_ATOM = 16;
constexpr uint8_t X_SEND_EVENT = 25;
constexpr uint8_t X_GET_INPUT_FOCUS = 43;
constexpr uint8_t X_CLIENT_MESSAGE = 33;

// write may take only part of the bytes, so it is repeated from where it stopped.
bool send_all(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

// Fails when the stream ends before size bytes have come; a size of 0 succeeds at once.
bool read_all(int fd, uint8_t* out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, out + done, size - done);
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back((uint8_t)value);
    out.push_back((uint8_t)(value >> 8));
}

// The low half goes first, as the set-up promises: 0x12345678 becomes 78 56 34 12.
void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

uint32_t get32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Reads the 32-byte reply to the last request; false on an error packet.
bool reply(int fd, uint8_t* out)
{
    if (!read_all(fd, out, 32) || out[0] != 1)
        return false;
    // Bytes 4 to 7 count the 4-byte units that follow the first 32 bytes. They are read and
    // dropped so that the next read starts at a new packet.
    uint32_t extra = get32(out + 4) * 4;
    std::vector<uint8_t> rest(extra);
    return read_all(fd, rest.data(), extra);
}

bool intern_atom(int fd, const char* name, uint32_t& atom)
{
    size_t length = std::strlen(name);
    // Requests are whole 4-byte units. "WM_PROTOCOLS" has 12 characters and needs no padding, so
    // its request is 2 + 12 / 4 = 5 units long.
    size_t padded = (length + 3) & ~(size_t)3;
    std::vector<uint8_t> request = {X_INTERN_ATOM, 0};
    put16(request, (uint32_t)(2 + padded / 4));
    put16(request, (uint32_t)length);
    put16(request, 0);
    request.insert(request.end(), name, name + length);
    request.resize(8 + padded, 0);
    uint8_t answer[32];
    if (!send_all(fd, request) || !reply(fd, answer))
        return false;
    atom = get32(answer + 8);
    return atom != 0;
}

std::string close_on(int fd, uint32_t window)
{
    // Connection set-up, little-endian, protocol 11.0, no authorisation.
    std::vector<uint8_t> setup = {'l', 0};
    put16(setup, 11);
    put16(setup, 0);
    put16(setup, 0);
    put16(setup, 0);
    put16(setup, 0);
    uint8_t head[8];
    if (!send_all(fd, setup) || !read_all(fd, head, 8))
        return "no connection set-up";
    // The set-up answer gives the length of its remainder in 4-byte units, in bytes 6 and 7. All
    // of it must be read before the first reply can be.
    std::vector<uint8_t> rest((size_t)(head[6] | head[7] << 8) * 4);
    if (!read_all(fd, rest.data(), rest.size()) || head[0] != 1)
        return "the server refused the connection";
    uint32_t protocols = 0;
    uint32_t delete_window = 0;
    if (!intern_atom(fd, "WM_PROTOCOLS", protocols) ||
        !intern_atom(fd, "WM_DELETE_WINDOW", delete_window))
        return "no atoms";
    std::vector<uint8_t> request = {X_SEND_EVENT, 0};
    // The length is 11 units, 44 bytes: 12 for the request's own fields and 32 for the event
    // inside it.
    put16(request, 11);
    put32(request, window);
    put32(request, 0); // no event mask: to the window's own client
    request.push_back(X_CLIENT_MESSAGE);
    request.push_back(32); // format: 32-bit data
    put16(request, 0);
    put32(request, window);
    put32(request, protocols);
    put32(request, delete_window);
    put32(request, 0); // CurrentTime
    put32(request, 0);
    put32(request, 0);
    put32(request, 0);
    // A request with a reply after it: when that reply comes, the server
    // has dealt with the event too.
    std::vector<uint8_t> sync = {X_GET_INPUT_FOCUS, 0};
    put16(sync, 1);
    uint8_t answer[32];
    // SendEvent has no reply of its own. If the window does not exist, its error packet arrives
    // before the focus reply, and reply then returns false.
    if (!send_all(fd, request) || !send_all(fd, sync) || !reply(fd, answer))
        return "the server did not take the message";
    return "";
}

} // namespace

std::string x_close_window(uint32_t window)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || display[0] != ':')
        return "DISPLAY names no local server";
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::string path = std::string("/tmp/.X11-unix/X") + (display + 1);
    // The fixed part of the path is 16 characters long, so the search begins at the display number
    // and skips the dot in ".X11-unix". It cuts off a screen number: ":0.0" gives
    // "/tmp/.X11-unix/X0".
    path = path.substr(0, path.find('.', 16));
    // address was zeroed and the last byte is left out of the copy, so the path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return "no socket";
    std::string problem = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                              ? close_on(fd, window)
                              : "cannot connect to " + path;
    close(fd);
    return problem;
}
