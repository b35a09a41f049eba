// A small game definition for whole-run tests: two read-only disks that the
// tests build themselves, marked by four ASCII bytes, and a save disk.
#pragma once
#include <cstdint>

#include "core/hooks/game.h"

// Where the mark lies in an image: the last four bytes of the bootblock.
constexpr uint32_t TESTGAME_MARK_OFFSET = 1020;

extern const GameDisk testgame_disks[3];

// Nonzero for a 901,120-byte image holding "TST1" (Disk 1) or "TST2"
// (Disk 2) at TESTGAME_MARK_OFFSET.
int testgame_identify_disk1(const uint8_t* image, uint32_t length);
int testgame_identify_disk2(const uint8_t* image, uint32_t length);
