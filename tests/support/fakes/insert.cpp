// Stand-in for drive insertion: the drive takes the role, with the checks
// that keep a bad drive or an imageless role out. No DOS is told, and the
// game's drive count is not looked at (not every test links a game).
#include "core/amiga.h"

int amiga_insert(Machine& m, int drive, int role)
{
    if (drive < 0 || drive > 3) {
        amiga_fatal(m, "DF%d: the machine has 4 drives", drive);
        return -1;
    }
    if (role < -1 || (role >= 0 && (role >= MAX_ROLES || !m.images[role].data))) {
        amiga_fatal(m, "DF%d: role %d has no image", drive, role);
        return -1;
    }
    m.drive_role[drive] = (int8_t)role;
    return 0;
}
