// The script runner: reads the script line by line and turns each directive
// into the machine's input calls, frame after frame. A directive that takes
// frames becomes an action that every later step continues until it is
// done; the lines after it are read in the step in which it ends.
#include "core/script/script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/hooks/game.h"
#include "core/machine/amiga.h"

// Goes on reading lines: what a directive or a finished action returns when
// it needs neither a frame nor the host.
constexpr int GO_ON = -1;
constexpr int UNTIL_TIMEOUT = 3000; // frames an until waits when the script names none
constexpr int HOMING_FRAMES = 8;    // moves that drive the pointer into the top-left corner
constexpr int HOMING_STEP = -100;   // each of them, in both directions
constexpr int CLICK_MOVE = 100;     // longest move of a click towards its place
constexpr int CLICK_PRESSES = 3;    // frames a click holds its buttons
constexpr int FIRE_FRAMES = 3;      // frames a fire directive holds fire

const ScriptKey script_keys[SCRIPT_KEYS] = {
    {"1", 0x01}, {"2", 0x02}, {"3", 0x03}, {"4", 0x04}, {"5", 0x05},
    {"6", 0x06}, {"7", 0x07}, {"8", 0x08}, {"9", 0x09}, {"0", 0x0A},
    {"q", 0x10}, {"w", 0x11}, {"e", 0x12}, {"r", 0x13}, {"t", 0x14},
    {"y", 0x15}, {"u", 0x16}, {"i", 0x17}, {"o", 0x18}, {"p", 0x19},
    {"a", 0x20}, {"s", 0x21}, {"d", 0x22}, {"f", 0x23}, {"g", 0x24},
    {"h", 0x25}, {"j", 0x26}, {"k", 0x27}, {"l", 0x28},
    {"z", 0x31}, {"x", 0x32}, {"c", 0x33}, {"v", 0x34}, {"b", 0x35},
    {"n", 0x36}, {"m", 0x37},
    {"space", 0x40}, {"return", 0x44}, {"esc", 0x45}, {"del", 0x46}, {"help", 0x5F},
    {"up", 0x4C}, {"down", 0x4D}, {"right", 0x4E}, {"left", 0x4F},
    {"f1", 0x50}, {"f2", 0x51}, {"f3", 0x52}, {"f4", 0x53}, {"f5", 0x54},
    {"f6", 0x55}, {"f7", 0x56}, {"f8", 0x57}, {"f9", 0x58}, {"f10", 0x59},
    {"shift", 0x60},
};

const ScriptJoy script_joy[SCRIPT_JOYS] = {
    {"up", JOY_UP},     {"down", JOY_DOWN}, {"left", JOY_LEFT},
    {"right", JOY_RIGHT}, {"fire", JOY_FIRE}, {"fire2", JOY_FIRE2},
};

void script_init(Script& s, const char* body)
{
    s = Script{};
    s.body = body;
}

// A problem with the current line, which the message quotes.
static int line_error(Script& s, const char* problem)
{
    std::snprintf(s.message, sizeof s.message, "line %d: %s: %s", (int)s.line_no, problem,
                  s.line_text);
    return SCRIPT_ERROR;
}

// A problem that its own words make plain.
__attribute__((format(printf, 2, 3))) static int plain_error(Script& s, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(s.message, sizeof s.message, format, args);
    va_end(args);
    return SCRIPT_ERROR;
}

static int unknown_directive(Script& s)
{
    return line_error(s, "unknown directive");
}

// The words of a directive line: the directive, its first argument, and how
// many of the two there are.
struct ScriptWords {
    char word[32];  // the directive
    char first[64]; // its first argument
    int count;      // words found, at most 2
};

// The text after the directive word, where "%*s" leaves it.
static const char* after_word(const char* text)
{
    while (std::isspace((unsigned char)*text))
        text++;
    while (*text && !std::isspace((unsigned char)*text))
        text++;
    return text;
}

// Reads up to count numbers from text as "%d %d" would (blanks, a sign and
// digits; what follows the digits is left): how many were read before the
// first that is missing, or -1 when one does not fit in 32 bits, where "%d"
// would have wrapped it into another number.
static int numbers_read(const char* text, int count, int32_t* values)
{
    for (int i = 0; i < count; i++) {
        char* end;
        errno = 0;
        long long value = std::strtoll(text, &end, 10);
        if (end == text)
            return i;
        if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
            return -1;
        values[i] = (int32_t)value;
        text = end;
    }
    return count;
}

static int run_wait(Machine&, Script& s, const ScriptWords&)
{
    int32_t frames;
    if (numbers_read(after_word(s.line_text), 1, &frames) != 1)
        return unknown_directive(s);
    s.action = ACTION_WAIT;
    s.arg_a = frames;
    return GO_ON;
}

static int run_until(Machine&, Script& s, const ScriptWords&)
{
    char what[16];
    int used = 0;
    int32_t values[2] = {0, UNTIL_TIMEOUT};
    if (std::sscanf(s.line_text, "%*s %15s%n", what, &used) != 1 ||
        std::strcmp(what, "colours") != 0 || numbers_read(s.line_text + used, 2, values) < 1)
        return line_error(s, "expected `until colours <n> [<timeout>]`");
    s.action = ACTION_UNTIL;
    s.arg_a = values[0];
    s.arg_b = values[1];
    return GO_ON;
}

static int run_key(Machine&, Script& s, const ScriptWords& w)
{
    if (w.count != 2)
        return unknown_directive(s);
    for (const ScriptKey& key : script_keys)
        if (std::strcmp(key.name, w.first) == 0) {
            s.action = ACTION_KEY;
            s.arg_a = key.code;
            return GO_ON;
        }
    return line_error(s, "unknown key");
}

static int run_click(Machine&, Script& s, const ScriptWords&)
{
    int32_t place[2];
    int found = numbers_read(after_word(s.line_text), 2, place);
    if (found < 0)
        return unknown_directive(s);
    s.action = ACTION_CLICK;
    s.button = 0;
    if (found == 2) {
        s.arg_a = place[0];
        s.arg_b = place[1];
        s.click_step = 0;
    } else {
        s.click_step = 2;
    }
    return GO_ON;
}

// rclick and bclick: a click where the pointer is.
static int run_other_click(Machine&, Script& s, const ScriptWords& w)
{
    if (w.count != 1)
        return unknown_directive(s);
    s.action = ACTION_CLICK;
    s.click_step = 2;
    s.button = std::strcmp(w.word, "rclick") == 0 ? 1 : 2;
    return GO_ON;
}

static int run_mouse(Machine&, Script& s, const ScriptWords&)
{
    int32_t move[2];
    if (numbers_read(after_word(s.line_text), 2, move) != 2)
        return unknown_directive(s);
    s.action = ACTION_MOUSE;
    s.arg_a = move[0];
    s.arg_b = move[1];
    return GO_ON;
}

static int run_fire(Machine&, Script& s, const ScriptWords& w)
{
    if (w.count != 1)
        return unknown_directive(s);
    s.action = ACTION_FIRE;
    return GO_ON;
}

// "none", or input names joined by "+".
static bool joy_parse(const char* text, uint8_t& bits)
{
    bits = 0;
    if (std::strcmp(text, "none") == 0)
        return true;
    for (;;) {
        const char* end = std::strchr(text, '+');
        size_t length = end ? (size_t)(end - text) : std::strlen(text);
        const ScriptJoy* found = nullptr;
        for (const ScriptJoy& input : script_joy)
            if (std::strlen(input.name) == length && std::strncmp(input.name, text, length) == 0)
                found = &input;
        if (!found)
            return false;
        bits |= found->bits;
        if (!end)
            return true;
        text = end + 1;
    }
}

static int run_joy(Machine& m, Script& s, const ScriptWords& w)
{
    if (w.count != 2)
        return unknown_directive(s);
    uint8_t bits;
    if (!joy_parse(w.first, bits))
        return line_error(s, "expected `joy none|<input>[+<input>...]`");
    s.joy_bits = bits;
    s.joy_held = 1;
    amiga_joystick(m, 1, s.joy_bits);
    return GO_ON;
}

// A drive the game lacks or a role without an image would stop the machine
// in amiga_insert; a script that asks for one is only a wrong script.
static int run_disk(Machine& m, Script& s, const ScriptWords&)
{
    char drive[16], role_id[32];
    if (std::sscanf(s.line_text, "%*s %15s %31s", drive, role_id) != 2)
        return line_error(s, "expected `disk df<n> <role>`");
    if (std::strlen(drive) != 3 || std::strncmp(drive, "df", 2) != 0 || drive[2] < '0' ||
        drive[2] > '3' || (uint32_t)(drive[2] - '0') >= game_def.drive_count)
        return plain_error(s, "disk: unknown drive %s", drive);
    int role = -1;
    for (uint32_t r = 0; r < game_def.disk_count && r < MAX_ROLES; r++)
        if (std::strcmp(game_def.disk_table[r].id, role_id) == 0)
            role = (int)r;
    if (role < 0)
        return plain_error(s, "disk: unknown role %s", role_id);
    if (!m.images[role].data)
        return plain_error(s, "disk: no image for role %s", role_id);
    amiga_insert(m, drive[2] - '0', role);
    return GO_ON;
}

static int run_sprites(Machine& m, Script& s, const ScriptWords& w)
{
    if (w.count != 2)
        return unknown_directive(s);
    m.sprites = std::strcmp(w.first, "on") == 0;
    return GO_ON;
}

static int run_state(Machine&, Script& s, const ScriptWords& w)
{
    if (w.count == 2 && std::strcmp(w.first, "save") == 0)
        return SCRIPT_STATE_SAVE;
    if (w.count == 2 && std::strcmp(w.first, "load") == 0)
        return SCRIPT_STATE_LOAD;
    return line_error(s, "expected `state save|load`");
}

// The name becomes a file of the screenshot folder, so it must not climb
// out of it or into another folder.
static int run_shot(Machine&, Script& s, const ScriptWords& w)
{
    if (w.count != 2)
        return unknown_directive(s);
    if (std::strchr(w.first, '/') || std::strchr(w.first, '\\') || std::strstr(w.first, ".."))
        return line_error(s, "a shot name takes no /, \\ or ..");
    std::snprintf(s.shot_name, sizeof s.shot_name, "%s", w.first);
    return SCRIPT_SHOT;
}

static int run_hack(Machine& m, Script& s, const ScriptWords&)
{
    char id[32], value[32];
    if (std::sscanf(s.line_text, "%*s %31s %31s", id, value) != 2)
        return line_error(s, "expected `hack <hackid> on|off|<choice id>`");
    uint32_t index = 0;
    while (index < game_def.hack_count && std::strcmp(game_def.hacks[index]->setting.id, id) != 0)
        index++;
    if (index == game_def.hack_count)
        return plain_error(s, "hack: unknown hack %s", id);
    const GameSetting& setting = game_def.hacks[index]->setting;
    uint32_t choice = 0;
    if (setting.has_choices) {
        uint32_t choices = game_setting_choices(setting);
        while (choice < choices && std::strcmp(setting.choices[choice], value) != 0)
            choice++;
        if (choice == choices)
            return plain_error(s, "hack: %s has no choice %s", id, value);
    } else if (std::strcmp(value, "on") == 0) {
        choice = 1;
    } else if (std::strcmp(value, "off") != 0) {
        return plain_error(s, "hack: %s takes on or off", id);
    }
    if (game_hack_set(m, index, choice) != 0)
        return plain_error(s, "hack: cannot set %s", id);
    return GO_ON;
}

static int run_quit(Machine&, Script&, const ScriptWords&)
{
    return SCRIPT_END;
}

// One directive word and what carries it out.
struct ScriptDirective {
    const char* word;                                          // as the script writes it
    int (*run)(Machine& m, Script& s, const ScriptWords& w);   // GO_ON, or a ScriptCode
};

static const ScriptDirective directives[] = {
    {"wait", run_wait},     {"until", run_until},   {"key", run_key},
    {"click", run_click},   {"rclick", run_other_click}, {"bclick", run_other_click},
    {"mouse", run_mouse},   {"fire", run_fire},     {"joy", run_joy},
    {"disk", run_disk},     {"sprites", run_sprites}, {"state", run_state},
    {"shot", run_shot},     {"hack", run_hack},     {"quit", run_quit},
};

static int run_directive(Machine& m, Script& s)
{
    ScriptWords w{};
    w.count = std::max(0, std::sscanf(s.line_text, "%31s %63s", w.word, w.first));
    s.click_step = 0;
    s.count = 0;
    s.presses = 0;
    for (const ScriptDirective& d : directives)
        if (std::strcmp(d.word, w.word) == 0)
            return d.run(m, s, w);
    return unknown_directive(s);
}

// The click's phases: home the pointer, move it to its place, hold the
// buttons, let them go.
static int click_step(Machine& m, Script& s)
{
    switch (s.click_step) {
    case 0:
        amiga_mouse(m, HOMING_STEP, HOMING_STEP, 0, 0);
        if (s.count == HOMING_FRAMES - 1) {
            s.click_step = 1;
            s.count = 0;
        } else {
            s.count++;
        }
        return SCRIPT_FRAME;
    case 1: {
        int dx = std::min(s.arg_a, CLICK_MOVE);
        int dy = std::min(s.arg_b, CLICK_MOVE);
        s.arg_a -= dx;
        s.arg_b -= dy;
        amiga_mouse(m, dx, dy, 0, 0);
        if (s.arg_a == 0 && s.arg_b == 0)
            s.click_step = 2;
        return SCRIPT_FRAME;
    }
    case 2:
        amiga_mouse(m, 0, 0, s.button != 1, s.button != 0);
        if (++s.presses == CLICK_PRESSES)
            s.click_step = 3;
        return SCRIPT_FRAME;
    case 3:
        amiga_mouse(m, 0, 0, 0, 0);
        s.click_step = 4;
        return SCRIPT_FRAME;
    default:
        return GO_ON;
    }
}

// One step of the action in progress: a ScriptCode, or GO_ON once it is done.
static int action_step(Machine& m, Script& s)
{
    switch (s.action) {
    case ACTION_WAIT:
        return s.count++ < s.arg_a ? SCRIPT_FRAME : GO_ON;
    case ACTION_UNTIL: {
        int colours = script_colours(m);
        if (colours == s.arg_a)
            return GO_ON;
        if (s.count++ < s.arg_b)
            return SCRIPT_FRAME;
        std::snprintf(s.message, sizeof s.message,
                      "line %d: %d colours never reached in %d frames (%d on screen)",
                      (int)s.line_no, (int)s.arg_a, (int)s.arg_b, colours);
        s.action = ACTION_NONE;
        return SCRIPT_TIMEOUT;
    }
    case ACTION_KEY:
        amiga_key(m, (uint32_t)s.arg_a, s.count != 0);
        return s.count++ == 0 ? SCRIPT_FRAME : GO_ON;
    case ACTION_CLICK:
        return click_step(m, s);
    case ACTION_MOUSE:
        if (s.count++ != 0)
            return GO_ON;
        amiga_mouse(m, s.arg_a, s.arg_b, m.paula.ports.left, m.paula.ports.right);
        return SCRIPT_FRAME;
    case ACTION_FIRE: {
        uint32_t bits = m.paula.ports.joy[1];
        amiga_joystick(m, 1, s.count < FIRE_FRAMES ? bits | JOY_FIRE : bits & ~(uint32_t)JOY_FIRE);
        return s.count++ <= FIRE_FRAMES ? SCRIPT_FRAME : GO_ON;
    }
    default:
        return GO_ON;
    }
}

// The next line into line_text, cut at its comment; false at the end of the
// text.
static bool read_line(Script& s)
{
    const char* at = s.body + s.read_pos;
    if (!*at)
        return false;
    size_t length = 0, kept = 0;
    for (; at[length] && at[length] != '\n'; length++)
        if (kept < sizeof s.line_text - 1)
            s.line_text[kept++] = at[length];
    // The CR of a CR LF line end is no part of the line, nor of what an
    // error message quotes of it.
    if (kept == length && kept && s.line_text[kept - 1] == '\r')
        kept--;
    s.line_text[kept] = 0;
    s.read_pos += length + (at[length] == '\n');
    s.line_no++;
    if (char* comment = std::strchr(s.line_text, '#'))
        *comment = 0;
    return true;
}

static bool line_blank(const Script& s)
{
    const char* at = s.line_text;
    while (*at == ' ' || *at == '\t')
        at++;
    return *at == 0 || *at == '\r';
}

ScriptCut script_cut(const char* text, uint64_t length, int more)
{
    ScriptCut cut = {length, 0, 0};
    const char* nul = static_cast<const char*>(std::memchr(text, 0, length));
    if (!nul && !more)
        return cut;
    uint64_t start = nul ? (uint64_t)(nul - text) : length;
    while (start > 0 && text[start - 1] != '\n')
        start--;
    cut.length = start;
    cut.line = 1 + (int32_t)std::count(text, text + start, '\n');
    cut.nul = nul != nullptr;
    return cut;
}

int script_tick(Machine& m, Script& s)
{
    if (s.joy_held)
        amiga_joystick(m, 1, s.joy_bits);
    for (;;) {
        if (s.action != ACTION_NONE) {
            int code = action_step(m, s);
            if (code != GO_ON)
                return code;
            s.action = ACTION_NONE;
        }
        if (!s.body || !read_line(s))
            return SCRIPT_END;
        if (line_blank(s))
            continue;
        int code = run_directive(m, s);
        if (code != GO_ON)
            return code;
    }
}
