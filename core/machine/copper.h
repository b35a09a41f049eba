// The copper and the custom register bus that it shares with the CPU.
#pragma once
#include <cstdint>

struct Machine;

// CopperPhase: where the copper stands in its instruction cycle.
enum CopperPhase : int32_t {
    COPPER_FETCH1 = 0,  // fetch the first word
    COPPER_WAITING = 1, // waiting for the beam
    COPPER_STOPPED = 2, // stopped until the next restart
    COPPER_FETCH2 = 3,  // fetch the second word
    COPPER_WAIT_START = 4, // a WAIT was fetched; compare from the next slot
};

// The copper section of the machine.
struct CopperState {
    uint32_t cop1lc; // COP1LC: chip RAM address of copper list 1
    uint32_t cop2lc; // COP2LC: chip RAM address of copper list 2
    uint32_t pc;     // address of the next copper instruction
    uint16_t ir1;    // first instruction word
    uint16_t ir2;    // second instruction word
    int32_t hpos;    // colour clock the copper has reached on the current line
    int32_t phase;   // a CopperPhase
    uint8_t cdang;   // COPCON danger bit
};

int custom_read(Machine& m, uint32_t offset);
// The same, with the reading instruction's cycle already known.
int custom_read_at(Machine& m, uint32_t offset, uint64_t now);
void custom_write(Machine& m, uint32_t offset, uint16_t value, int from_copper);
void custom_set_intreq(Machine& m, uint16_t bits);
int custom_ipl(Machine& m);
void copper_restart(Machine& m, int list);
void copper_run(Machine& m, int line, int target_hpos);
// The first cycle of the line at whose catch-up the copper uses a slot (a
// fetch, a MOVE, a SKIP, a WAIT that starts or ends), or UINT64_MAX when it
// does nothing more on this line: off, stopped, or waiting for a later line.
uint64_t copper_due(Machine& m, int line, uint64_t line_start);
