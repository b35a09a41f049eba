// audio.device (page 7 of the reserved range). No vector is answered, no
// request is carried out and no channel is ever allocated yet, so no audio
// interrupt reaches the device.
#include "core/machine/amiga.h"
#include "core/os/hle.h"
#include "core/os/build.h"

constexpr uint32_t AUDIO_NAME = 0xC04A00;

int hle_audio_call(Machine&, uint32_t)
{
    return -1;
}

static int not_implemented(Machine& m, const char* what, uint32_t request)
{
    amiga_fatal(m, "audio.device %s is not implemented (request 0x%06X)", what, request & 0xFFFFFF);
    return -1;
}

int hle_audio_io(Machine& m, uint32_t request)
{
    return not_implemented(m, "I/O", request);
}

int32_t hle_audio_open(Machine& m, uint32_t request)
{
    return not_implemented(m, "OpenDevice", request);
}

void hle_audio_abort(Machine& m, uint32_t request)
{
    not_implemented(m, "AbortIO", request);
}

void hle_audio_interrupt(Machine&, int) {}

void hle_audio_build(Machine& m)
{
    hle_string(m, AUDIO_NAME, "audio.device");
    hle_build_library(m, {HLE_AUDIO_BASE, HLE_PAGE_AUDIO, 36, 34, 3, 34, 0, AUDIO_NAME});
    hle_add_tail(m, EXEC_DEVICELIST, HLE_AUDIO_BASE);
}
