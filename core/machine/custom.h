// The custom register bus that the CPU and the copper share, the interrupt
// request and level, and the bits of the interrupt and DMA control registers
// (INTENA, INTREQ, DMACON) for the modules that read or raise them.
#pragma once
#include <cstdint>

struct Machine;

// INTREQ and INTENA bits.
enum IntBits : uint16_t {
    INTF_TBE = 0x0001,     // serial transmit buffer empty (never raised)
    INTF_DSKBLK = 0x0002,  // disk DMA done
    INTF_SOFTINT = 0x0004, // software interrupt
    INTF_PORTS = 0x0008,   // CIA-A
    INTF_COPER = 0x0010,   // copper (only by INTREQ writes)
    INTF_VERTB = 0x0020,   // start of the frame
    INTF_BLIT = 0x0040,    // blit finished
    INTF_AUD0 = 0x0080,    // audio channel 0; channels 1-3 follow at 0x0100-0x0400
    INTF_AUD = 0x0780,     // AUD0-AUD3
    INTF_RBF = 0x0800,     // serial receive buffer full (never raised)
    INTF_DSKSYNC = 0x1000, // disk sync word found
    INTF_EXTER = 0x2000,   // CIA-B
    INTF_INTEN = 0x4000,   // INTENA only: master enable
    INTF_SETCLR = 0x8000,  // in writes: 1 sets, 0 clears the bits given
};

// DMACON bits.
enum DmaBits : uint16_t {
    DMAF_AUD0EN = 0x0001,  // audio channel 0; channels 1-3 follow at 0x0002-0x0008
    DMAF_DSKEN = 0x0010,   // disk DMA
    DMAF_SPREN = 0x0020,   // sprite DMA
    DMAF_BLTEN = 0x0040,   // blitter DMA
    DMAF_COPEN = 0x0080,   // copper DMA
    DMAF_BPLEN = 0x0100,   // bitplane DMA
    DMAF_DMAEN = 0x0200,   // master enable
    DMAF_WRITABLE = 0x07FF, // the bits a DMACON write can change
    DMAF_BZERO = 0x2000,   // DMACONR only: the last blit's result was all zero
    DMAF_BBUSY = 0x4000,   // DMACONR only: blitter busy
};

int custom_read(Machine& m, uint32_t offset);
// The same, with the reading instruction's cycle already known.
int custom_read_at(Machine& m, uint32_t offset, uint64_t now);
void custom_write(Machine& m, uint32_t offset, uint16_t value, int from_copper);
void custom_set_intreq(Machine& m, uint16_t bits);
// INTREQ bits of each 68000 interrupt level.
extern const uint16_t custom_level_bits[8];
// The interrupt level that Paula asks of the CPU: the highest level with an
// enabled, requested bit, 0 for none.
int custom_ipl(Machine& m);
