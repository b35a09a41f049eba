// Stand-in for the disk controller.
#include "core/amiga.h"

void disk_line(Machine&) {}
