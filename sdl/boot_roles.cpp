// Booting the machine from the disk roles.
#include "sdl/boot_roles.h"

#include "core/machine/boot.h"
#include "sdl/disks.h"
#include "sdl/report.h"

int sdl_boot(Machine& m, LogFn log)
{
    const int32_t* layout = sdl_disks_boot_drives();
    sdl_disks_attach(m, log);
    for (int drive = 0; drive < 4; drive++)
        amiga_insert(m, drive, layout[drive]);
    bool failed = m.fatal != 0;
    if (!failed)
        failed = (m.booted ? amiga_reset(m) : amiga_boot(m)) != 0;
    if (!failed)
        return 0;
    if (!sdl_fatal_shown)
        sdl_report_fatal(m);
    return -1;
}
