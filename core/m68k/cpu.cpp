// Placeholder until the interpreter lands.
#include "core/m68k/m68k.h"
