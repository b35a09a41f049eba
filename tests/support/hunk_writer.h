// Writes AmigaDOS executables (the hunk format) for tests: a header with
// its hunk sizes, code, data and BSS bodies, 32-bit relocations, symbol and
// debug blocks, hunk ends, overlay tables and breaks, raw longwords for
// files that break the rules, and truncation. Every word is a big-endian
// longword; sizes are counted in longwords.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr uint32_t HUNK_NAME_TYPE = 0x3E8;
constexpr uint32_t HUNK_CODE_TYPE = 0x3E9;
constexpr uint32_t HUNK_DATA_TYPE = 0x3EA;
constexpr uint32_t HUNK_BSS_TYPE = 0x3EB;
constexpr uint32_t HUNK_RELOC32_TYPE = 0x3EC;
constexpr uint32_t HUNK_EXT_TYPE = 0x3EF;
constexpr uint32_t HUNK_SYMBOL_TYPE = 0x3F0;
constexpr uint32_t HUNK_DEBUG_TYPE = 0x3F1;
constexpr uint32_t HUNK_END_TYPE = 0x3F2;
constexpr uint32_t HUNK_HEADER_TYPE = 0x3F3;
constexpr uint32_t HUNK_OVERLAY_TYPE = 0x3F5;
constexpr uint32_t HUNK_BREAK_TYPE = 0x3F6;
constexpr uint32_t HUNK_CHIP = 1u << 30; // size word bit: load into chip memory
constexpr uint32_t HUNK_FAST = 1u << 31; // size word bit: load into fast memory

// A file being written.
struct HunkWriter {
    std::vector<uint8_t> bytes; // the file so far
};

// One group of a HUNK_RELOC32 block.
struct HunkRelocs {
    uint32_t target;               // hunk number the offsets are relative to
    std::vector<uint32_t> offsets; // byte offsets of longwords in the current hunk
};

// One entry of a HUNK_SYMBOL block.
struct HunkSymbol {
    std::string name; // padded with NULs to whole longwords
    uint32_t value;   // the symbol's value
};

// Longwords of a hunk holding bytes bytes.
uint32_t hunk_longs(size_t bytes);
// A raw longword.
void hunk_long(HunkWriter& w, uint32_t value);
// HUNK_HEADER without resident libraries: the table of table_size slots
// (0: first + the number of sizes), slots first to first + sizes - 1, and
// one size word per slot (longwords, with HUNK_CHIP or HUNK_FAST).
void hunk_header(HunkWriter& w, const std::vector<uint32_t>& sizes, uint32_t first = 0,
                 uint32_t table_size = 0);
// HUNK_CODE or HUNK_DATA with the bytes, padded with zeros to longwords.
void hunk_code(HunkWriter& w, std::span<const uint8_t> contents);
void hunk_data(HunkWriter& w, std::span<const uint8_t> contents);
void hunk_bss(HunkWriter& w, uint32_t longs);
void hunk_reloc32(HunkWriter& w, const std::vector<HunkRelocs>& groups);
void hunk_symbol(HunkWriter& w, const std::vector<HunkSymbol>& symbols);
void hunk_debug(HunkWriter& w, const std::vector<uint32_t>& longs);
void hunk_end(HunkWriter& w);
// HUNK_OVERLAY: the table size (the longwords given, less one), then the
// longwords.
void hunk_overlay(HunkWriter& w, const std::vector<uint32_t>& table);
void hunk_break(HunkWriter& w);
// Cuts the file to its first bytes.
void hunk_truncate(HunkWriter& w, size_t bytes);
