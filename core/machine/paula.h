// Paula: interrupt and DMA control registers, the four audio channels, the
// 48 kHz output ring and the input latch of the mouse and joystick ports.
#pragma once
#include <cstdint>

struct Machine;

// One stereo output sample pair, 48,000 a second.
struct AudioFrame {
    int16_t left;  // left channel sample
    int16_t right; // right channel sample
};

// Bits of one joystick port as amiga_joystick stores them.
enum JoyBits : uint8_t {
    JOY_UP = 1,
    JOY_DOWN = 2,
    JOY_LEFT = 4,
    JOY_RIGHT = 8,
    JOY_FIRE = 16,
    JOY_FIRE2 = 32,
};

// The hardware input latch; only amiga_mouse and amiga_joystick write it.
struct InputPorts {
    uint16_t mouse_x; // JOY0DAT horizontal counter of port 0, 8 bits used
    uint16_t mouse_y; // JOY0DAT vertical counter of port 0, 8 bits used
    uint8_t left;     // 1 while the left mouse button is held
    uint8_t right;    // 1 while the right mouse button is held
    uint8_t joy[2];   // JoyBits of port 0 and port 1
};

// One audio DMA channel.
struct PaulaChannel {
    uint32_t loc;        // AUDxLC: start address of the sample
    uint16_t len;        // AUDxLEN in words, 0 meaning 65,536
    uint16_t per;        // AUDxPER in colour clocks
    uint16_t vol;        // AUDxVOL AND 0x7F; the mix uses at most 64
    uint16_t dat;        // AUDxDAT as written by the CPU; never played
    uint32_t dma_ptr;    // address of the next word to fetch
    uint32_t words_left; // words left before loc and len are reloaded
    uint32_t active;     // 1 while the channel plays
    uint32_t byte_phase; // 0: next output is the high byte of data_word; 1: the low byte
    int8_t out;          // the sample being output
    uint8_t reserved0[3];
    uint32_t countdown;  // colour clocks until the next sample
    uint16_t data_word;  // the word fetched last
    uint16_t reserved1;
};

// The paula section of the machine.
struct PaulaState {
    uint16_t intena;   // INTENA
    uint16_t intreq;   // INTREQ
    uint16_t dmacon;   // DMACON bits 0-10
    uint16_t adkcon;   // ADKCON
    uint16_t potgo;    // POTGO, stored only
    uint16_t pending;  // colour clocks the scheduler has passed on that the channels have not run yet
    PaulaChannel channels[4];  // audio channels 0-3
    AudioFrame audio[4096];    // output ring, indexed by audio_count AND 0xFFF
    uint32_t audio_count;      // frames written since the machine was cleared; only grows
    uint32_t rate_acc;         // resampling accumulator, 0 to 3,546,894
    uint32_t fetch_due;        // colour clocks after the last run to the next DMA fetch; 0 = work it out
    uint64_t odd_cycle;        // CPU cycle left over between audio steps (0 or 1)
    InputPorts ports;          // the input latch
};

// Paula's host-rate mixer state; not saved, survives a reset.
struct AudioMix {
    int32_t left_sum;     // left samples summed since the last output frame
    int32_t right_sum;    // right samples summed since the last output frame
    uint32_t clocks;      // colour clocks summed
    int32_t left_stage1;  // left first low-pass stage
    int32_t left_stage2;  // left second low-pass stage
    int32_t right_stage1; // right first low-pass stage
    int32_t right_stage2; // right second low-pass stage
};

void paula_audio_write(Machine& m, int channel, int offset, uint16_t value);
void paula_dmacon_changed(Machine& m, uint16_t old_dmacon);
void paula_audio_run(Machine& m, uint32_t colour_clocks);
// The scheduler's way in: the channels are left behind by up to a line, as
// long as no DMA fetch falls in what they have not run, since until then
// nothing they do is seen outside Paula; every write to their registers
// and every line end catches them up first.
void paula_audio_pass(Machine& m, uint32_t colour_clocks);
void paula_audio_flush(Machine& m);
// CPU cycles from where the chips stand to the catch-up that makes the
// channels' next DMA fetch, or UINT64_MAX while no channel plays.
uint64_t paula_due(const Machine& m);
