// The machine record's own entry points: clearing, CRC-32, the fatal latch,
// logging, disk slots and the host's input.
#include "core/machine/amiga.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/machine/sched.h"

void amiga_init(Machine& m)
{
    std::memset(&m, 0, sizeof m);
    m.sprites = 1;
    for (int8_t& role : m.drive_role)
        role = -1;
}

uint32_t amiga_crc32(const uint8_t* data, uint32_t length)
{
    if (length == 0)
        return 0;
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < length; i++) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void amiga_fatal(Machine& m, const char* format, ...)
{
    if (m.fatal)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(m.fatal_message, sizeof m.fatal_message, format, args);
    va_end(args);
    m.fatal = 1;
    // An instruction that ends the run stops the interpreter after it: the
    // next check works the due cycle out, and finds the latch.
    sched_changed(m);
}

static void log_line(Machine& m, const char* format, va_list args)
{
    if (!m.log)
        return;
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    m.log(line);
}

void amiga_logf(Machine& m, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    log_line(m, format, args);
    va_end(args);
}

void amiga_log_once(Machine& m, uint32_t key, const char* format, ...)
{
    for (uint32_t i = 0; i < m.log_key_count; i++)
        if (m.log_keys[i] == key)
            return;
    // A full table stays quiet for every new key: guest code that meets a
    // new case at every address would otherwise flood the log without end.
    if (m.log_key_count >= LOG_KEYS) {
        if (!m.log_keys_full)
            amiga_logf(m, "log: %u kinds of message shown; further new kinds are no longer shown",
                       LOG_KEYS);
        m.log_keys_full = 1;
        return;
    }
    m.log_keys[m.log_key_count++] = key;
    va_list args;
    va_start(args, format);
    log_line(m, format, args);
    va_end(args);
}

void amiga_log_limited(Machine& m, LogKind kind, const char* format, ...)
{
    amiga_log_second(m);
    if (m.log_shown[kind] >= LOG_KIND_LINES) {
        m.log_held[kind]++;
        return;
    }
    m.log_shown[kind]++;
    va_list args;
    va_start(args, format);
    log_line(m, format, args);
    va_end(args);
}

// A second is over when the frame count names another one.
void amiga_log_second(Machine& m)
{
    if (m.frame_count / LOG_SECOND_FRAMES != m.log_second)
        amiga_log_restart(m);
}

void amiga_log_restart(Machine& m)
{
    amiga_log_flush(m);
    m.log_second = m.frame_count / LOG_SECOND_FRAMES;
    std::memset(m.log_shown, 0, sizeof m.log_shown);
}

void amiga_log_flush(Machine& m)
{
    for (uint32_t kind = 0; kind < LOG_KINDS; kind++) {
        uint32_t held = m.log_held[kind];
        if (held)
            amiga_logf(m, "log: %u %s %s not shown in the last second", held,
                       log_kind_names[kind], held == 1 ? "line" : "lines");
        m.log_held[kind] = 0;
    }
}

void amiga_attach(Machine& m, uint32_t role, uint8_t* image, int writable)
{
    if (role >= MAX_ROLES) {
        amiga_fatal(m, "role %d: the runtime holds %d roles", (int)role, MAX_ROLES);
        return;
    }
    DiskImage& slot = m.images[role];
    slot.data = image;
    slot.writable = writable ? image : nullptr;
    slot.dirty = 0;
}

// The ring indices may come from a state file, so they are always taken
// modulo the ring size before they index it.
static int key_index(int32_t index)
{
    return (int)((uint32_t)index % KEY_RING);
}

void amiga_key(Machine& m, uint32_t code, int released)
{
    int tail = key_index(m.key_tail);
    int next = (tail + 1) % KEY_RING;
    if (next == key_index(m.key_head))
        return;
    m.keys[tail] = (uint8_t)((released ? 0x80 : 0) | (code & 0x7F));
    m.key_tail = next;
}

void amiga_mouse(Machine& m, int32_t dx, int32_t dy, int left, int right)
{
    InputPorts& ports = m.paula.ports;
    ports.mouse_x = (uint16_t)((ports.mouse_x + (uint32_t)dx) & 0xFF);
    ports.mouse_y = (uint16_t)((ports.mouse_y + (uint32_t)dy) & 0xFF);
    ports.left = left != 0;
    ports.right = right != 0;
}

void amiga_joystick(Machine& m, uint32_t port, uint32_t bits)
{
    if ((bits & (JOY_UP | JOY_DOWN)) == (JOY_UP | JOY_DOWN))
        bits &= ~(uint32_t)(JOY_UP | JOY_DOWN);
    if ((bits & (JOY_LEFT | JOY_RIGHT)) == (JOY_LEFT | JOY_RIGHT))
        bits &= ~(uint32_t)(JOY_LEFT | JOY_RIGHT);
    m.paula.ports.joy[port & 1] = (uint8_t)bits;
}
