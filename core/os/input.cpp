// input.device (page 3 of the reserved range) and its event queue. No vector
// is answered, no request is carried out and no event is produced yet; the
// queue is handed to the handler chain at the end of an interrupt.
#include "core/machine/amiga.h"
#include "core/os/hle.h"

constexpr int MAX_EVENTS = 16;
constexpr uint32_t EVENT_SIZE = 22; // InputEvent: ie_NextEvent +0 links the queue

int hle_in_call(Machine&, uint32_t)
{
    return -1;
}

void hle_input_io(Machine& m, uint32_t request)
{
    amiga_fatal(m, "input.device I/O is not implemented (request 0x%06X)", request & 0xFFFFFF);
}

// The counters start from the ports as they are, so the first frame
// reports no motion and no button change.
void hle_input_activate(Machine& m)
{
    HleState& h = m.hle;
    h.input_active = 1;
    h.input_last_x = (uint8_t)m.paula.ports.mouse_x;
    h.input_last_y = (uint8_t)m.paula.ports.mouse_y;
    h.input_last_left = m.paula.ports.left;
    h.input_last_right = m.paula.ports.right;
}

void hle_input_vblank(Machine&) {}

void hle_input_key(Machine&, uint8_t) {}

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
    int queued = h.input_queued < 0 ? 0 : h.input_queued > MAX_EVENTS ? MAX_EVENTS : h.input_queued;
    int handed = h.input_handed < 0 ? 0 : h.input_handed > queued ? queued : h.input_handed;
    int kept = queued - handed;
    for (int i = 0; i < kept; i++) {
        uint32_t to = HLE_INPUT_EVENTS + EVENT_SIZE * (uint32_t)i;
        uint32_t from = HLE_INPUT_EVENTS + EVENT_SIZE * (uint32_t)(handed + i);
        for (uint32_t b = 4; b < EVENT_SIZE; b++)
            hle_w8(m, to + b, hle_r8(m, from + b));
        hle_w32(m, to, i + 1 < kept ? to + EVENT_SIZE : 0);
    }
    h.input_handed = 0;
    h.input_queued = kept;
}
