// Save states: a header that ties a state to the game's disk images, then the
// machine's state sections as raw bytes.
#pragma once
#include <cstddef>
#include <cstdint>

struct Machine;

// One state section: a field of the Machine saved under its name.
struct StateField {
    const char* name;     // section name, at most 12 characters
    const char* message;  // refusal when a file's section does not fit this build
    const char* unusable; // refusal when it fits but holds values this build cannot use
    size_t offset;        // place of the field in the Machine
    uint32_t length;      // bytes of the field in this build
};

constexpr int STATE_SECTIONS = 23;
constexpr uint32_t STATE_VERSION = 3;
constexpr uint32_t STATE_HEADER_SIZE = 44;
constexpr uint32_t STATE_SECTION_HEADER_SIZE = 16;

extern const StateField state_fields[STATE_SECTIONS];

// Bytes of a state file of this build.
uint32_t state_size();

// Writes a state into the buffer; returns its length, or 0 when the buffer
// holds fewer than state_size() bytes.
uint32_t state_save(Machine& m, uint8_t* buffer, uint32_t capacity);
// Loads a state; returns none on success, else the reason it was refused
// (the machine is then unchanged).
const char* state_load(Machine& m, const uint8_t* buffer, uint32_t length);
