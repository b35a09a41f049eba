// Where host operations send their results for the user.
#pragma once
#include <string>

struct Machine;
struct SdlOptions;

// Receives the result of a disk-image or state-file operation: error is
// nonzero for an error, 0 for information; text has no line end.
using ReportFn = void (*)(int error, const char* text);

// Errors reported through the report sinks so far.
extern int sdl_report_errors;
// The fatal report has been printed.
extern int sdl_fatal_shown;
// The window loop has booted the machine and lets it run; cleared while
// replaced disks wait for a reboot.
extern int sdl_booted;

// The machine's log callback and the boot messages of a headless run: the
// line on standard output, flushed.
void sdl_log(const char* line);
// The report sink of a headless run: information on standard output,
// errors on standard error.
void sdl_report_headless(int error, const char* text);
// The boot messages of a window run: as sdl_log, then in the menu's banner.
void sdl_banner_window(const char* line);
// The report sink of a window run: as headless; an error also goes into
// the menu's messages and, once booted, opens the menu.
void sdl_report_window(int error, const char* text);
// The report sink for what the user gave the window (a dropped file, a
// menu action): as sdl_report_window, and a note of either kind.
void sdl_report_given(int error, const char* text);
// A failure of the window run's own writing (the save disk, the settings),
// already said on standard error: an error note in the window, since the
// player would otherwise learn of it only when the work is lost.
void sdl_note_window(const char* line);
// The machine's fatal message and its CPU registers on standard error,
// after the lines the machine's log left out so far are said; sets
// sdl_fatal_shown.
void sdl_report_fatal(Machine& m);
// The first line of the fatal report as standard error shows it, without
// its line end.
std::string sdl_fatal_line(const Machine& m);
// What the player is shown in a box before a fatal end closes the window:
// the fatal line, when the machine's fatal latch is set in a window run
// that no script drives; "" for no box (a headless run or a script has
// nobody watching, and a box would wait for an OK that never comes).
std::string sdl_fatal_box_text(const Machine& m, const SdlOptions& options);
