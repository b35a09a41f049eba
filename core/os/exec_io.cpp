// exec's waits and I/O. With one task and no scheduler, a call that would
// block moves the PC to HLE_WAIT, where the dispatcher polls the signals a
// scan line at a time while interrupts go on being delivered. Requests go to
// the emulated devices by their base address in io_Device.
#include "core/machine/amiga.h"
#include "core/hooks/game.h"
#include "core/machine/custom.h"
#include "core/os/exec.h"
#include "core/os/hle.h"
#include "core/os/structs.h"
#include "core/os/vectors.h"

constexpr int32_t TDERR_BAD_UNIT_NUM = 32; // OpenDevice of a drive the machine lacks

static uint32_t this_task(Machine& m)
{
    return hle_r32(m, EXEC_THIS_TASK);
}

// 1 << mp_SigBit of a port.
static uint32_t port_signal(Machine& m, uint32_t port)
{
    return 1u << (hle_r8(m, port + MP_SIGBIT) & 31);
}

int hle_wait(Machine& m, uint32_t mask, uint32_t port, uint32_t request)
{
    uint32_t task = this_task(m);
    if (!port && !request) {
        uint32_t received = hle_r32(m, task + TC_SIGRECVD);
        uint32_t got = received & mask;
        if (got) {
            hle_w32(m, task + TC_SIGRECVD, received & ~got);
            m.cpu.d[0] = got;
            return 0;
        }
    }
    // No one else can ever send these signals: the wait would never end.
    if (!(mask & hle_r32(m, task + TC_SIGALLOC))) {
        amiga_fatal(m, "Wait(0x%08X) on signals that are not allocated", mask);
        return 0;
    }
    // Disable counts in IDNestCnt, but a program may also clear INTENA's
    // master enable itself; either way no interrupt can bring the signal.
    if ((int8_t)hle_r8(m, EXEC_IDNESTCNT) >= 0 || !(m.paula.intena & INTF_INTEN)) {
        amiga_fatal(m, "Wait(0x%08X) with interrupts disabled", mask);
        return 0;
    }
    HleState& h = m.hle;
    h.wait_mask = mask;
    h.wait_port = port;
    h.wait_request = request;
    hle_w32(m, task + TC_SIGWAIT, mask);
    m.cpu.pc = HLE_WAIT;
    return 1;
}

int32_t hle_exec_io_done(Machine& m, uint32_t request)
{
    uint32_t port = hle_r32(m, request + MN_REPLYPORT);
    if (port && !(hle_r8(m, request + IO_FLAGS) & IOF_QUICK)) {
        uint32_t node = hle_r32(m, port + MP_MSGLIST);
        for (int steps = 0; hle_r32(m, node); steps++) {
            if (steps == LIST_WALK_LIMIT) {
                amiga_fatal(m, "exec list at 0x%06X does not end", (port + MP_MSGLIST) & 0xFFFFFF);
                break;
            }
            if (node == request) {
                hle_remove(m, request);
                break;
            }
            node = hle_r32(m, node);
        }
    }
    int32_t error = (int8_t)hle_r8(m, request + IO_ERROR);
    m.cpu.d[0] = (uint32_t)error;
    return error;
}

int hle_wait_io(Machine& m, uint32_t request)
{
    if ((hle_r8(m, request + IO_FLAGS) & IOF_QUICK) || hle_r8(m, request + LN_TYPE) == NT_REPLYMSG) {
        hle_exec_io_done(m, request);
        return 0;
    }
    uint32_t port = hle_r32(m, request + MN_REPLYPORT);
    if (!port) {
        amiga_fatal(m, "WaitIO(0x%06X) on a request with no reply port", request & 0xFFFFFF);
        return 0;
    }
    return hle_wait(m, port_signal(m, port), 0, request);
}

void hle_reply_msg(Machine& m, uint32_t message)
{
    uint32_t port = hle_r32(m, message + MN_REPLYPORT);
    if (!port) {
        hle_w8(m, message + LN_TYPE, NT_FREEMSG);
        return;
    }
    hle_w8(m, message + LN_TYPE, NT_REPLYMSG);
    hle_put_msg(m, port, message);
}

int hle_begin_io(Machine& m, uint32_t request)
{
    uint32_t device = hle_r32(m, request + IO_DEVICE);
    int done = 1;
    if (device == HLE_TD_BASE) {
        hle_td_io(m, request);
    } else if (device == HLE_INPUT_BASE) {
        hle_input_io(m, request);
    } else if (device == HLE_AUDIO_BASE) {
        done = hle_audio_io(m, request);
    } else {
        amiga_fatal(m, "I/O on device 0x%06X, which this runtime does not provide", device & 0xFFFFFF);
        return -1;
    }
    // A device that ended the run leaves its request as it is.
    if (m.fatal)
        return -1;
    if (!done)
        return 0;
    // A quick request is answered in the call itself and never queued. One
    // without a reply port has nowhere to go but is done all the same, as
    // trackdisk's own BeginIO leaves it, so that WaitIO and CheckIO see it
    // back.
    if (!(hle_r8(m, request + IO_FLAGS) & IOF_QUICK)) {
        if (hle_r32(m, request + MN_REPLYPORT))
            hle_reply_msg(m, request);
        else
            hle_w8(m, request + LN_TYPE, NT_REPLYMSG);
    }
    return 1;
}

// WaitPort: the first message, left on the port.
int exec_vec_wait_port(Machine& m)
{
    uint32_t port = m.cpu.a[0];
    uint32_t first = hle_r32(m, port + MP_MSGLIST);
    if (hle_r32(m, first)) {
        m.cpu.d[0] = first;
        return 0;
    }
    return hle_wait(m, port_signal(m, port), port, 0);
}

static void opened(Machine& m, uint32_t request, uint32_t device, uint32_t unit)
{
    hle_w32(m, request + IO_DEVICE, device);
    hle_w32(m, request + IO_UNIT, unit);
    hle_w8(m, request + IO_ERROR, 0);
    hle_open_count_add(m, device, 1);
    m.cpu.d[0] = 0;
}

void exec_vec_open_device(Machine& m)
{
    uint32_t name = m.cpu.a[0];
    uint32_t unit = m.cpu.d[0];
    uint32_t request = m.cpu.a[1];
    if (hle_strcmp(m, name, hle_td_vectors.name) == 0) {
        // A program finds the drives by opening unit after unit until one
        // fails, so the units past the game's drives must refuse.
        if (unit < 4 && unit < game_def.drive_count) {
            opened(m, request, HLE_TD_BASE, hle_td_units[unit]);
        } else {
            hle_w8(m, request + IO_ERROR, (uint8_t)TDERR_BAD_UNIT_NUM);
            m.cpu.d[0] = (uint32_t)TDERR_BAD_UNIT_NUM;
        }
    } else if (hle_strcmp(m, name, hle_input_vectors.name) == 0 && unit == 0) {
        opened(m, request, HLE_INPUT_BASE, 0);
        hle_input_activate(m);
    } else if (hle_strcmp(m, name, hle_audio_vectors.name) == 0) {
        m.cpu.d[0] = (uint32_t)hle_audio_open(m, request);
    } else {
        char text[64];
        hle_name(m, name, text);
        amiga_fatal(m, "OpenDevice(\"%s\", unit %u) is not implemented", text, unit);
    }
}

// DoIO: the device finishes a quick request in the call, or keeps it (an
// audio write) and replies it when done, which is waited for as WaitIO.
int exec_vec_do_io(Machine& m)
{
    uint32_t request = m.cpu.a[1];
    hle_w8(m, request + IO_FLAGS, IOF_QUICK);
    int done = hle_begin_io(m, request);
    if (done == 0)
        return hle_wait_io(m, request);
    if (done == 1) {
        hle_w8(m, request + LN_TYPE, NT_REPLYMSG);
        m.cpu.d[0] = (uint32_t)(int32_t)(int8_t)hle_r8(m, request + IO_ERROR);
    }
    return 0;
}

void exec_vec_check_io(Machine& m)
{
    uint32_t request = m.cpu.a[1];
    bool back = (hle_r8(m, request + IO_FLAGS) & IOF_QUICK) || hle_r8(m, request + LN_TYPE) == NT_REPLYMSG;
    m.cpu.d[0] = back ? request : 0;
}

// A request smaller than a Message would have its reply port and length
// written past the block's end, over whatever follows it.
void exec_vec_create_io_request(Machine& m)
{
    uint32_t port = m.cpu.a[0];
    uint32_t size = m.cpu.d[0];
    uint32_t block = 0;
    if (port && size >= MN_SIZE)
        block = hle_alloc(m, size, MEMF_PUBLIC | MEMF_CLEAR, 0);
    if (block) {
        hle_w32(m, block + MN_REPLYPORT, port);
        hle_w16(m, block + MN_LENGTH, (uint16_t)size);
    }
    m.cpu.d[0] = block;
}

void exec_vec_create_msg_port(Machine& m)
{
    uint32_t port = hle_alloc(m, MP_SIZE, MEMF_PUBLIC | MEMF_CLEAR, 0);
    if (!port) {
        m.cpu.d[0] = 0;
        return;
    }
    int32_t signal = hle_exec_alloc_signal(m, -1);
    if (signal < 0) {
        hle_free(m, port, MP_SIZE);
        m.cpu.d[0] = 0;
        return;
    }
    hle_w8(m, port + LN_TYPE, NT_MSGPORT);
    hle_w8(m, port + MP_SIGBIT, (uint8_t)signal);
    hle_w32(m, port + MP_SIGTASK, this_task(m));
    hle_new_list(m, port + MP_MSGLIST, NT_MESSAGE);
    m.cpu.d[0] = port;
}

int exec_vec_wait(Machine& m)
{
    return hle_wait(m, m.cpu.d[0], 0, 0);
}

void exec_vec_send_io(Machine& m)
{
    hle_w8(m, m.cpu.a[1] + IO_FLAGS, 0);
    hle_begin_io(m, m.cpu.a[1]);
}

int exec_vec_wait_io(Machine& m)
{
    return hle_wait_io(m, m.cpu.a[1]);
}

void exec_vec_abort_io(Machine& m)
{
    if (hle_r32(m, m.cpu.a[1] + IO_DEVICE) == HLE_AUDIO_BASE)
        hle_audio_abort(m, m.cpu.a[1]);
    m.cpu.d[0] = 0;
}

void exec_vec_close_device(Machine& m)
{
    if (hle_r32(m, m.cpu.a[1] + IO_DEVICE) == HLE_AUDIO_BASE)
        hle_audio_close(m, m.cpu.a[1]);
}
