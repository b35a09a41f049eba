// trackdisk.device (page 2 of the reserved range). No vector is answered
// and no request is carried out yet.
#include "core/amiga.h"
#include "core/hle.h"

int hle_td_call(Machine&, uint32_t)
{
    return -1;
}

int hle_td_io(Machine& m, uint32_t request)
{
    amiga_fatal(m, "trackdisk.device I/O is not implemented (request 0x%06X)", request & 0xFFFFFF);
    return -1;
}
