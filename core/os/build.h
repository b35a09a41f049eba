// Helpers shared by the pieces of the system image that each library builds.
#pragma once
#include <cstdint>

struct Machine;
struct HleVectorTable;

// A library or device base of the system image.
struct HleLibrary {
    const HleVectorTable& vectors; // its name, page, base and jump table
    uint16_t possize;              // lib_PosSize
    uint8_t type;                  // ln_Type: NT_LIBRARY or NT_DEVICE
    uint16_t version;              // lib_Version
    uint16_t revision;             // lib_Revision
    uint32_t name;                 // ln_Name: where its name string goes
};

// Writes the name string, the jump table and the Node and Library fields;
// others stay 0.
void hle_build_library(Machine& m, const HleLibrary& lib);
// Writes an Interrupt node: ln_Type, ln_Pri, is_Data, is_Code.
void hle_build_interrupt(Machine& m, uint32_t node, uint8_t type, int8_t pri, uint32_t data,
                         uint32_t code);
