// Controls of the chip stand-ins (denise.cpp, disk.cpp); their calls go to
// the log of tests/support/chip_calls.h.
#pragma once
#include <cstdint>

#include "core/amiga.h"
#include "tests/support/chip_calls.h"

// Answers denise_copper_blocked when set; without it no slot is blocked.
using DeniseFakeBlocked = int (*)(int hpos);
extern DeniseFakeBlocked denise_fake_blocked;

// What disk_status answers: 0x3C, no drive selected, unless a test sets it.
extern uint8_t disk_fake_status;
