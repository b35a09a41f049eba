// Stand-in for Paula's audio.
#include "tests/support/chip_calls.h"
#include "core/amiga.h"

// The offset is logged in decimal and the value in hex: channel 1, offset 8, value 0x40 gives
// "paula_audio_write 1 8 0x0040".
void paula_audio_write(Machine&, int channel, int offset, uint16_t value)
{
    chip_call("paula_audio_write %d %d 0x%04X", channel, offset, value);
}

void paula_dmacon_changed(Machine&, uint16_t old_dmacon)
{
    chip_call("paula_dmacon_changed 0x%04X", old_dmacon);
}

void paula_audio_run(Machine&, uint32_t) {}
