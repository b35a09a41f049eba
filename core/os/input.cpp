// input.device (page 3 of the reserved range): keyboard bytes from CIA-A and
// the mouse counters of port 0 become InputEvents in a fixed array of 16 in
// emulated memory, which the handler chain gets at the end of the interrupt
// that queued them. Nothing is produced until the device is active.
#include <algorithm>

#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/structs.h"
#include "core/os/vectors.h"

// InputEvent: ie_NextEvent +0, ie_Class +4, ie_SubClass +5, ie_Code u16 +6,
// ie_Qualifier u16 +8, ie_X +10, ie_Y +12, ie_TimeStamp +14 (two longwords).
constexpr uint32_t EVENT_SIZE = 22;
constexpr uint32_t IE_CLASS = 4;
constexpr uint32_t IE_SUBCLASS = 5;
constexpr uint32_t IE_CODE = 6;
constexpr uint32_t IE_QUALIFIER = 8;
constexpr uint32_t IE_X = 10;
constexpr uint32_t IE_Y = 12;
constexpr uint32_t IE_TIMESTAMP = 14;

constexpr uint8_t IECLASS_RAWKEY = 1;
constexpr uint8_t IECLASS_RAWMOUSE = 2;
constexpr uint16_t IECODE_UP_PREFIX = 0x80;
constexpr uint16_t IECODE_LBUTTON = 0x68;
constexpr uint16_t IECODE_RBUTTON = 0x69;
constexpr uint16_t IECODE_NOBUTTON = 0xFF;
constexpr uint16_t IEQUALIFIER_RBUTTON = 0x2000;
constexpr uint16_t IEQUALIFIER_LEFTBUTTON = 0x4000;
constexpr uint16_t IEQUALIFIER_RELATIVEMOUSE = 0x8000;

constexpr uint16_t CMD_RESET = 1;
constexpr uint16_t IND_ADDHANDLER = 9;
constexpr uint16_t IND_REMHANDLER = 10;
constexpr uint16_t IND_SETTHRESH = 12;
constexpr uint16_t IND_SETMTRIG = 16;

static uint32_t event_slot(int i)
{
    return HLE_INPUT_EVENTS + EVENT_SIZE * (uint32_t)i;
}

void hle_input_activate(Machine& m)
{
    // The counters start from the ports as they are, so the first frame
    // reports no motion and no button change.
    HleState& h = m.hle;
    h.input_active = 1;
    h.input_last_x = (uint8_t)m.paula.ports.mouse_x;
    h.input_last_y = (uint8_t)m.paula.ports.mouse_y;
    h.input_last_left = m.paula.ports.left != 0;
    h.input_last_right = m.paula.ports.right != 0;
}

void hle_input_event(Machine& m, uint8_t ie_class, uint16_t code, int32_t x, int32_t y)
{
    HleState& h = m.hle;
    int slot = h.input_queued < 0 ? 0 : h.input_queued;
    if (slot >= HLE_MAX_INPUT_EVENTS) {
        amiga_log_once(m, LOG_INPUT_QUEUE_FULL, "input.device event queue full; event dropped");
        return;
    }
    // The buttons are those held now, not those the event reports.
    uint16_t qualifier = h.input_qualifier;
    if (m.paula.ports.left)
        qualifier |= IEQUALIFIER_LEFTBUTTON;
    if (m.paula.ports.right)
        qualifier |= IEQUALIFIER_RBUTTON;
    if (ie_class == IECLASS_RAWMOUSE)
        qualifier |= IEQUALIFIER_RELATIVEMOUSE;
    uint32_t event = event_slot(slot);
    hle_w32(m, event, 0);
    hle_w8(m, event + IE_CLASS, ie_class);
    hle_w8(m, event + IE_SUBCLASS, 0);
    hle_w16(m, event + IE_CODE, code);
    hle_w16(m, event + IE_QUALIFIER, qualifier);
    hle_w16(m, event + IE_X, (uint16_t)x);
    hle_w16(m, event + IE_Y, (uint16_t)y);
    hle_w32(m, event + IE_TIMESTAMP, 0);
    hle_w32(m, event + IE_TIMESTAMP + 4, 0);
    if (slot > 0)
        hle_w32(m, event_slot(slot - 1), event);
    h.input_queued = slot + 1;
}

// The byte arrives as the keyboard sends it: inverted, the release bit
// rotated to bit 0. The qualifier keys 0x60-0x67 come as 0x30-0x3F, and
// their qualifier bits follow the raw code's order.
void hle_input_key(Machine& m, uint8_t serial_data)
{
    HleState& h = m.hle;
    if (!h.input_active)
        return;
    uint8_t b = serial_data;
    if (b >= 0x30 && b <= 0x3F) {
        uint16_t bit = (uint16_t)(1u << (((b >> 1) & 0x1F) ^ 0x1F));
        if (b & 1)
            h.input_qualifier |= bit;
        else
            h.input_qualifier &= (uint16_t)~bit;
    }
    uint8_t inverted = (uint8_t)~b;
    uint8_t code = (uint8_t)(inverted >> 1 | inverted << 7);
    hle_input_event(m, IECLASS_RAWKEY, code, 0, 0);
}

static uint16_t button_code(uint16_t button, bool down)
{
    return down ? button : (uint16_t)(button | IECODE_UP_PREFIX);
}

// The motion goes with the first event of the frame; a frame with both
// buttons changed reports the right one in a second event without motion.
void hle_input_vblank(Machine& m)
{
    HleState& h = m.hle;
    if (!h.input_active)
        return;
    const InputPorts& ports = m.paula.ports;
    uint8_t x = (uint8_t)ports.mouse_x;
    uint8_t y = (uint8_t)ports.mouse_y;
    // The counters are 8 bits: a step across 0xFF/0x00 is a small motion.
    int32_t dx = (int8_t)(uint8_t)(x - h.input_last_x);
    int32_t dy = (int8_t)(uint8_t)(y - h.input_last_y);
    h.input_last_x = x;
    h.input_last_y = y;
    bool left = ports.left != 0;
    bool right = ports.right != 0;
    bool left_changed = left != (h.input_last_left != 0);
    bool right_changed = right != (h.input_last_right != 0);
    if (left_changed) {
        hle_input_event(m, IECLASS_RAWMOUSE, button_code(IECODE_LBUTTON, left), dx, dy);
        h.input_last_left = left;
        if (right_changed) {
            hle_input_event(m, IECLASS_RAWMOUSE, button_code(IECODE_RBUTTON, right), 0, 0);
            h.input_last_right = right;
        }
    } else if (right_changed) {
        hle_input_event(m, IECLASS_RAWMOUSE, button_code(IECODE_RBUTTON, right), dx, dy);
        h.input_last_right = right;
    } else if (dx || dy) {
        hle_input_event(m, IECLASS_RAWMOUSE, IECODE_NOBUTTON, dx, dy);
    }
}

bool hle_input_pending(Machine& m)
{
    uint32_t first = hle_r32(m, HLE_INPUT_HANDLERS);
    return m.hle.input_queued > 0 && hle_r32(m, first) != 0;
}

// The handler chain has seen the handed events; those queued since move to
// the front.
void hle_input_take(Machine& m)
{
    HleState& h = m.hle;
    int queued = std::clamp(h.input_queued, 0, HLE_MAX_INPUT_EVENTS);
    int handed = h.input_handed < 0 ? 0 : h.input_handed > queued ? queued : h.input_handed;
    int kept = queued - handed;
    for (int i = 0; i < kept; i++) {
        uint32_t to = event_slot(i);
        uint32_t from = event_slot(handed + i);
        for (uint32_t b = 4; b < EVENT_SIZE; b++)
            hle_w8(m, to + b, hle_r8(m, from + b));
        hle_w32(m, to, i + 1 < kept ? to + EVENT_SIZE : 0);
    }
    h.input_handed = 0;
    h.input_queued = kept;
}

void hle_input_io(Machine& m, uint32_t request)
{
    hle_w8(m, request + IO_ERROR, 0);
    uint16_t command = hle_r16(m, request + IO_COMMAND);
    switch (command) {
    case IND_ADDHANDLER:
        hle_enqueue(m, HLE_INPUT_HANDLERS, hle_r32(m, request + IO_DATA));
        break;
    case IND_REMHANDLER:
        hle_remove(m, hle_r32(m, request + IO_DATA));
        break;
    default:
        // Resetting, the mouse's thresholds and ports and the key repeat
        // change nothing that this device produces.
        if (command == CMD_RESET || (command >= IND_SETTHRESH && command <= IND_SETMTRIG)) {
            amiga_log_once(m, LOG_INPUT_COMMAND + command,
                           "input.device command %u accepted and ignored", command);
            break;
        }
        amiga_fatal(m, "input.device command %u is not implemented", command);
        break;
    }
}

static void begin_io(Machine& m)
{
    uint32_t request = m.cpu.a[1];
    hle_input_io(m, request);
    if (m.fatal || (hle_r8(m, request + IO_FLAGS) & IOF_QUICK))
        return;
    hle_w8(m, request + LN_TYPE, NT_REPLYMSG);
    uint32_t port = hle_r32(m, request + MN_REPLYPORT);
    if (port)
        hle_put_msg(m, port, request);
}

// AbortIO finds nothing to abort: every request is finished in its call.
static const HleVector input_vectors[] = {
    {30, "BeginIO", hle_done<begin_io>},
    {36, "AbortIO", [](Machine& m) { m.cpu.d[0] = 0; return 0; }},
};

const HleVectorTable hle_input_vectors = {"input.device", HLE_PAGE_INPUT, HLE_INPUT_BASE, 36, input_vectors};
