// The custom chips' register file at 0xDFF000-0xDFF1FF as the CPU and the
// copper see it, and the 68000 interrupt level that INTENA and INTREQ request.
#include "core/machine/amiga.h"
#include "core/machine/custom.h"
#include "core/hooks/game.h"
#include "core/machine/sched.h"

// INTENA, INTREQ, DMACON and ADKCON take a set/clear write: bit 15 says
// whether the other bits given are set or cleared.
static uint16_t setclr(uint16_t reg, uint16_t value, uint16_t width)
{
    if (value & INTF_SETCLR)
        return (uint16_t)(reg | (value & width));
    return (uint16_t)(reg & ~(value & width));
}

// A joystick counter word as the quadrature inputs read: bit 1 right, bit 9
// left, bit 0 right XOR down, bit 8 left XOR up.
static uint16_t joystick_word(uint8_t joy)
{
    unsigned up = (joy & JOY_UP) != 0;
    unsigned down = (joy & JOY_DOWN) != 0;
    unsigned left = (joy & JOY_LEFT) != 0;
    unsigned right = (joy & JOY_RIGHT) != 0;
    return (uint16_t)(right << 1 | left << 9 | (right ^ down) | (left ^ up) << 8);
}

// Replaces one 16-bit half of a DMA pointer: the high half keeps bits 16-20
// (2 MB of chip address space), the low half is word aligned.
static void set_pointer_high(uint32_t& pointer, uint16_t value)
{
    pointer = (pointer & 0xFFFF) | (uint32_t)(value & 0x1F) << 16;
}

static void set_pointer_low(uint32_t& pointer, uint16_t value)
{
    pointer = (pointer & 0xFFFF0000u) | (value & 0xFFFE);
}

int custom_read(Machine& m, uint32_t offset)
{
    return custom_read_at(m, offset, amiga_now(m));
}

int custom_read_at(Machine& m, uint32_t offset, uint64_t now)
{
    offset &= 0x1FE;
    const PaulaState& paula = m.paula;
    const InputPorts& ports = paula.ports;
    switch (offset) {
    case 0x002: // DMACONR; BBUSY never shows, as a blit completes inside BLTSIZE's write
        return (paula.dmacon & DMAF_WRITABLE) | (m.blit.zero ? DMAF_BZERO : 0);
    case 0x004: { // VPOSR
        int line = sched_line(m, now);
        return (m.denise.field ? 0 : 0x8000) | ((line >> 8) & 1);
    }
    case 0x006: // VHPOSR
        return (sched_line(m, now) & 0xFF) << 8 | (sched_hpos(m, now) & 0xFF);
    case 0x00A: // JOY0DAT: the mouse, unless the game has a second joystick
        if (game_def.joysticks <= 1)
            return (ports.mouse_y & 0xFF) << 8 | (ports.mouse_x & 0xFF);
        return joystick_word(ports.joy[0]);
    case 0x00C: // JOY1DAT
        return joystick_word(ports.joy[1]);
    case 0x00E: // CLXDAT: bit 15 always reads 1
        amiga_log_once(m, LOG_CLXDAT_READ, "collision detection is not emulated (CLXDAT read)");
        return 0x8000;
    case 0x010: // ADKCONR
        return paula.adkcon;
    case 0x012: // POT0DAT
    case 0x014: // POT1DAT
        return 0;
    case 0x016: { // POTGOR: the second buttons pull their pins low
        int value = 0x5500;
        if (ports.right || (ports.joy[0] & JOY_FIRE2))
            value -= 0x0400;
        if (ports.joy[1] & JOY_FIRE2)
            value -= 0x4000;
        return value;
    }
    case 0x018: // SERDATR: transmit buffer and shift register empty
        return 0x3000;
    case 0x01A: // DSKBYTR
        return 0;
    case 0x01C: // INTENAR
        return paula.intena;
    case 0x01E: // INTREQR
        return paula.intreq;
    case 0x07C: // Denise identification: the original Denise answers all ones
        return 0xFFFF;
    case 0x088: // COPJMP1: a read strobes the register as a write does
    case 0x08A: // COPJMP2
        // The copper restarts from the reading instruction's cycle on.
        sched_catch_up(m, now);
        copper_restart(m, offset == 0x088 ? 1 : 2);
        sched_changed(m);
        return 0;
    default:
        amiga_log_once(m, LOG_CUSTOM_READ | offset, "read of write-only custom register 0x%03X",
                       offset);
        return 0;
    }
}

// Offsets of the display registers that Denise takes.
static bool is_display_register(uint32_t offset)
{
    return (offset >= 0x08E && offset <= 0x094) || (offset >= 0x0E0 && offset <= 0x1BE);
}

static void write_blitter(Machine& m, uint32_t offset, uint16_t value)
{
    BlitState& blit = m.blit;
    switch (offset) {
    case 0x040: blit.bltcon0 = value; break; // BLTCON0
    case 0x042: blit.bltcon1 = value; break; // BLTCON1
    case 0x044: blit.afwm = value; break; // BLTAFWM
    case 0x046: blit.alwm = value; break; // BLTALWM
    case 0x048: set_pointer_high(blit.cpt, value); break; // BLTCPTH
    case 0x04A: set_pointer_low(blit.cpt, value); break;  // BLTCPTL
    case 0x04C: set_pointer_high(blit.bpt, value); break; // BLTBPTH
    case 0x04E: set_pointer_low(blit.bpt, value); break;  // BLTBPTL
    case 0x050: set_pointer_high(blit.apt, value); break; // BLTAPTH
    case 0x052: set_pointer_low(blit.apt, value); break;  // BLTAPTL
    case 0x054: set_pointer_high(blit.dpt, value); break; // BLTDPTH
    case 0x056: set_pointer_low(blit.dpt, value); break;  // BLTDPTL
    case 0x058: blit_start(m, value); break; // BLTSIZE: the whole blit runs now
    case 0x060: blit.cmod = (int16_t)(value & 0xFFFE); break; // BLTCMOD
    case 0x062: blit.bmod = (int16_t)(value & 0xFFFE); break; // BLTBMOD
    case 0x064: blit.amod = (int16_t)(value & 0xFFFE); break; // BLTAMOD
    case 0x066: blit.dmod = (int16_t)(value & 0xFFFE); break; // BLTDMOD
    case 0x070: blit.cdat = value; break; // BLTCDAT
    case 0x072: blit.bdat = value; break; // BLTBDAT
    case 0x074: blit.adat = value; break; // BLTADAT
    }
}

static bool is_blitter_register(uint32_t offset)
{
    return (offset >= 0x040 && offset <= 0x058) || (offset >= 0x060 && offset <= 0x066) ||
           (offset >= 0x070 && offset <= 0x074);
}

// The copper writes Paula's registers at its slot: the channels are first
// passed the cycles before it, however the scheduler cut the line.
static void audio_to_copper(Machine& m, int from_copper)
{
    if (from_copper)
        sched_audio_to(m, m.done - m.done % LINE_CYCLES + 2 * (uint64_t)m.copper.hpos);
}

// The scheduler runs the copper over its whole step before the other chips,
// so a copper write that changes what their DMA reads (DMACON, or chip RAM
// through a blit) first brings the audio channels and the line's fetch up
// to the copper's slot, as a CPU write finds them caught up.
static void dma_to_copper(Machine& m, int from_copper)
{
    if (!from_copper)
        return;
    audio_to_copper(m, 1);
    denise_fetch_to(m, m.copper.hpos);
}

static void log_ignored_write(Machine& m, uint32_t offset)
{
    amiga_log_once(m, LOG_CUSTOM_WRITE | offset, "write to custom register 0x%03X ignored", offset);
}

void custom_write(Machine& m, uint32_t offset, uint16_t value, int from_copper)
{
    offset &= 0x1FE;
    PaulaState& paula = m.paula;
    CopperState& copper = m.copper;
    if (is_display_register(offset)) {
        // The line is drawn with the old value up to the writer's beam position.
        int hpos = from_copper ? copper.hpos : sched_hpos(m, amiga_now(m));
        denise_render_to(m, hpos);
        denise_write(m, (int)offset, value);
        return;
    }
    if (is_blitter_register(offset)) {
        if (offset == 0x058) // BLTSIZE
            dma_to_copper(m, from_copper);
        write_blitter(m, offset, value);
        return;
    }
    if (offset >= 0x0A0 && offset <= 0x0DA) { // AUD0-AUD3, 16 bytes a channel
        audio_to_copper(m, from_copper);
        paula_audio_write(m, (int)(offset - 0x0A0) / 16, (int)(offset & 0xF), value);
        return;
    }
    switch (offset) {
    case 0x020: // DSKPTH
    case 0x022: // DSKPTL
    case 0x024: // DSKLEN
    case 0x07E: // DSKSYNC
        disk_write_reg(m, offset, value);
        break;
    case 0x02A: // VPOSW
    case 0x02C: // VHPOSW
        amiga_log_once(m, LOG_CUSTOM_WRITE | offset, "beam position write 0x%03X ignored", offset);
        break;
    case 0x02E: // COPCON
        copper.cdang = (value >> 1) & 1;
        break;
    case 0x030: // SERDAT
    case 0x032: // SERPER
        amiga_log_once(m, LOG_CUSTOM_WRITE | offset, "serial port write 0x%03X ignored", offset);
        break;
    case 0x034: // POTGO
        paula.potgo = value;
        break;
    case 0x036: // JOYTEST
        amiga_log_once(m, LOG_JOYTEST_WRITE, "JOYTEST write ignored");
        break;
    case 0x080: set_pointer_high(copper.cop1lc, value); break; // COP1LCH
    case 0x082: set_pointer_low(copper.cop1lc, value); break;  // COP1LCL
    case 0x084: set_pointer_high(copper.cop2lc, value); break; // COP2LCH
    case 0x086: set_pointer_low(copper.cop2lc, value); break;  // COP2LCL
    case 0x088: copper_restart(m, 1); break; // COPJMP1
    case 0x08A: copper_restart(m, 2); break; // COPJMP2
    case 0x08C: // COPINS
    case 0x098: // CLXCON: collisions are not detected
    case 0x1FE: // NO-OP: what a copper list writes when it means nothing
        break;
    case 0x096: { // DMACON
        dma_to_copper(m, from_copper);
        uint16_t old = paula.dmacon;
        paula.dmacon = setclr(paula.dmacon, value, DMAF_WRITABLE);
        paula_dmacon_changed(m, old);
        break;
    }
    case 0x09A: // INTENA
        paula.intena = setclr(paula.intena, value, 0x7FFF);
        break;
    case 0x09C: // INTREQ
        if (value & INTF_SETCLR) {
            paula.intreq |= value & 0x7FFF;
        } else {
            paula.intreq &= (uint16_t)~value;
            // The CIA lines are level triggered: a request still pending
            // in a CIA's ICR comes straight back.
            cia_reassert(m);
        }
        break;
    case 0x09E: // ADKCON
        paula.adkcon = setclr(paula.adkcon, value, 0x7FFF);
        break;
    default: // read-only registers, DSKDAT, REFPTR and the registers of later chips
        log_ignored_write(m, offset);
        break;
    }
}

void custom_set_intreq(Machine& m, uint16_t bits)
{
    m.paula.intreq |= bits & 0x7FFF;
}

// Paula's fixed priority encoding of the fourteen interrupt sources onto the
// 68000's levels 1-6; together the levels cover all fourteen.
const uint16_t custom_level_bits[8] = {
    0,                                     // level 0: nothing
    INTF_TBE | INTF_DSKBLK | INTF_SOFTINT, // level 1
    INTF_PORTS,                            // level 2
    INTF_COPER | INTF_VERTB | INTF_BLIT,   // level 3
    INTF_AUD,                              // level 4: AUD0-AUD3
    INTF_RBF | INTF_DSKSYNC,               // level 5
    INTF_EXTER,                            // level 6
    0,                                     // level 7: nothing
};

int custom_ipl(Machine& m)
{
    uint16_t active = m.paula.intreq & m.paula.intena;
    if (!(m.paula.intena & INTF_INTEN) || !(active & 0x3FFF))
        return 0;
    int level = 6;
    while (!(active & custom_level_bits[level]))
        level--;
    return level;
}
