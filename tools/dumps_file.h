// The known-dump file of a game (dumps.txt): its rows, how they are read and
// the C++ module made from them. The line format is documented at the top of
// game/dumps.txt.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A `dump` row: one known image.
struct DumpRow {
    uint32_t crc;     // CRC-32 of the whole 901,120-byte image
    std::string role; // disk role id
    bool has_set;     // a set note was given
    std::string set;  // the set note
    uint32_t status;  // 0 verified, 1 known, 2 rejected
    std::string name; // dump name, or the message of a rejected row
    unsigned line;    // line number in the file
};

// An identifier's list of expected CRC-32 values, filled by `expect` rows.
struct ExpectList {
    std::string name;           // list name in the file; the symbol is expected_<name>
    uint32_t max;               // values the identifier looks at
    std::vector<uint32_t> crcs; // the values, in file order
    std::vector<unsigned> lines; // line of each value
};

// A stretch of game code a hack's hook checks, filled by an `anchor` row.
struct AnchorEntry {
    std::string hack;  // id of the hack the anchor belongs to
    std::string name;  // anchor name, also its C++ symbol
    unsigned line;     // line of its row, 0 while none was read
    uint32_t address;  // first byte in emulated RAM
    uint32_t length;   // bytes
    uint32_t crc;      // CRC-32 of those bytes
};

// Everything one dumps file holds. The lists and anchors are declared by the
// caller before parsing; rows may only fill declared ones.
struct DumpsFile {
    std::vector<DumpRow> dumps;       // `dump` rows in file order
    std::vector<ExpectList> lists;    // declared expected-value lists
    std::vector<AnchorEntry> anchors; // declared anchors
};

// Reads the text of a dumps file into `file`. On a malformed line, returns
// false with `error` = "PATH:LINE: reason".
bool dumps_parse(const std::string& text, const std::string& path, DumpsFile& file,
                 std::string& error);

// The generated header (declarations of every table and list) and source
// (their definitions; `header_name` is how the source includes the header).
std::string dumps_header_text(const DumpsFile& file, const std::string& source_path);
std::string dumps_source_text(const DumpsFile& file, const std::string& header_name,
                              const std::string& source_path);

// `text` as the body of a C++ string literal: printable ASCII kept, quote and
// backslash escaped, every other byte as a three-digit octal escape.
std::string dumps_c_string(const std::string& text);
