// The copper and the custom register bus that it shares with the CPU.
#pragma once
#include <cstdint>

struct Machine;

// INTREQ and INTENA bits.
enum IntBits : uint16_t {
    INT_TBE = 0x0001,     // serial transmit buffer empty (never raised)
    INT_DSKBLK = 0x0002,  // disk DMA done
    INT_SOFTINT = 0x0004, // software interrupt
    INT_PORTS = 0x0008,   // CIA-A
    INT_COPER = 0x0010,   // copper (only by INTREQ writes)
    INT_VERTB = 0x0020,   // start of the frame
    INT_BLIT = 0x0040,    // blit finished
    INT_AUD0 = 0x0080,    // audio channel 0; channels 1-3 follow at 0x0100-0x0400
    INT_AUD = 0x0780,     // AUD0-AUD3
    INT_RBF = 0x0800,     // serial receive buffer full (never raised)
    INT_DSKSYNC = 0x1000, // disk sync word found
    INT_EXTER = 0x2000,   // CIA-B
    INT_INTEN = 0x4000,   // INTENA only: master enable
    INT_SETCLR = 0x8000,  // in writes: 1 sets, 0 clears the bits given
};

// DMACON bits.
enum DmaBits : uint16_t {
    DMA_AUD0EN = 0x0001,  // audio channel 0; channels 1-3 follow at 0x0002-0x0008
    DMA_DSKEN = 0x0010,   // disk DMA
    DMA_SPREN = 0x0020,   // sprite DMA
    DMA_BLTEN = 0x0040,   // blitter DMA
    DMA_COPEN = 0x0080,   // copper DMA
    DMA_BPLEN = 0x0100,   // bitplane DMA
    DMA_DMAEN = 0x0200,   // master enable
    DMA_WRITABLE = 0x07FF, // the bits a DMACON write can change
    DMA_BZERO = 0x2000,   // DMACONR only: the last blit's result was all zero
    DMA_BBUSY = 0x4000,   // DMACONR only: blitter busy
};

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
void custom_write(Machine& m, uint32_t offset, uint16_t value, int from_copper);
void custom_set_intreq(Machine& m, uint16_t bits);
int custom_ipl(Machine& m);
void copper_restart(Machine& m, int list);
void copper_run(Machine& m, int line, int target_hpos);
