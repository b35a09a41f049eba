// The two 8520 CIAs: port registers, the E-clock timers, the time-of-day
// counters, the interrupt control registers, and the keyboard bytes that
// arrive in CIA-A's serial register.
#include <algorithm>

#include "core/machine/amiga.h"
#include "core/machine/custom.h"

// ICR bits.
enum CiaIcrBits : uint8_t {
    ICR_TA = 0x01,    // timer A underflow
    ICR_TB = 0x02,    // timer B underflow
    ICR_ALARM = 0x04, // TOD reached the alarm
    ICR_SP = 0x08,    // serial port: a byte arrived
    ICR_FLAG = 0x10,  // FLAG input (CIA-B: disk index)
    ICR_ALL = 0x1F,   // the five sources
    ICR_IR = 0x80,    // in reads: an enabled source is pending; in writes: set mask bits
};

// CRA and CRB bits.
enum CiaControlBits : uint8_t {
    CR_START = 0x01,   // the timer counts
    CR_RUNMODE = 0x08, // one-shot: stop at the first underflow
    CR_LOAD = 0x10,    // strobe: load the latch into the counter; never stored
    CRB_INMODE = 0x60, // timer B input: 0x00 E clock, 0x40 timer A underflows, else CNT
    CRB_ALARM = 0x80,  // TOD writes set the alarm
};

constexpr uint8_t INMODE_ECLOCK = 0x00;  // CRB INMODE: count E-clock ticks
constexpr uint8_t INMODE_TIMER_A = 0x40; // CRB INMODE: count timer A underflows
constexpr uint32_t ECLOCK_DIVIDER = 10;  // CPU cycles per E-clock tick

static bool is_cia_a(Machine& m, const CiaState& cia)
{
    return &cia == &m.cia_a;
}

// The CIA's interrupt line: while an enabled source is pending it requests
// PORTS (CIA-A) or EXTER (CIA-B).
static void cia_raise(Machine& m, CiaState& cia)
{
    if (cia.icr & cia.icr_mask & ICR_ALL)
        custom_set_intreq(m, is_cia_a(m, cia) ? INTF_PORTS : INTF_EXTER);
}

// CIA-A port A inputs: bits 0-1 are outputs (OVL, LED), bits 2-5 the disk
// status lines, bits 6 and 7 the fire buttons of ports 0 and 1, low while held.
static uint8_t cia_a_port_a_inputs(Machine& m)
{
    const InputPorts& ports = m.paula.ports;
    uint8_t inputs = 0x03 | (disk_status(m) & 0x3C);
    if (!ports.left && !(ports.joy[0] & JOY_FIRE))
        inputs |= 0x40;
    if (!(ports.joy[1] & JOY_FIRE))
        inputs |= 0x80;
    return inputs;
}

uint8_t cia_read(Machine& m, CiaState& cia, int reg)
{
    switch (reg & 15) {
    case 0: // PRA
        if (is_cia_a(m, cia))
            return (uint8_t)((cia_a_port_a_inputs(m) & ~cia.ddra) | (cia.pra & cia.ddra));
        return (uint8_t)(~cia.ddra | cia.pra);
    case 1: // PRB
        return (uint8_t)(~cia.ddrb | cia.prb);
    case 2: return cia.ddra; // DDRA
    case 3: return cia.ddrb; // DDRB
    case 4: return (uint8_t)cia.ta;        // TALO
    case 5: return (uint8_t)(cia.ta >> 8); // TAHI
    case 6: return (uint8_t)cia.tb;        // TBLO
    case 7: return (uint8_t)(cia.tb >> 8); // TBHI
    case 8: { // TODLO: the end of a latched read
        uint8_t value = (uint8_t)(cia.tod_latched ? cia.tod_latch : cia.tod);
        cia.tod_latched = 0;
        return value;
    }
    case 9: // TODMID
        return (uint8_t)((cia.tod_latched ? cia.tod_latch : cia.tod) >> 8);
    case 10: // TODHI: latches the counter until TODLO is read
        cia.tod_latch = cia.tod;
        cia.tod_latched = 1;
        return (uint8_t)(cia.tod >> 16);
    case 12: // SDR
        return cia.sdr;
    case 13: { // ICR: reading acknowledges every pending source
        uint8_t value = cia.icr;
        if (cia.icr & cia.icr_mask & ICR_ALL)
            value |= ICR_IR;
        cia.icr = 0;
        return value;
    }
    case 14: return cia.cra; // CRA
    case 15: return cia.crb; // CRB
    default: return 0xFF;    // 11: not connected
    }
}

// CIA-B port B drives the floppy lines; the disk controller sees each change.
static uint8_t port_b_output(const CiaState& cia)
{
    return (uint8_t)(~cia.ddrb | cia.prb);
}

// A write to a timer's high byte loads a stopped counter, and starts a
// one-shot timer from its latch.
static void timer_high_written(uint16_t& counter, uint16_t& latch, uint8_t& control,
                               uint8_t value)
{
    latch = (uint16_t)((latch & 0x00FF) | value << 8);
    if (!(control & CR_START))
        counter = latch;
    if (control & CR_RUNMODE) {
        counter = latch;
        control |= CR_START;
    }
}

// Replaces bits shift..shift+7 of a 24-bit counter.
static void set_tod_byte(uint32_t& reg, int shift, uint8_t value)
{
    reg = (reg & ~(0xFFu << shift)) | (uint32_t)value << shift;
}

void cia_write(Machine& m, CiaState& cia, int reg, uint8_t value)
{
    bool alarm = (cia.crb & CRB_ALARM) != 0;
    switch (reg & 15) {
    case 0: cia.pra = value; break;  // PRA
    case 2: cia.ddra = value; break; // DDRA
    case 1:                          // PRB
    case 3: {                        // DDRB
        uint8_t old = port_b_output(cia);
        ((reg & 15) == 1 ? cia.prb : cia.ddrb) = value;
        uint8_t now = port_b_output(cia);
        if (!is_cia_a(m, cia) && now != old)
            disk_prb_changed(m, old, now);
        break;
    }
    case 4: cia.ta_latch = (uint16_t)((cia.ta_latch & 0xFF00) | value); break; // TALO
    case 5: timer_high_written(cia.ta, cia.ta_latch, cia.cra, value); break;  // TAHI
    case 6: cia.tb_latch = (uint16_t)((cia.tb_latch & 0xFF00) | value); break; // TBLO
    case 7: timer_high_written(cia.tb, cia.tb_latch, cia.crb, value); break;  // TBHI
    case 8: // TODLO: writing the counter's low byte lets it count again
        if (alarm) {
            set_tod_byte(cia.alarm, 0, value);
        } else {
            set_tod_byte(cia.tod, 0, value);
            cia.tod_halted = 0;
        }
        break;
    case 9: // TODMID
        set_tod_byte(alarm ? cia.alarm : cia.tod, 8, value);
        break;
    case 10: // TODHI: writing the counter's high byte halts it until TODLO
        if (alarm) {
            set_tod_byte(cia.alarm, 16, value);
        } else {
            set_tod_byte(cia.tod, 16, value);
            cia.tod_halted = 1;
        }
        break;
    case 12: // SDR: nothing is shifted out
        cia.sdr = value;
        break;
    case 13: // ICR mask
        if (value & ICR_IR)
            cia.icr_mask |= value & ICR_ALL;
        else
            cia.icr_mask &= (uint8_t)~(value & ICR_ALL);
        cia_raise(m, cia);
        break;
    case 14: // CRA
        if (value & CR_LOAD)
            cia.ta = cia.ta_latch;
        cia.cra = value & (uint8_t)~CR_LOAD;
        break;
    case 15: // CRB
        if (value & CR_LOAD)
            cia.tb = cia.tb_latch;
        cia.crb = value & (uint8_t)~CR_LOAD;
        break;
    default: // 11: not connected
        break;
    }
}

// Counts a running timer down by n ticks; returns its underflows. A counter
// of 0 stands for 65,536 ticks, and a latch of 0 reloads as 65,536.
static uint64_t timer_count(uint16_t& counter, uint16_t latch, uint8_t& control, uint64_t n)
{
    if (!(control & CR_START))
        return 0;
    uint64_t left = counter ? counter : 0x10000;
    if (n < left) {
        counter = (uint16_t)(left - n);
        return 0;
    }
    counter = latch;
    if (control & CR_RUNMODE) {
        control &= (uint8_t)~CR_START;
        return 1;
    }
    uint64_t period = latch ? latch : 0x10000;
    uint64_t rest = n - left;
    counter = (uint16_t)(period - rest % period);
    return 1 + rest / period;
}

static void cia_count(Machine& m, CiaState& cia, uint64_t ticks)
{
    uint64_t a_underflows = timer_count(cia.ta, cia.ta_latch, cia.cra, ticks);
    if (a_underflows)
        cia.icr |= ICR_TA;
    uint64_t b_underflows = 0;
    uint8_t inmode = cia.crb & CRB_INMODE;
    if (inmode == INMODE_ECLOCK)
        b_underflows = timer_count(cia.tb, cia.tb_latch, cia.crb, ticks);
    else if (inmode == INMODE_TIMER_A)
        b_underflows = timer_count(cia.tb, cia.tb_latch, cia.crb, a_underflows);
    if (b_underflows)
        cia.icr |= ICR_TB;
    if (a_underflows || b_underflows)
        cia_raise(m, cia);
}

// Both CIAs run from the one E clock, the CPU clock divided by ten; CIA-A's
// remainder carries the fraction for both.
void cia_run(Machine& m, uint64_t cycles)
{
    uint64_t total = cycles + m.cia_a.eclock_rem;
    m.cia_a.eclock_rem = (uint32_t)(total % ECLOCK_DIVIDER);
    uint64_t ticks = total / ECLOCK_DIVIDER;
    if (ticks == 0)
        return;
    // Stopped timers count nothing, and a timer B counting timer A's
    // underflows sees none while A is stopped.
    if (!((m.cia_a.cra | m.cia_a.crb | m.cia_b.cra | m.cia_b.crb) & CR_START))
        return;
    cia_count(m, m.cia_a, ticks);
    cia_count(m, m.cia_b, ticks);
}

// E-clock ticks to the timers' first underflow; a timer B that counts
// timer A's underflows underflows at one of them, and the CNT modes count
// nothing.
static uint64_t ticks_to_underflow(const CiaState& cia)
{
    uint64_t ticks = UINT64_MAX;
    if (cia.cra & CR_START)
        ticks = cia.ta ? cia.ta : 0x10000;
    if ((cia.crb & CR_START) && (cia.crb & CRB_INMODE) == INMODE_ECLOCK)
        ticks = std::min<uint64_t>(ticks, cia.tb ? cia.tb : 0x10000);
    return ticks;
}

uint64_t cia_due(const Machine& m)
{
    uint64_t ticks = std::min(ticks_to_underflow(m.cia_a), ticks_to_underflow(m.cia_b));
    if (ticks == UINT64_MAX)
        return UINT64_MAX;
    // The count reaches n ticks once n * 10 cycles less the carried
    // remainder have passed.
    return ticks * ECLOCK_DIVIDER - m.cia_a.eclock_rem;
}

void cia_tod_tick(Machine& m, CiaState& cia)
{
    if (cia.tod_halted)
        return;
    cia.tod = (cia.tod + 1) & 0xFFFFFF;
    if (cia.tod == cia.alarm) {
        cia.icr |= ICR_ALARM;
        cia_raise(m, cia);
    }
}

// The ring indices may come from a state file, so they are taken modulo the
// ring size before they index it.
static int key_index(int32_t index)
{
    return (int)((uint32_t)index % KEY_RING);
}

// The keyboard sends each byte rotated left by one, so that the release bit
// travels last, and inverted on the wire; no handshake is awaited, the next
// byte follows one frame later.
void cia_frame(Machine& m)
{
    int head = key_index(m.key_head);
    if (head == key_index(m.key_tail))
        return;
    uint8_t b = m.keys[head];
    m.key_head = (head + 1) % KEY_RING;
    m.cia_a.sdr = (uint8_t)~(b << 1 | b >> 7);
    m.cia_a.icr |= ICR_SP;
    cia_raise(m, m.cia_a);
}

void cia_flag(Machine& m)
{
    m.cia_b.icr |= ICR_FLAG;
    cia_raise(m, m.cia_b);
}

void cia_reassert(Machine& m)
{
    cia_raise(m, m.cia_a);
    cia_raise(m, m.cia_b);
}
