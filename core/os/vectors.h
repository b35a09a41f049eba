// The vector tables of the emulated libraries and devices: one per library,
// rows of LVO, name and native handler. The jump table that the system image
// writes, the dispatch of a call from the reserved range, the message for a
// refused call and the names in the call statistics all come from these
// rows, so that a vector is added by adding its row.
#pragma once
#include <cstdint>
#include <span>

struct Machine;

// A vector's native work: 0 when done (the dispatcher returns to the
// caller), positive when it has set the PC itself, negative when it refuses
// the call, which then ends the run as a vector that is not implemented.
using HleHandler = int (*)(Machine& m);

// A vector that this system leaves out: a call ends the run naming it.
constexpr HleHandler HLE_UNPROVIDED = nullptr;

// The handler of a vector whose work always ends within the call.
template <void (*F)(Machine&)>
int hle_done(Machine& m)
{
    F(m);
    return 0;
}

// The handler of a vector that has nothing to do on this machine.
inline int hle_nothing(Machine&)
{
    return 0;
}

struct HleVector {
    uint16_t lvo;       // library vector offset, positive: 30 for -30
    const char* name;   // the vector's name in the AmigaOS interface
    HleHandler handler; // its native work, or HLE_UNPROVIDED
};

struct HleVectorTable {
    const char* name;                   // the library's or device's ln_Name
    uint32_t page;                      // the HlePage its jump table leads to
    uint32_t base;                      // its base in the system image; 0 for none
    uint16_t negsize;                   // lib_NegSize: bytes of jump table below the base
    std::span<const HleVector> vectors; // its vectors, smallest LVO first
};

// One table per library and device of the system image.
extern const HleVectorTable hle_exec_vectors;
extern const HleVectorTable hle_gfx_vectors;
extern const HleVectorTable hle_td_vectors;
extern const HleVectorTable hle_input_vectors;
extern const HleVectorTable hle_intuition_vectors;
extern const HleVectorTable hle_dos_vectors;
extern const HleVectorTable hle_layers_vectors;
extern const HleVectorTable hle_audio_vectors;
extern const HleVectorTable hle_expansion_vectors;

// The table of a page of the reserved range; none for a page that has no
// library of the system image (the stubs made by OpenLibrary, the vector
// page and the unused pages).
const HleVectorTable* hle_vector_table(uint32_t page);
// The row of an LVO, or none.
const HleVector* hle_vector(const HleVectorTable& table, uint32_t lvo);
// Runs the vector at lvo of a page: the handler's result, or -1 when the
// page has no handler there.
int hle_vector_call(Machine& m, uint32_t page, uint32_t lvo);
// The first row whose jump-table slot in emulated memory does not jump to
// its entry in the reserved range, or none when every row is reachable.
const HleVector* hle_vector_unreachable(Machine& m, const HleVectorTable& table);

// exec's jump table begins at the first byte of slow RAM, so the slots of
// its vectors past 630 bytes lie in the CIA space below, where address bits
// 12 and 13 are both set and no CIA is selected. The memory map answers the
// reads there with the slots' bytes: true when address is one of them.
bool hle_exec_low_slot(uint32_t address, uint8_t& byte);
