// trackdisk.device (page 2 of the reserved range). No vector is answered yet.
#include "core/amiga.h"
#include "core/hle.h"

int hle_td_call(Machine&, uint32_t)
{
    return -1;
}
