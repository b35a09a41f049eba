// The hunk writer against the hunk format's layout written out by hand:
// Debian's m68k binutils read no Amiga hunk files, so the longwords below,
// taken from the format's block table, are the reader that is not ours.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/hunk_writer.h"

TEST(HunkWriter, WritesTheFormatsBlocks)
{
    HunkWriter w;
    hunk_header(w, {3, 2 | HUNK_CHIP});
    hunk_code(w, std::vector<uint8_t>{0x4E, 0x75, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0xAB});
    hunk_reloc32(w, {{1, {4}}, {0, {0, 8}}});
    hunk_symbol(w, {{"main", 0}, {"entry", 4}});
    hunk_debug(w, {0xD1, 0xD2});
    hunk_end(w);
    hunk_bss(w, 2);
    hunk_end(w);
    hunk_overlay(w, {7, 8, 9});
    hunk_header(w, {1}, 2, 3);
    hunk_data(w, std::vector<uint8_t>{1, 2, 3, 4});
    hunk_end(w);
    hunk_break(w);
    hunk_long(w, 0x12345678);
    const std::vector<uint32_t> expected = {
        0x3F3, 0, 2, 0, 1, 3, 0x40000002,         // header: no libraries, table 2, slots 0-1
        0x3E9, 3, 0x4E750000, 0x00000010, 0xAB000000, // code: 3 longwords, padded
        0x3EC, 1, 1, 4, 2, 0, 0, 8, 0,            // reloc32: {1 against 1}, {2 against 0}, end
        0x3F0, 1, 0x6D61696E, 0, 2, 0x656E7472, 0x79000000, 4, 0, // symbols, end
        0x3F1, 2, 0xD1, 0xD2,                     // debug
        0x3F2,                                    // end
        0x3EB, 2, 0x3F2,                          // bss, end
        0x3F5, 2, 7, 8, 9,                        // overlay: table size 2, 3 longwords
        0x3F3, 0, 3, 2, 2, 1,                     // a node's header: table 3, slot 2
        0x3EA, 1, 0x01020304, 0x3F2, 0x3F6,       // data, end, break
        0x12345678,
    };
    std::vector<uint8_t> bytes;
    for (uint32_t value : expected)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back((uint8_t)(value >> shift));
    EXPECT_EQ(w.bytes, bytes);

    hunk_truncate(w, 6);
    EXPECT_EQ(w.bytes, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6));
    hunk_truncate(w, 100); // never longer
    EXPECT_EQ(w.bytes.size(), 6u);
    EXPECT_EQ(hunk_longs(0), 0u);
    EXPECT_EQ(hunk_longs(5), 2u);
}
