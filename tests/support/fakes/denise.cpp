// Stand-in for Denise.
#include "core/amiga.h"

void denise_begin_frame(Machine&) {}
void denise_begin_line(Machine&, int) {}
void denise_render_to(Machine&, int) {}
void denise_end_line(Machine&) {}
