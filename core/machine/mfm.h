// The AmigaDOS MFM track format: one track of an ADF image as the drive head
// reads it, built for disk DMA.
#pragma once
#include <cstdint>

constexpr int MFM_TRACK_WORDS = 6250;  // words on one revolution of a track
constexpr int MFM_SECTOR_WORDS = 544;  // words of one sector, from its gap to its last data word
constexpr int TRACK_SECTORS = 11;      // sectors of a double-density track
constexpr uint32_t TRACK_BYTES = 5632; // bytes of one track in the ADF image
constexpr uint16_t MFM_SYNC = 0x4489;  // the sync word before every sector header

// Builds the 6,250 MFM words of track number `track` (cylinder x 2 + head)
// from its 5,632 image bytes. Word 0 is the word under the head at the index.
void mfm_build_track(const uint8_t* track_data, int track, uint16_t words[MFM_TRACK_WORDS]);
