// A heap-allocated, cleared Machine for tests (the record is about 3 MB, too
// large for a test's stack), with its log going to the log recorder.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/machine/amiga.h"
#include "tests/support/log_recorder.h"

struct MachineDeleter {
    void operator()(Machine* m) const;
};
using MachinePtr = std::unique_ptr<Machine, MachineDeleter>;

// A machine after amiga_init, logging into the recorder (which it clears).
MachinePtr make_machine();
// A machine booted from image as a read-only Disk 1 in DF0; the caller keeps
// the image alive while the machine runs.
MachinePtr machine_booted(std::vector<uint8_t>& image);

// Big-endian access to emulated RAM for test set-up and checks, bypassing
// the memory map (no catch-up, no log lines).
void poke16(Machine& m, uint32_t address, uint16_t value);
void poke32(Machine& m, uint32_t address, uint32_t value);
uint16_t peek16(const Machine& m, uint32_t address);
uint32_t peek32(const Machine& m, uint32_t address);
// Copies bytes into chip or slow RAM by emulated address.
void poke_bytes(Machine& m, uint32_t address, const unsigned char* data, size_t size);
// The bytes queued in the machine's key ring since it stood at tail.
std::vector<uint8_t> keys_queued(const Machine& m, int32_t tail);
// Fills the frame buffer from seed with pixels that all differ, their top
// bytes set at random (which no output may show).
void frame_fill(Machine& m, uint32_t seed);
