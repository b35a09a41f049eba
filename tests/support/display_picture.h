// Disks whose bootblocks put up a picture, booted as the program boots
// them, and the known picture of tests/asm/display_picture.s pixel by
// pixel: what Denise must draw from that disk and what the host must show.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tests/support/disk_files.h"
#include "tests/support/machine_fixture.h"

// Enough frames for a picture bootblock to set up and show a whole frame.
constexpr int PICTURE_FRAMES = 12;

// The Disk 1 whose bootblock is tests/asm/display_picture.s.
Bytes picture_test_disk();
// The disk booted in DF0 and run for frames as the program's headless loop
// runs it.
MachinePtr picture_run(Bytes& image, int frames);

// A COLORxx value as Denise shows it.
uint32_t picture_rgb(uint32_t value);
// The test picture's pixel at a lowres position (120-454) of a beam line
// (25-312).
uint32_t picture_test(int line, int pos);
// Fills the machine's whole frame buffer with the test picture.
void picture_test_frame(Machine& m);
