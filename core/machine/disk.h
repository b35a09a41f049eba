// Floppy drives and disk DMA.
#pragma once
#include <cstdint>

struct Machine;

// The floppy section of the machine.
struct FloppyState {
    uint32_t dskpt;        // DSKPT: disk DMA address
    uint16_t dsklen;       // DSKLEN as last written
    uint16_t dsksync;      // DSKSYNC: sync word
    uint8_t cylinder[4];   // head cylinder of DF0-DF3, 0-79
    uint8_t motor[4];      // 1 while the drive's motor is on
    uint8_t changed[4];    // disk-change latch
    uint8_t reserved[4];
    uint64_t index_period; // revolution in which the last index check ran
};

// DSKPTH, DSKPTL, DSKLEN and DSKSYNC writes; `reg` is the custom register offset.
void disk_write_reg(Machine& m, uint32_t reg, uint16_t value);
// CIA-B's port B drives the drive lines; called with the driven byte
// (NOT DDRB OR PRB) before and after a change.
void disk_prb_changed(Machine& m, uint8_t old_lines, uint8_t new_lines);
// /RDY, /TK0, /WPRO and /CHNG of the selected drives for CIA-A's port A
// (bits 5-2, active low); the other bits are 0.
uint8_t disk_status(Machine& m);
// The index pulse; called at the end of every scan line.
void disk_line(Machine& m);
