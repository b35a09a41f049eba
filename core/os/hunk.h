// The loader of AmigaDOS executables (the hunk format): it reads a file
// through a callback, allocates each hunk with exec's allocator, copies code
// and data straight into RAM, relocates and links the hunks into a segment
// list. The file is outside input: every size, slot, hunk number and offset
// taken from it is checked before it is used.
#pragma once
#include <cstdint>

struct Machine;
struct OverlayRecord;

// Where the loader reads a file from: up to count bytes into host memory,
// giving the bytes read (fewer at the end of the file).
struct HunkReader {
    uint32_t (*read)(Machine& m, void* user, uint8_t* buffer, uint32_t count); // the read callback
    void* user;                                                                // its user data
};

// Loads a file: its segment list BPTR, or 0 with error set (212 not an
// executable, 103 no memory, 0 after the run has ended). For a program with
// overlays, overlay receives the tables that stay with it (all but seglist)
// and fh goes into the root's data for the overlay supervisor.
uint32_t hle_hunk_load(Machine& m, const HunkReader& reader, uint32_t fh, int32_t& error,
                       OverlayRecord& overlay);
// Loads one overlay node into the program's hunk table of table_slots
// longwords: the BPTR of the node's first segment, or 0 with error set.
uint32_t hle_hunk_node(Machine& m, const HunkReader& reader, uint32_t table, uint32_t table_slots,
                       int32_t& error);
// Frees every segment of a list.
void hle_hunk_unload(Machine& m, uint32_t seglist);
