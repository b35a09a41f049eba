// Boot without ROM. Only the bootblock's return is reached so far.
#include "core/amiga.h"
#include "core/hle.h"

void boot_return(Machine& m)
{
    amiga_fatal(m, "boot return is not built yet");
}
