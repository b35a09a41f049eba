// exec's RawDoFmt: the text is formatted natively, then handed to the
// program's putChProc one character at a time, each call through a
// continuation, the final NUL included.
#include <algorithm>

#include "core/machine/amiga.h"
#include "core/machine/mem.h"
#include "core/os/exec.h"
#include "core/os/hle.h"

constexpr uint32_t OUT_SIZE = 1024; // characters formatted at most, with the NUL
// Widths and precisions are read exactly up to this limit and held there
// beyond it. A field is padded by its whole length before the output is
// cut, so the limit lies past the longest string that 24 address lines
// hold by more than the output's room: a larger number changes nothing
// that is kept.
constexpr uint32_t NUMBER_LIMIT = 0x1000000 + OUT_SIZE;

struct FmtOut {
    char text[OUT_SIZE]; // the formatted characters
    uint32_t length;     // characters in text, at most OUT_SIZE - 1
};

static void put(FmtOut& out, char c)
{
    if (out.length < OUT_SIZE - 1)
        out.text[out.length++] = c;
}

static uint32_t room(const FmtOut& out)
{
    return OUT_SIZE - 1 - out.length;
}

static void pad(FmtOut& out, char c, uint32_t count)
{
    for (uint32_t i = 0; i < count && room(out); i++)
        put(out, c);
}

// A byte of RAM; reading stops where RAM ends, as at a NUL.
static uint8_t ram_byte(Machine& m, uint32_t address)
{
    const uint8_t* p = mem_ram(m, address);
    return p ? *p : 0;
}

static bool is_digit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

static uint32_t field_number(Machine& m, uint32_t& f, uint8_t& c, uint32_t limit)
{
    uint32_t value = 0;
    for (; is_digit(c); c = ram_byte(m, f++))
        if (value < limit)
            value = value * 10 + (uint32_t)(c - '0');
    return value < limit ? value : limit;
}

// The digits of value in a base, most significant first.
static uint32_t digits(uint32_t value, uint32_t base, const char* symbols, char* out)
{
    char reversed[12];
    uint32_t n = 0;
    do {
        reversed[n++] = symbols[value % base];
        value /= base;
    } while (value);
    for (uint32_t i = 0; i < n; i++)
        out[i] = reversed[n - 1 - i];
    return n;
}

// The length of RAM text, at most limit characters; as many of them as the
// output holds are copied into a field buffer.
static uint32_t ram_text(Machine& m, uint32_t address, uint32_t limit, char* out)
{
    uint32_t n = 0;
    for (uint8_t c; n < limit && (c = ram_byte(m, address + n)) != 0; n++)
        if (n < OUT_SIZE)
            out[n] = (char)c;
    return n;
}

// Copies count bytes of RAM into a field buffer, NULs included: a BCPL
// string's length byte says how many characters it has.
static void ram_bytes(Machine& m, uint32_t address, uint32_t count, char* out)
{
    for (uint32_t i = 0; i < count; i++)
        out[i] = (char)ram_byte(m, address + i);
}

uint32_t hle_fmt(Machine& m, uint32_t format, uint32_t data, uint32_t& count, uint32_t& data_end)
{
    FmtOut out;
    char field[OUT_SIZE];
    out.length = 0;
    uint32_t f = format;
    for (uint8_t c; (c = ram_byte(m, f++)) != 0;) {
        if (c != '%') {
            put(out, (char)c);
            continue;
        }
        c = ram_byte(m, f++);
        bool left = c == '-';
        if (left)
            c = ram_byte(m, f++);
        bool zero = c == '0';
        uint32_t width = field_number(m, f, c, NUMBER_LIMIT);
        uint32_t precision = NUMBER_LIMIT;
        if (c == '.') {
            c = ram_byte(m, f++);
            precision = field_number(m, f, c, NUMBER_LIMIT);
        }
        bool is_long = c == 'l';
        if (is_long)
            c = ram_byte(m, f++);
        auto argument = [&]() {
            uint32_t value = is_long ? hle_r32(m, data) : hle_r16(m, data);
            data += is_long ? 4 : 2;
            return value;
        };
        uint32_t length = 0;
        bool text = false;
        switch (c) {
        case 'd': {
            uint32_t value = argument();
            int32_t v = is_long ? (int32_t)value : (int16_t)value;
            uint32_t magnitude = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
            if (v < 0)
                field[length++] = '-';
            length += digits(magnitude, 10, "0123456789", field + length);
            break;
        }
        case 'u':
            length = digits(argument(), 10, "0123456789", field);
            break;
        case 'x':
            length = digits(argument(), 16, "0123456789abcdef", field);
            break;
        case 'X':
            length = digits(argument(), 16, "0123456789ABCDEF", field);
            break;
        case 'c':
            field[length++] = (char)(argument() & 0xFF);
            break;
        // A string is read only as far as it decides what is kept. One that
        // reaches the room left gets no pad and fills the output, whatever
        // its length beyond, unless a pad before it would be shorter than
        // the string is long: so right-justified, it is read up to a width
        // beyond the room. Once the output is full, nothing of it is kept.
        case 's': {
            uint32_t string = hle_r32(m, data);
            data += 4;
            text = true;
            uint32_t reach = left ? room(out) : std::max(width, room(out));
            if (room(out))
                length = ram_text(m, string, std::min(precision, reach), field);
            break;
        }
        // A BCPL string's length byte gives the pad; only the characters
        // that fit beside it are read.
        case 'b': {
            uint32_t bstr = hle_r32(m, data) << 2;
            data += 4;
            text = true;
            if (room(out)) {
                length = std::min<uint32_t>(ram_byte(m, bstr), precision);
                uint32_t before = left || width <= length ? 0 : std::min(width - length, room(out));
                ram_bytes(m, bstr + 1, std::min(length, room(out) - before), field);
            }
            break;
        }
        case '%':
            field[length++] = '%';
            break;
        case 0:
            amiga_fatal(m, "exec RawDoFmt: the format ends inside a conversion");
            return 0;
        default:
            amiga_fatal(m, "exec RawDoFmt: format type '%c' is not implemented", c);
            return 0;
        }
        uint32_t fill = width > length ? width - length : 0;
        if (!left)
            pad(out, zero && !text ? '0' : ' ', fill);
        for (uint32_t i = 0; i < length && room(out); i++)
            put(out, field[i]);
        if (left)
            pad(out, ' ', fill);
    }
    count = out.length + 1;
    data_end = data;
    uint32_t block = hle_alloc(m, count, MEMF_PUBLIC, 0);
    if (!block) {
        amiga_fatal(m, "exec RawDoFmt: no memory for %u characters", count);
        return 0;
    }
    for (uint32_t i = 0; i < out.length; i++)
        hle_w8(m, block + i, (uint8_t)out.text[i]);
    hle_w8(m, block + out.length, 0);
    return block;
}

// RawDoFmt: A0 format, A1 data stream, A2 putChProc, A3 its data.
int hle_exec_raw_do_fmt(Machine& m)
{
    CpuState& cpu = m.cpu;
    if (!cpu.a[2]) {
        amiga_fatal(m, "exec RawDoFmt with no putChProc is not implemented");
        return 0;
    }
    uint32_t count, data_end;
    uint32_t block = hle_fmt(m, cpu.a[0], cpu.a[1], count, data_end);
    if (!block)
        return 0;
    HleFrame frame{};
    frame.kind = HLE_FRAME_PUTCHAR;
    frame.node = cpu.a[3];
    frame.save[0] = block;
    frame.save[1] = 1;
    frame.save[2] = count;
    frame.save[3] = data_end;
    frame.save[4] = cpu.a[2];
    if (hle_call(m, frame, cpu.a[2]))
        cpu.d[0] = hle_r8(m, block);
    return 1;
}

// Each return from putChProc: the next character, or, after the NUL, the
// end of the data stream to RawDoFmt's caller with its A3.
void hle_exec_fmt_continue(Machine& m, const HleFrame& frame)
{
    CpuState& cpu = m.cpu;
    uint32_t block = frame.save[0];
    uint32_t index = frame.save[1];
    if (index < frame.save[2]) {
        HleFrame next = frame;
        next.save[1] = index + 1;
        if (hle_call(m, next, frame.save[4]))
            cpu.d[0] = hle_r8(m, block + index);
        return;
    }
    hle_free(m, block, frame.save[2]);
    cpu.d[0] = frame.save[3];
    cpu.a[3] = frame.node;
    cpu.pc = hle_r32(m, cpu.a[7]);
    cpu.a[7] += 4;
}
