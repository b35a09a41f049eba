// intuition's messages: the IDCMP ports of windows, IntuiMessages sent to
// them by the input handler and the vertical blank and freed once the game
// has replied them, and the Remember keys.
#include "core/machine/amiga.h"
#include "core/os/intuition.h"

// IntuiMessage fields after its Message.
constexpr uint32_t IM_CLASS = 20;
constexpr uint32_t IM_CODE = 24;
constexpr uint32_t IM_QUALIFIER = 26;
constexpr uint32_t IM_MOUSEX = 32;
constexpr uint32_t IM_MOUSEY = 34;
constexpr uint32_t IM_IDCMPWINDOW = 44;

// InputEvent fields.
constexpr uint32_t IE_CLASS = 4;
constexpr uint32_t IE_CODE = 6;
constexpr uint32_t IE_QUALIFIER = 8;
constexpr uint32_t IE_X = 10;
constexpr uint32_t IE_Y = 12;
constexpr uint8_t IECLASS_RAWKEY = 1;
constexpr uint8_t IECLASS_RAWMOUSE = 2;
constexpr uint16_t IECODE_NOBUTTON = 0xFF;

// Remember (12 bytes).
constexpr uint32_t RM_NEXTREMEMBER = 0;
constexpr uint32_t RM_REMEMBERSIZE = 4;
constexpr uint32_t RM_MEMORY = 8;
constexpr uint32_t REMEMBER_SIZE = 12;

// A guest chain longer than these is taken for a loop in its links.
constexpr int MAX_EVENTS = 256;
constexpr int MAX_REMEMBERS = 65536;
constexpr uint32_t TICKS_EVERY = 5; // frames between INTUITICKS messages

int int_set_idcmp(Machine& m, uint32_t window, uint32_t flags)
{
    hle_w32(m, window + WD_IDCMPFLAGS, flags);
    uint32_t port = hle_r32(m, window + WD_USERPORT);
    if (flags && !port) {
        port = hle_alloc(m, MP_SIZE, MEMF_PUBLIC | MEMF_CLEAR, 0);
        if (!port) {
            amiga_fatal(m, "intuition: no memory for %s", "an IDCMP port");
            return -1;
        }
        int32_t signal = hle_exec_alloc_signal(m, -1);
        if (signal < 0) {
            hle_free(m, port, MP_SIZE);
            amiga_fatal(m, "intuition: no free signal for an IDCMP port");
            return -1;
        }
        hle_w8(m, port + LN_TYPE, NT_MSGPORT);
        hle_w8(m, port + MP_SIGBIT, (uint8_t)signal);
        hle_w32(m, port + MP_SIGTASK, hle_r32(m, EXEC_THIS_TASK));
        hle_new_list(m, port + MP_MSGLIST, NT_MESSAGE);
        hle_w32(m, window + WD_USERPORT, port);
    } else if (!flags && port) {
        if (hle_r32(m, hle_r32(m, port + MP_MSGLIST))) {
            amiga_fatal(m, "ModifyIDCMP(0) with messages still queued");
            return -1;
        }
        hle_exec_free_signal(m, hle_r8(m, port + MP_SIGBIT));
        hle_free(m, port, MP_SIZE);
        hle_w32(m, window + WD_USERPORT, 0);
    }
    return 0;
}

uint32_t int_message(Machine& m, uint32_t window, uint32_t im_class, uint16_t code,
                     uint16_t qualifier)
{
    uint32_t port = hle_r32(m, window + WD_USERPORT);
    if (!port)
        return 0;
    uint32_t message = hle_alloc(m, INTUIMESSAGE_SIZE, MEMF_PUBLIC | MEMF_CLEAR, 0);
    if (!message) {
        amiga_fatal(m, "intuition: no memory for an IntuiMessage");
        return 0;
    }
    hle_w8(m, message + LN_TYPE, NT_MESSAGE);
    hle_w32(m, message + MN_REPLYPORT, hle_r32(m, window + WD_WINDOWPORT));
    hle_w16(m, message + MN_LENGTH, (uint16_t)INTUIMESSAGE_SIZE);
    hle_w32(m, message + IM_CLASS, im_class);
    hle_w16(m, message + IM_CODE, code);
    hle_w16(m, message + IM_QUALIFIER, qualifier);
    hle_w16(m, message + IM_MOUSEX, hle_r16(m, window + WD_MOUSEX));
    hle_w16(m, message + IM_MOUSEY, hle_r16(m, window + WD_MOUSEY));
    hle_w32(m, message + IM_IDCMPWINDOW, window);
    hle_put_msg(m, port, message);
    return message;
}

// The queue is walked to its end before anything is freed, so that a
// queue whose links loop back frees nothing twice.
void int_free_messages(Machine& m, uint32_t port)
{
    uint32_t list = port + MP_MSGLIST;
    int count = 0;
    for (uint32_t n = hle_r32(m, list); hle_r32(m, n); n = hle_r32(m, n)) {
        if (++count > LIST_WALK_LIMIT) {
            amiga_fatal(m, "exec list at 0x%06X does not end", list & 0xFFFFFF);
            return;
        }
    }
    for (int i = 0; i < count && !m.fatal; i++) {
        uint32_t message = hle_rem_head(m, list);
        if (message == m.hle.ticks_message)
            m.hle.ticks_message = 0;
        hle_free(m, message, INTUIMESSAGE_SIZE);
    }
}

void int_free_replied(Machine& m, uint32_t window)
{
    if (uint32_t port = hle_r32(m, window + WD_WINDOWPORT))
        int_free_messages(m, port);
}

void int_forget_tick(Machine& m, uint32_t window)
{
    uint32_t tick = m.hle.ticks_message;
    if (!tick || hle_r32(m, tick + IM_IDCMPWINDOW) != window)
        return;
    hle_w32(m, tick + MN_REPLYPORT, 0);
    m.hle.ticks_message = 0;
}

static int32_t clamp(int32_t v, int32_t low, int32_t high)
{
    return v > high ? high : v < low ? low : v;
}

// Moves the pointer by the event's counts within the window's screen and
// sends MOUSEMOVE or MOUSEBUTTONS when the window asks for it.
static void mouse_event(Machine& m, uint32_t window, uint32_t event, uint32_t idcmp)
{
    uint32_t screen = hle_r32(m, window + WD_WSCREEN);
    int32_t x = hle_r16s(m, screen + SC_MOUSEX) + hle_r16s(m, event + IE_X);
    int32_t y = hle_r16s(m, screen + SC_MOUSEY) + hle_r16s(m, event + IE_Y);
    x = clamp(x, 0, hle_r16s(m, screen + SC_WIDTH) - 1);
    y = clamp(y, 0, hle_r16s(m, screen + SC_HEIGHT) - 1);
    hle_w16(m, screen + SC_MOUSEX, (uint16_t)x);
    hle_w16(m, screen + SC_MOUSEY, (uint16_t)y);
    hle_w16(m, window + WD_MOUSEX, (uint16_t)(x - hle_r16s(m, window + WD_LEFTEDGE)));
    hle_w16(m, window + WD_MOUSEY, (uint16_t)(y - hle_r16s(m, window + WD_TOPEDGE)));
    uint16_t code = hle_r16(m, event + IE_CODE);
    uint16_t qualifier = hle_r16(m, event + IE_QUALIFIER);
    if (code == IECODE_NOBUTTON) {
        if ((idcmp & IDCMP_MOUSEMOVE) && (hle_r32(m, window + WD_FLAGS) & REPORTMOUSE))
            int_message(m, window, IDCMP_MOUSEMOVE, code, qualifier);
    } else if (idcmp & IDCMP_MOUSEBUTTONS) {
        int_message(m, window, IDCMP_MOUSEBUTTONS, code, qualifier);
    }
}

void hle_int_input(Machine& m)
{
    uint32_t events = m.cpu.a[0];
    m.cpu.d[0] = events;
    uint32_t window = hle_r32(m, IB_ACTIVEWINDOW);
    if (!window)
        return;
    int_free_replied(m, window);
    int count = 0;
    uint32_t event = events;
    for (; event && !m.fatal && count < MAX_EVENTS; event = hle_r32(m, event), count++) {
        uint32_t idcmp = hle_r32(m, window + WD_IDCMPFLAGS);
        uint8_t ie_class = hle_r8(m, event + IE_CLASS);
        if (ie_class == IECLASS_RAWMOUSE)
            mouse_event(m, window, event, idcmp);
        else if (ie_class == IECLASS_RAWKEY && (idcmp & IDCMP_RAWKEY))
            int_message(m, window, IDCMP_RAWKEY, hle_r16(m, event + IE_CODE),
                        hle_r16(m, event + IE_QUALIFIER));
    }
    // The chain is the input device's own or a handler's; one that does
    // not end is a guest fault.
    if (event && !m.fatal)
        amiga_fatal(m, "intuition: an input event chain runs past %d events", MAX_EVENTS);
}

void hle_int_vblank(Machine& m)
{
    if (m.frame_count % TICKS_EVERY != 0)
        return;
    uint32_t window = hle_r32(m, IB_ACTIVEWINDOW);
    if (!window || !(hle_r32(m, window + WD_IDCMPFLAGS) & IDCMP_INTUITICKS))
        return;
    int_free_replied(m, window);
    HleState& h = m.hle;
    // One tick at a time: a game that is slow to reply gets no backlog.
    if (h.ticks_message && hle_r8(m, h.ticks_message + LN_TYPE) != NT_REPLYMSG)
        return;
    h.ticks_message = int_message(m, window, IDCMP_INTUITICKS, 0, h.input_qualifier);
}

void int_alloc_remember(Machine& m)
{
    CpuState& cpu = m.cpu;
    uint32_t key = cpu.a[0];
    uint32_t size = cpu.d[0];
    uint32_t node = hle_alloc(m, REMEMBER_SIZE, MEMF_PUBLIC, 0);
    uint32_t memory = node ? hle_alloc(m, size, cpu.d[1], 0) : 0;
    if (node && !memory)
        hle_free(m, node, REMEMBER_SIZE);
    cpu.d[0] = memory;
    if (!memory)
        return;
    hle_w32(m, node + RM_NEXTREMEMBER, hle_r32(m, key));
    hle_w32(m, node + RM_REMEMBERSIZE, size);
    hle_w32(m, node + RM_MEMORY, memory);
    hle_w32(m, key, node);
}

void int_free_remember(Machine& m)
{
    uint32_t key = m.cpu.a[0];
    bool really = m.cpu.d[0] != 0;
    uint32_t node = hle_r32(m, key);
    for (int i = 0; node && !m.fatal; i++) {
        if (i == MAX_REMEMBERS) {
            amiga_fatal(m, "FreeRemember: the list runs past %d nodes", MAX_REMEMBERS);
            return;
        }
        uint32_t next = hle_r32(m, node + RM_NEXTREMEMBER);
        if (really)
            hle_free(m, hle_r32(m, node + RM_MEMORY), hle_r32(m, node + RM_REMEMBERSIZE));
        hle_free(m, node, REMEMBER_SIZE);
        node = next;
    }
    hle_w32(m, key, 0);
}
