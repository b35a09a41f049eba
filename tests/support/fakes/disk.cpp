// Stand-in for the disk controller.
#include "tests/support/fakes/chip_fakes.h"

// Returned as it stands by disk_status; a test can declare it extern and set the status bits it
// wants read back.
uint8_t disk_fake_status = 0x3C;

void disk_line(Machine&) {}

void disk_write_reg(Machine&, int reg, uint16_t value)
{
    chip_call("disk_write_reg 0x%03X 0x%04X", reg, value);
}

uint8_t disk_status(Machine&)
{
    return disk_fake_status;
}

void disk_prb_changed(Machine&, uint8_t old_prb, uint8_t new_prb)
{
    chip_call("disk_prb_changed 0x%02X 0x%02X", old_prb, new_prb);
}
