// The two 8520 CIAs: ports, timers, time-of-day counters and keyboard bytes.
#pragma once
#include <cstdint>

struct Machine;

// One 8520 CIA (sections cia_a and cia_b).
struct CiaState {
    uint8_t pra;          // PRA: port A data as written
    uint8_t prb;          // PRB: port B data as written
    uint8_t ddra;         // DDRA: port A direction, 1 = output
    uint8_t ddrb;         // DDRB: port B direction, 1 = output
    uint16_t ta_latch;    // timer A latch
    uint16_t ta;          // timer A counter
    uint8_t cra;          // CRA
    uint16_t tb_latch;    // timer B latch
    uint16_t tb;          // timer B counter
    uint8_t crb;          // CRB
    uint32_t tod;         // 24-bit time-of-day counter
    uint32_t alarm;       // TOD alarm
    uint32_t tod_latch;   // TOD read latch
    uint8_t tod_latched;  // a read latch is active
    uint8_t tod_halted;   // the counter is halted
    uint8_t sdr;          // SDR: serial data register
    uint8_t icr;          // ICR: pending interrupt bits
    uint8_t icr_mask;     // ICR: enabled interrupt bits
    uint32_t eclock_rem;  // CPU cycles not yet making a full E-clock tick
};

uint8_t cia_read(Machine& m, CiaState& cia, int reg);
void cia_write(Machine& m, CiaState& cia, int reg, uint8_t value);
void cia_run(Machine& m, uint64_t cycles);
// CPU cycles from where the chips stand to the first timer underflow of
// either CIA, or UINT64_MAX while no timer counts E-clock ticks.
uint64_t cia_due(const Machine& m);
void cia_tod_tick(Machine& m, CiaState& cia);
void cia_frame(Machine& m);
// CIA-B's FLAG input: the disk index pulse.
void cia_flag(Machine& m);
// Raises each CIA's interrupt again while an enabled source is still pending;
// called after every clearing write to INTREQ.
void cia_reassert(Machine& m);
