// The user's settings between runs: settings.ini, a key=value file in the
// preference folder, held as a flat table of keys and texts; and the current
// values of the host settings and of the game's hacks.
#pragma once
#include <cstdint>

#include "core/hooks/game.h"
#include "core/machine/amiga.h"

constexpr int SETTINGS_MAX = 64;      // keys the table holds
constexpr int SETTINGS_KEY = 64;      // bytes of a key, with its NUL
constexpr int SETTINGS_VALUE = 1024;  // bytes of a value, with its NUL
constexpr int SETTINGS_PATH = 1280;   // bytes of the file's path, with its NUL

// The host settings, by their row in sdl_settings, where each is declared:
// its key, label, hint, choices and default.
enum SdlSettingNo {
    SETTING_MOUSE_CAPTURE = 0, // 1: relative mouse mode while the game runs
    SETTING_SCALE = 1,         // 0 integer, 1 float picture placement
    SETTING_FULLSCREEN = 2,    // 1: the window fills its display
    SETTING_CRT = 3,           // 1: the picture is drawn through the CRT shader
    SETTING_STEREO = 4,        // 0 original, 1 modern stereo mix
    SETTING_COUNT = 5,
};

// One line of the file.
struct IniEntry {
    char key[SETTINGS_KEY];     // the key, at most 63 characters
    char value[SETTINGS_VALUE]; // the value text, at most 1,023 characters
};

// The host settings; the row index is the setting's number. Every row is
// checked when the program is compiled, so a number without its row fails.
extern const GameSetting sdl_settings[SETTING_COUNT];

// Empties the table, remembers path for saving and reads the file. 0, also
// when there is no file; -1 when it exists but cannot be read.
int sdl_settings_load(const char* path);
// Writes the whole table to the remembered path. 0, or -1 on failure,
// said on standard error and to the note sink, when one is set.
int sdl_settings_save();
// Where a failed save is told besides standard error, as "Settings not
// saved: REASON"; none (the default) tells only standard error.
void sdl_settings_note(LogFn note);
// The stored text of key, or none; valid until that value changes.
const char* sdl_settings_get(const char* key);
// Stores value under key, appending a new key. 1 when the table changed;
// 0 when the key already held the text or the table is full.
int sdl_settings_set(const char* key, const char* value);
// Says on standard error that the stored text of key is no value it takes
// and is ignored; both are escaped, since the file may hold any bytes.
void sdl_settings_ignoring(const char* key, const char* value);

// Current value of host setting no (SdlSettingNo).
int sdl_setting(int no);
// Sets host setting no for this run only, leaving the table as it is.
void sdl_setting_override(int no, int value);
// The whole-number scale given on the command line; 0 for none.
void sdl_scale_force(int n);
int sdl_scale_forced();

// Takes the host values from the table and, when with_hacks is
// nonzero, the value of every hack of the game.
void sdl_settings_apply(Machine& m, int with_hacks);
// A choice by the user: host setting no, or hack no when is_hack is
// nonzero. Stores the value's text and saves the file when it changed;
// a choice out of range changes nothing.
void sdl_settings_choose(Machine& m, int is_hack, int no, int value);
// The machine's current value of hack no; 0 for a hack the game lacks.
uint32_t sdl_hack_value(Machine& m, int no);
// Before each frame, gives the machine what it reads of the host's choices:
// the game's pointer sprites are hidden while the system-cursor hack is on
// and the mouse is not captured.
void sdl_settings_push(Machine& m, int mouse_captured);
