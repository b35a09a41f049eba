// The drive lines of CIA-B's port B, shared by the drive mechanics and the
// disk controller.
#pragma once
#include <cstdint>

#include "core/amiga.h"

constexpr uint64_t DISK_WORD_CYCLES = 227; // CPU cycles per MFM word passing the head

// CIA-B port B lines, active low except DIR.
constexpr uint8_t LINE_MTR = 0x80;  // /MTR: motor on, latched when a drive is selected
constexpr uint8_t LINE_SEL0 = 0x08; // /SEL0; /SEL1-/SEL3 follow
constexpr uint8_t LINE_SIDE = 0x04; // /SIDE: low selects the upper head
constexpr uint8_t LINE_DIR = 0x02;  // DIR: low steps towards the centre
constexpr uint8_t LINE_STEP = 0x01; // /STEP: the head moves on the rising edge

// The lines as CIA-B drives them: inputs float high.
inline uint8_t disk_drive_lines(const Machine& m)
{
    return (uint8_t)(~m.cia_b.ddrb | m.cia_b.prb);
}

inline bool disk_selected(uint8_t lines, int drive)
{
    return !(lines & (LINE_SEL0 << drive));
}

// The image in the drive, or none for an empty drive. A role number that
// names no attached image counts as empty.
inline const DiskImage* disk_drive_image(const Machine& m, int drive)
{
    int role = m.drive_role[drive];
    if (role < 0 || role >= MAX_ROLES || !m.images[role].data)
        return nullptr;
    return &m.images[role];
}
