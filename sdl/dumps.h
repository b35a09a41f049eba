// The game's table of known disk dumps, looked up by the CRC-32 of a whole
// 901,120-byte image.
#pragma once
#include <cstdint>

// How a known dump is to be taken.
enum DumpStatus : uint32_t {
    DUMP_VERIFIED = 0, // a checked, complete dump
    DUMP_KNOWN = 1,    // a dump seen in the wild, not checked
    DUMP_REJECTED = 2, // refused; the row's name is the message for the user
};

// How a role's image was recognised.
enum DumpKind : int32_t {
    DUMP_KIND_NONE = 0,       // no image
    DUMP_KIND_IDENTIFIED = 1, // only the role's identifier accepted it ("unknown dump")
    DUMP_KIND_KNOWN = 2,      // a known dump
    DUMP_KIND_VERIFIED = 3,   // a verified dump
};

// One row of the known-dump table.
struct KnownDump {
    uint32_t crc;     // CRC-32 of the whole 901,120-byte image
    const char* role; // id of the disk role the dump is
    const char* set;  // note naming the set the disk belongs to, or none
    uint32_t status;  // a DumpStatus
    const char* name; // the dump's name, or for a rejected row the message shown
};

// The known dumps; sdl_dump_count rows (the array holds at least one).
extern const KnownDump sdl_dumps[];
extern const uint32_t sdl_dump_count;
