// Stand-in for Paula's audio.
#include "core/amiga.h"

void paula_audio_write(Machine&, int, int, uint16_t) {}
void paula_dmacon_changed(Machine&, uint16_t) {}
void paula_audio_run(Machine&, uint32_t) {}
