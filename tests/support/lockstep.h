// Two ways through a frame: the normal one, on which the chips run only
// when something of theirs is due, and the reference one, on which they are
// caught up before every instruction. Both must end every frame as one
// machine.
#pragma once
#include <string>

#include "core/machine/amiga.h"

// Runs one frame of the machine on the normal path, after running a copy of
// it on the reference path; returns amiga_run_frame's result. The first
// difference between the two at the frame's end is described in
// `difference` (left empty when there is none); after a fatal error, which
// stops the chips wherever they stand, only the CPU and the memory count.
// The copy logs nothing and writes its own copies of the writable disk
// images.
int lockstep_frame(Machine& m, std::string& difference);
