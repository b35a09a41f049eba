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

void disk_line(Machine& m);
void disk_write_reg(Machine& m, int reg, uint16_t value);
uint8_t disk_status(Machine& m);
void disk_prb_changed(Machine& m, uint8_t old_prb, uint8_t new_prb);
