// Reading dumps.txt and writing the C++ module that holds its tables.
#include "tools/dumps_file.h"

#include <cstdio>

namespace {

// What is left of one line to be read.
struct Cursor {
    const std::string& text; // the line, without its line end
    size_t pos;              // next character
};

bool is_space(char c)
{
    return c == ' ' || c == '\t';
}

void skip_spaces(Cursor& c)
{
    while (c.pos < c.text.size() && is_space(c.text[c.pos]))
        c.pos++;
}

// The next run of non-space characters; empty at the end of the line.
std::string next_token(Cursor& c)
{
    skip_spaces(c);
    size_t start = c.pos;
    while (c.pos < c.text.size() && !is_space(c.text[c.pos]))
        c.pos++;
    return c.text.substr(start, c.pos - start);
}

// The rest of the line with spaces trimmed at both ends.
std::string rest_of_line(Cursor& c)
{
    skip_spaces(c);
    size_t end = c.text.size();
    while (end > c.pos && is_space(c.text[end - 1]))
        end--;
    std::string rest = c.text.substr(c.pos, end - c.pos);
    c.pos = c.text.size();
    return rest;
}

bool is_word(const std::string& s)
{
    if (s.empty())
        return false;
    for (char ch : s) {
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')
                  || ch == '_';
        if (!ok)
            return false;
    }
    return true;
}

int hex_digit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// A CRC-32: "0x" and one to eight hex digits.
bool parse_crc(const std::string& s, uint32_t& value)
{
    if (s.size() < 3 || s.size() > 10 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X'))
        return false;
    value = 0;
    for (size_t i = 2; i < s.size(); i++) {
        int d = hex_digit(s[i]);
        if (d < 0)
            return false;
        value = value << 4 | uint32_t(d);
    }
    return true;
}

// An address or length: decimal, or "0x" and hex digits; at most 32 bits.
bool parse_number(const std::string& s, uint32_t& value)
{
    bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    size_t start = hex ? 2 : 0;
    if (s.size() <= start)
        return false;
    uint64_t v = 0;
    for (size_t i = start; i < s.size(); i++) {
        int d = hex ? hex_digit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (d < 0)
            return false;
        v = v * (hex ? 16 : 10) + uint64_t(d);
        if (v > 0xFFFFFFFFu)
            return false;
    }
    value = uint32_t(v);
    return true;
}

// Well-formed UTF-8 without control characters (tab allowed).
bool clean_utf8(const std::string& s, std::string& why)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char b = (unsigned char)s[i];
        if (b < 0x80) {
            if ((b < 0x20 && b != '\t') || b == 0x7F) {
                why = "control character in line";
                return false;
            }
            i++;
            continue;
        }
        // Lead byte: length of the sequence and the smallest value it may
        // encode, so that overlong forms are refused.
        size_t n;
        uint32_t cp, min;
        if ((b & 0xE0) == 0xC0) {
            n = 2, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            n = 3, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            n = 4, cp = b & 0x07, min = 0x10000;
        } else {
            why = "not valid UTF-8";
            return false;
        }
        if (i + n > s.size()) {
            why = "not valid UTF-8";
            return false;
        }
        for (size_t k = 1; k < n; k++) {
            unsigned char t = (unsigned char)s[i + k];
            if ((t & 0xC0) != 0x80) {
                why = "not valid UTF-8";
                return false;
            }
            cp = cp << 6 | (t & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            why = "not valid UTF-8";
            return false;
        }
        i += n;
    }
    return true;
}

std::string hex32(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

// Whether [address, address + length) lies wholly in chip RAM or wholly in
// slow RAM: the only code a guard can read.
bool in_ram(uint32_t address, uint32_t length)
{
    uint64_t end = uint64_t(address) + length;
    if (address < 0x80000)
        return end <= 0x80000;
    return address >= 0xC00000 && address < 0xC80000 && end <= 0xC80000;
}

// One line reader: the row kinds, each returning an empty string or the
// reason the line is refused.
struct LineReader {
    DumpsFile& file;
    unsigned line;

    std::string no_more(Cursor& c, const char* row)
    {
        std::string extra = next_token(c);
        if (extra.empty())
            return "";
        return "unexpected \"" + extra + "\" after the " + row + " row";
    }

    std::string dump_row(Cursor& c)
    {
        const char* usage = "a dump row is: dump CRC ROLE SET STATUS NAME";
        DumpRow row{};
        row.line = line;
        std::string crc = next_token(c);
        if (crc.empty())
            return usage;
        if (!parse_crc(crc, row.crc))
            return "CRC \"" + crc + "\" is not 0x and 1-8 hex digits";
        row.role = next_token(c);
        if (row.role.empty())
            return usage;
        if (!is_word(row.role))
            return "role \"" + row.role + "\" is not a role id (letters, digits, _)";
        skip_spaces(c);
        if (c.pos < c.text.size() && c.text[c.pos] == '"') {
            size_t close = c.text.find('"', c.pos + 1);
            if (close == std::string::npos)
                return "set note has no closing quote";
            row.set = c.text.substr(c.pos + 1, close - c.pos - 1);
            c.pos = close + 1;
            if (row.set.empty())
                return "set note is empty; write - for none";
            if (c.pos < c.text.size() && !is_space(c.text[c.pos]))
                return "text right after the set note's closing quote";
            row.has_set = true;
        } else {
            std::string set = next_token(c);
            if (set.empty())
                return usage;
            row.has_set = set != "-";
            if (row.has_set)
                row.set = set;
        }
        std::string status = next_token(c);
        if (status.empty())
            return usage;
        if (status == "verified")
            row.status = 0;
        else if (status == "known")
            row.status = 1;
        else if (status == "rejected")
            row.status = 2;
        else
            return "status \"" + status + "\" is not verified, known or rejected";
        row.name = rest_of_line(c);
        if (row.name.empty())
            return row.status == 2 ? "a rejected row needs the message shown to the user"
                                   : "a dump row needs the dump's name";
        for (const DumpRow& other : file.dumps)
            if (other.crc == row.crc)
                return "CRC " + hex32(row.crc) + " is already listed on line "
                       + std::to_string(other.line);
        file.dumps.push_back(row);
        return "";
    }

    std::string expect_row(Cursor& c)
    {
        std::string name = next_token(c);
        std::string crc_text = next_token(c);
        if (crc_text.empty())
            return "an expect row is: expect LIST CRC";
        ExpectList* list = nullptr;
        for (ExpectList& l : file.lists)
            if (l.name == name)
                list = &l;
        if (!list) {
            std::string known;
            for (const ExpectList& l : file.lists)
                known += (known.empty() ? "" : ", ") + l.name;
            return "no expected-value list \"" + name + "\" (lists: "
                   + (known.empty() ? "none" : known) + ")";
        }
        uint32_t crc;
        if (!parse_crc(crc_text, crc))
            return "CRC \"" + crc_text + "\" is not 0x and 1-8 hex digits";
        std::string extra = no_more(c, "expect");
        if (!extra.empty())
            return extra;
        for (size_t i = 0; i < list->crcs.size(); i++)
            if (list->crcs[i] == crc)
                return "CRC " + hex32(crc) + " is already in " + name + " on line "
                       + std::to_string(list->lines[i]);
        if (list->crcs.size() >= list->max)
            return name + " holds at most " + std::to_string(list->max) + " values";
        list->crcs.push_back(crc);
        list->lines.push_back(line);
        return "";
    }

    std::string anchor_row(Cursor& c)
    {
        const char* usage = "an anchor row is: anchor HACK/NAME ADDRESS LENGTH CRC";
        std::string key = next_token(c);
        std::string address_text = next_token(c);
        std::string length_text = next_token(c);
        std::string crc_text = next_token(c);
        if (crc_text.empty())
            return usage;
        AnchorEntry* anchor = nullptr;
        for (AnchorEntry& a : file.anchors)
            if (a.hack + "/" + a.name == key)
                anchor = &a;
        if (!anchor)
            return "no anchor \"" + key + "\" is declared for this game";
        uint32_t address, length, crc;
        if (!parse_number(address_text, address))
            return "address \"" + address_text + "\" is not a 32-bit number";
        if (!parse_number(length_text, length))
            return "length \"" + length_text + "\" is not a 32-bit number";
        if (!parse_crc(crc_text, crc))
            return "CRC \"" + crc_text + "\" is not 0x and 1-8 hex digits";
        std::string extra = no_more(c, "anchor");
        if (!extra.empty())
            return extra;
        if (length == 0 || !in_ram(address, length))
            return "anchor " + key + " does not lie inside chip RAM or slow RAM";
        if (anchor->line)
            return "anchor " + key + " is already given on line " + std::to_string(anchor->line);
        anchor->line = line;
        anchor->address = address;
        anchor->length = length;
        anchor->crc = crc;
        return "";
    }

    std::string read(const std::string& text)
    {
        std::string why;
        if (!clean_utf8(text, why))
            return why;
        Cursor c{text, 0};
        skip_spaces(c);
        if (c.pos == text.size() || text[c.pos] == '#')
            return "";
        std::string kind = next_token(c);
        if (kind == "dump")
            return dump_row(c);
        if (kind == "expect")
            return expect_row(c);
        if (kind == "anchor")
            return anchor_row(c);
        return "unknown row kind \"" + kind + "\" (dump, expect or anchor)";
    }
};

} // namespace

bool dumps_parse(const std::string& text, const std::string& path, DumpsFile& file,
                 std::string& error)
{
    LineReader reader{file, 0};
    // Editors on some systems start UTF-8 files with a byte-order mark.
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        reader.line++;
        std::string why = reader.read(line);
        if (!why.empty()) {
            error = path + ":" + std::to_string(reader.line) + ": " + why;
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::string dumps_c_string(const std::string& text)
{
    std::string out;
    for (unsigned char b : text) {
        if (b == '"' || b == '\\') {
            out += '\\';
            out += char(b);
        } else if (b >= 0x20 && b < 0x7F) {
            out += char(b);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", b);
            out += buf;
        }
    }
    return out;
}

std::string dumps_header_text(const DumpsFile& file, const std::string& source_path)
{
    std::string out = "// Generated from " + source_path + "; do not edit.\n#pragma once\n"
                      "#include <cstdint>\n\n#include \"core/hooks/game.h\"\n#include \"sdl/dumps.h\"\n";
    if (!file.lists.empty())
        out += "\n// Expected CRC-32 values of the identifiers; a list with no values matches\n"
               "// nothing.\n";
    for (const ExpectList& l : file.lists)
        out += "extern const uint32_t expected_" + l.name + "[];\nextern const uint32_t expected_"
               + l.name + "_count;\n";
    if (!file.anchors.empty())
        out += "\n// Code the hacks' hooks were written for; an anchor not given has length 0\n"
               "// and never matches.\n";
    for (const AnchorEntry& a : file.anchors)
        out += "extern const CodeAnchor " + a.name + "; // hack " + a.hack + "\n";
    return out;
}

std::string dumps_source_text(const DumpsFile& file, const std::string& header_name,
                              const std::string& source_path)
{
    std::string out = "// Generated from " + source_path + "; do not edit.\n#include \""
                      + header_name + "\"\n\n";
    // The arrays hold at least one row so that an empty table is still an
    // array; the counts say how many rows are real.
    out += "extern const KnownDump sdl_dumps[] = {\n";
    for (const DumpRow& d : file.dumps) {
        out += "    {" + hex32(d.crc) + "u, \"" + dumps_c_string(d.role) + "\", ";
        out += d.has_set ? "\"" + dumps_c_string(d.set) + "\"" : std::string("nullptr");
        out += ", " + std::to_string(d.status) + ", \"" + dumps_c_string(d.name) + "\"},\n";
    }
    if (file.dumps.empty())
        out += "    {0, nullptr, nullptr, 0, nullptr},\n";
    out += "};\nextern const uint32_t sdl_dump_count = " + std::to_string(file.dumps.size())
           + ";\n";
    for (const ExpectList& l : file.lists) {
        out += "\nextern const uint32_t expected_" + l.name + "[] = {";
        for (uint32_t crc : l.crcs)
            out += hex32(crc) + "u, ";
        if (l.crcs.empty())
            out += "0";
        out += "};\nextern const uint32_t expected_" + l.name + "_count = "
               + std::to_string(l.crcs.size()) + ";\n";
    }
    if (!file.anchors.empty())
        out += "\n";
    for (const AnchorEntry& a : file.anchors)
        out += "extern const CodeAnchor " + a.name + " = {" + hex32(a.address) + ", "
               + std::to_string(a.length) + ", " + hex32(a.crc) + "u};\n";
    return out;
}
