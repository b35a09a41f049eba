/*
 * Appends hunk-format blocks to one growing byte vector, in the order a test calls the functions.
 * Every number goes through hunk_long, which fixes the byte order, and contents are padded to
 * whole longwords. Nothing checks that blocks follow each other sensibly or match the header's
 * sizes, so tests can build broken files as well.
 */
#include "tests/support/hunk_writer.h"

// Rounds up: 5 bytes give (5 + 3) / 4 = 2 longwords, 0 bytes give 0.
uint32_t hunk_longs(size_t bytes)
{
    return (uint32_t)((bytes + 3) / 4);
}

void hunk_long(HunkWriter& w, uint32_t value)
{
    // The highest byte goes first: 0x3F3 is stored as 00 00 03 F3.
    for (int shift = 24; shift >= 0; shift -= 8)
        w.bytes.push_back((uint8_t)(value >> shift));
}

void hunk_header(HunkWriter& w, const std::vector<uint32_t>& sizes, uint32_t first,
                 uint32_t table_size)
{
    uint32_t count = (uint32_t)sizes.size();
    hunk_long(w, HUNK_HEADER_TYPE);
    hunk_long(w, 0); // no resident library names
    // One size with first 2 and table_size 3 writes 3, 2, 2: table size, first slot, last slot.
    // With table_size 0 the table would end at the last slot, 2 + 1 = 3.
    hunk_long(w, table_size ? table_size : first + count);
    hunk_long(w, first);
    hunk_long(w, first + count - 1);
    for (uint32_t size : sizes)
        hunk_long(w, size);
}

static void body(HunkWriter& w, uint32_t type, std::span<const uint8_t> contents)
{
    hunk_long(w, type);
    hunk_long(w, hunk_longs(contents.size()));
    w.bytes.insert(w.bytes.end(), contents.begin(), contents.end());
    // The outer % 4 turns a remainder of 4 into no padding: 9 bytes get 3 zeros, 8 bytes get none.
    w.bytes.resize(w.bytes.size() + (4 - contents.size() % 4) % 4, 0);
}

void hunk_code(HunkWriter& w, std::span<const uint8_t> contents)
{
    body(w, HUNK_CODE_TYPE, contents);
}

void hunk_data(HunkWriter& w, std::span<const uint8_t> contents)
{
    body(w, HUNK_DATA_TYPE, contents);
}

void hunk_bss(HunkWriter& w, uint32_t longs)
{
    hunk_long(w, HUNK_BSS_TYPE);
    hunk_long(w, longs);
}

void hunk_reloc32(HunkWriter& w, const std::vector<HunkRelocs>& groups)
{
    hunk_long(w, HUNK_RELOC32_TYPE);
    for (const HunkRelocs& group : groups) {
        hunk_long(w, (uint32_t)group.offsets.size());
        hunk_long(w, group.target);
        for (uint32_t offset : group.offsets)
            hunk_long(w, offset);
    }
    // A zero count ends the block, so a group without offsets would read as this end mark.
    hunk_long(w, 0);
}

void hunk_symbol(HunkWriter& w, const std::vector<HunkSymbol>& symbols)
{
    hunk_long(w, HUNK_SYMBOL_TYPE);
    for (const HunkSymbol& symbol : symbols) {
        uint32_t longs = hunk_longs(symbol.name.size());
        hunk_long(w, longs);
        w.bytes.insert(w.bytes.end(), symbol.name.begin(), symbol.name.end());
        // The name is already in the vector, so only the rest of its longwords is added: "entry"
        // takes 2 longwords and gets 8 - 5 = 3 zeros.
        w.bytes.resize(w.bytes.size() + longs * 4 - symbol.name.size(), 0);
        hunk_long(w, symbol.value);
    }
    hunk_long(w, 0);
}

void hunk_debug(HunkWriter& w, const std::vector<uint32_t>& longs)
{
    hunk_long(w, HUNK_DEBUG_TYPE);
    hunk_long(w, (uint32_t)longs.size());
    for (uint32_t value : longs)
        hunk_long(w, value);
}

void hunk_end(HunkWriter& w)
{
    hunk_long(w, HUNK_END_TYPE);
}

void hunk_overlay(HunkWriter& w, const std::vector<uint32_t>& table)
{
    hunk_long(w, HUNK_OVERLAY_TYPE);
    // The table needs at least one longword, as the count written is one less: three longwords
    // give 2.
    hunk_long(w, (uint32_t)table.size() - 1);
    for (uint32_t value : table)
        hunk_long(w, value);
}

void hunk_break(HunkWriter& w)
{
    hunk_long(w, HUNK_BREAK_TYPE);
}

void hunk_truncate(HunkWriter& w, size_t bytes)
{
    // resize would lengthen a shorter file with zeros, so a larger size is ignored.
    if (bytes < w.bytes.size())
        w.bytes.resize(bytes);
}
