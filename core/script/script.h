// The script runner: a text of line-oriented directives that drives the
// machine without a person, one step before every emulated frame.
#pragma once
#include <cstdint>

struct Machine;

// What a step of the script asks of the host.
enum ScriptCode {
    SCRIPT_FRAME = 0,      // run one frame
    SCRIPT_SHOT = 1,       // take a screenshot
    SCRIPT_STATE_SAVE = 2, // save a state
    SCRIPT_STATE_LOAD = 3, // load a state
    SCRIPT_END = 4,        // the script has ended
    SCRIPT_TIMEOUT = 5,    // a wait timed out; message says which
    SCRIPT_ERROR = 6,      // the script cannot go on; message says why
};

// The runner's state.
struct Script {
    const char* body;  // the NUL-terminated script text, owned by the host
    char message[256]; // the last error or timeout message
};

// Clears the runner and gives it the text.
void script_init(Script& s, const char* body);
// Reads and carries out directives until one needs a frame or the host;
// a ScriptCode. No directive is carried out yet: the first step of any
// script is an error.
int script_tick(Machine& m, Script& s);
// The number of distinct colours in the captured picture: lowres columns
// 0-319 of the lines 0-255 that denise_capture counts from.
int script_colours(Machine& m);
