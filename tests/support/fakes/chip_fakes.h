// Controls of the Denise stand-in (denise.cpp); its calls, like the
// blitter's, go to the log of tests/support/chip_calls.h.
#pragma once

#include "core/machine/amiga.h"
#include "tests/support/chip_calls.h"

// Answers denise_copper_blocked when set; without it no slot is blocked.
using DeniseFakeBlocked = int (*)(int hpos);
extern DeniseFakeBlocked denise_fake_blocked;
