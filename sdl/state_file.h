// State files: the machine's state written to and read from a file, for
// quick save and load, the menu and the script runner.
#pragma once
#include "sdl/report.h"

struct Machine;

// Writes the machine's state to path with sdl_file_write, which keeps the
// previous file whole on a failure wherever it replaces it whole. Reports
// "state saved to ..." or "cannot write the state ..."; 0 or -1.
int sdl_state_save(Machine& m, const char* path, ReportFn report);
// Reads and loads the state at path. None on success ("state loaded from
// ..." reported), else the reason: "no state file" when it does not open,
// or the refusal of the state.
const char* sdl_state_load(Machine& m, const char* path, ReportFn report);
