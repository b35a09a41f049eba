// Booting the machine from the disk roles: every boot and reboot of the
// host goes through here.
#pragma once
#include "core/machine/amiga.h"

// Attaches the filled roles, puts the boot layout into the drives and boots
// the machine, or resets it when it has been booted before. 0, or -1 after a
// failed boot, whose fatal report is then printed.
int sdl_boot(Machine& m, LogFn log);
