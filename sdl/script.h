// The host's side of the script runner.
#pragma once

struct Machine;
struct Script;

// One step of the script before a frame: -1 to run the frame, else the
// run's exit code (0 at the script's end, 2 for a script error, 3 for a
// timeout), after printing the error or timeout on standard error.
int sdl_script_step(Machine& m, Script& script);
