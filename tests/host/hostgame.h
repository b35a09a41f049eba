// A game definition for the host's tests that need what the test game lacks:
// known dumps (verified, known, rejected, with and without set notes, and
// rows naming roles that no image may fill), hacks with and without choices,
// and an optional boot layout. Its disks are marked as the test game's are.
#pragma once
#include <cstdint>

#include "core/hooks/game.h"

// CRC-32 values of the known-dump rows; images get them with adf_image_crc.
constexpr uint32_t HOST_DISK1_VERIFIED = 0x1D150001;
constexpr uint32_t HOST_DISK1_KNOWN = 0x1D150002;
constexpr uint32_t HOST_DISK2_VERIFIED = 0x1D150003;
constexpr uint32_t HOST_SAVE_REJECTED = 0x1D150004; // the save role, rejected
constexpr uint32_t HOST_SAVE_KNOWN = 0x1D150005;    // the save role, not rejected
constexpr uint32_t HOST_STRAY_ROLE = 0x1D150006;    // a role the game does not have
constexpr uint32_t HOST_DISK1_GERMAN = 0x1D150007;  // set "German"
constexpr uint32_t HOST_DISK2_GERMAN = 0x1D150008;  // set "German"
constexpr uint32_t HOST_DISK2_FRENCH = 0x1D150009;  // set "French"
constexpr uint32_t HOST_DISK1_REJECTED = 0x1D15000A;

// The rejection text of the save row.
extern const char* const host_save_rejection;
