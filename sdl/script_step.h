// The host's side of the script runner.
#pragma once

struct Machine;
struct Script;
struct SdlOptions;

// One step of the script before a frame: takes the screenshots and saves
// and loads the states that the script asks for, then returns -1 to run
// the frame, or the run's exit code: 0 at the script's end, 1 for a
// screenshot that cannot be written, 2 for a script error or a state that
// cannot be saved or loaded, 3 for a timeout (the error or timeout printed
// on standard error).
int sdl_script_step(Machine& m, Script& script, const SdlOptions& options);
