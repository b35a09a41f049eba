// Vorthane: Beyond the Rim, the game this program runs: its disk roles,
// their identifiers and its hacks. game_def (game_def.cpp, declared in
// core/hooks/game.h) ties them together.
#pragma once
#include <cstdint>

#include "core/hooks/game.h"

// The disk roles: Disk 1, Disk 2 and the writable save disk.
extern const GameDisk vorthane_disks[3];

// Nonzero when the image is the game's Disk 1: its third track (cylinder 1,
// head 0) has one of the CRC-32 values known for that track.
int vorthane_identify_disk1(const uint8_t* image, uint32_t length);
// Nonzero when the image is the game's Disk 2: its bootblock has the CRC-32
// known for it.
int vorthane_identify_disk2(const uint8_t* image, uint32_t length);
// The same tests against count values the caller gives; the identifiers
// give the lists of game/dumps.txt.
int vorthane_match_disk1(const uint8_t* image, uint32_t length, const uint32_t* crcs,
                         uint32_t count);
int vorthane_match_disk2(const uint8_t* image, uint32_t length, const uint32_t* crcs,
                         uint32_t count);

// The hacks, and their list in menu order.
extern const GameHack vorthane_hack_keep_pointer;
extern const GameHack vorthane_hack_space_advance;
extern const GameHack vorthane_hack_system_cursor;
extern const GameHack* const vorthane_hacks[3];

// The hooks' work, for the instruction at each hooked address.
int keep_pointer_run(Machine& m, uint32_t value);
int space_start_run(Machine& m, uint32_t value);
int space_stop_run(Machine& m, uint32_t value);
// space_start_run's work against the given anchor for the game's slot table;
// space_start_run gives space_slots of game/dumps.txt.
int space_start_with(Machine& m, const CodeAnchor& slots);
