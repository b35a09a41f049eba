// The script runner: a text of line-oriented directives that drives the
// machine without a person, one step before every emulated frame.
#pragma once
#include <cstdint>

struct Machine;

// What a step of the script asks of the host.
enum ScriptCode {
    SCRIPT_FRAME = 0,      // run one frame
    SCRIPT_SHOT = 1,       // take a screenshot named shot_name
    SCRIPT_STATE_SAVE = 2, // save a state
    SCRIPT_STATE_LOAD = 3, // load a state
    SCRIPT_END = 4,        // the script has ended
    SCRIPT_TIMEOUT = 5,    // a wait timed out; message says which
    SCRIPT_ERROR = 6,      // the script cannot go on; message says why
};

// The directive whose frames are still running.
enum ScriptAction {
    ACTION_NONE = 0,  // read the next line
    ACTION_WAIT = 1,  // frames pass
    ACTION_UNTIL = 2, // frames pass until the picture has arg_a colours
    ACTION_KEY = 3,   // a key pressed for one frame
    ACTION_CLICK = 4, // the pointer homed, moved, the buttons pressed and let go
    ACTION_MOUSE = 5, // one mouse move
    ACTION_FIRE = 6,  // fire held for three frames
};

constexpr int SCRIPT_LINE = 128; // bytes of a line kept, with its NUL

// The runner's state.
struct Script {
    const char* body;            // the NUL-terminated script text, owned by the host
    uint64_t read_pos;           // offset of the next line in body
    int32_t line_no;             // lines read so far
    char line_text[SCRIPT_LINE]; // the current line, cut at its comment
    int32_t action;              // ScriptAction in progress
    int32_t click_step;          // phase of a click, 0-4
    int32_t count;               // frames counted by the action
    int32_t presses;             // frames a click's buttons have been held
    int32_t arg_a;               // the action's first argument
    int32_t arg_b;               // the action's second argument
    int32_t button;              // the click's buttons: 0 left, 1 right, 2 both
    int32_t joy_held;            // nonzero once a joy directive ran
    uint8_t joy_bits;            // JoyBits held on joystick port 1
    char shot_name[64];          // the name of the screenshot asked for
    char message[256];           // the last error or timeout message
};

// A key name of the key directive.
struct ScriptKey {
    const char* name; // as the script writes it
    uint8_t code;     // Amiga raw key code
};

// An input name of the joy directive.
struct ScriptJoy {
    const char* name; // as the script writes it
    uint8_t bits;     // its JoyBits
};

constexpr int SCRIPT_KEYS = 56;
constexpr int SCRIPT_JOYS = 6;
extern const ScriptKey script_keys[SCRIPT_KEYS];
extern const ScriptJoy script_joy[SCRIPT_JOYS];

// Where a script file's text ends when it was cut: at its first NUL byte,
// or, when the file held more bytes than were read, at the end of the last
// whole line. The line that holds the cut and every later one are dropped,
// since half a directive could be another one.
struct ScriptCut {
    uint64_t length; // bytes of the text that stay
    int32_t line;    // the first line dropped; 0 when nothing was
    int32_t nul;     // the cut is at a NUL byte
};
ScriptCut script_cut(const char* text, uint64_t length, int more);

// Clears the runner and gives it the text.
void script_init(Script& s, const char* body);
// Reads and carries out directives until one needs a frame or the host; a
// ScriptCode.
int script_tick(Machine& m, Script& s);
// The number of distinct colours in the captured picture: lowres columns
// 0-319 of the lines 0-255 that denise_capture counts from.
int script_colours(Machine& m);
