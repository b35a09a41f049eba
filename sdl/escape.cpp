// Text made safe for a terminal: the host's messages quote names from
// disks, the guest's output and the user's own files, none of which may
// send escape sequences to the terminal.
#include "sdl/escape.h"

#include <cstdint>

// Length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF) and its code point; 0 when
// the bytes there are not one.
static int utf8_sequence(const unsigned char* p, uint32_t* code)
{
    int length;
    uint32_t value, least;
    if (p[0] >= 0xC2 && p[0] <= 0xDF) {
        length = 2, value = p[0] & 0x1F, least = 0x80;
    } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
        length = 3, value = p[0] & 0x0F, least = 0x800;
    } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
        length = 4, value = p[0] & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // A NUL ends the text and is no continuation byte, so this stops there.
    for (int i = 1; i < length; i++) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (p[i] & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

static void append_hex(std::string& out, unsigned char byte)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// U+200E, U+200F, U+202A-U+202E and U+2066-U+2069: marks, embeddings,
// overrides and isolates, which reorder the text laid out around them.
static bool is_bidi_control(uint32_t code)
{
    return code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

std::string sdl_escaped(const char* text, bool bidi_too, bool (*drawn)(uint32_t code))
{
    std::string out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        if (*p >= 0x20 && *p < 0x7F) {
            out += (char)*p++;
            continue;
        }
        uint32_t code = 0;
        int length = *p >= 0x80 ? utf8_sequence(p, &code) : 0;
        // U+0080-U+009F are the C1 controls, CSI among them, which some
        // terminals act on in their UTF-8 form too.
        if (length && code >= 0xA0 && !(bidi_too && is_bidi_control(code)) && (!drawn || drawn(code))) {
            out.append(reinterpret_cast<const char*>(p), (size_t)length);
            p += length;
            continue;
        }
        for (int i = 0; i < (length ? length : 1); i++)
            append_hex(out, *p++);
    }
    return out;
}
