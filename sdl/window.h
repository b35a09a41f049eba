// The windowed run: settings, SDL, the window with its OpenGL context, the
// video output, the menu and the audio stream; the disks and the first
// boot; one loop pass per PAL frame; and the shutdown in reverse order.
#pragma once
#include <cstdint>

#include "sdl/frame_rect.h"
#include "sdl/mouse.h"

struct Machine;
struct Script;
struct SdlCommandLine;
struct SdlOptions;
struct SDL_Window;
struct SDL_GLContextState;
struct SDL_AudioStream;
union SDL_Event;

// The state of one windowed run.
struct WindowRun {
    Machine* machine;           // the machine
    SdlOptions* options;        // the command line's options, headless 0
    Script* script;             // the script runner, or none without --script
    SDL_Window* window;         // the window
    SDL_GLContextState* context; // its OpenGL context
    SDL_AudioStream* audio;     // the audio stream, or none
    uint32_t taken;             // Paula ring frames already pushed
    FrameRect view;             // the game's view in frame units
    int32_t fullscreen;         // the window was last made full screen
    int32_t relative;           // relative mouse mode is on
    int32_t keyboard_grab;      // the keyboard is grabbed
    int32_t cursor;             // host cursor last shown (1), hidden (0) or not yet set (-1)
    int32_t running;            // no quit was seen in this pass
    int32_t new_roles;          // images taken into roles in this pass's events
    int32_t disks_replaced;     // an attached role lost or changed its image in this pass
    int32_t script_result;      // the last result of the script step
    uint64_t deadline;          // the pacing deadline, SDL's nanosecond clock
    MouseState mouse;           // the host mouse and buttons
    int32_t open;               // everything is up: an end goes through the shutdown
};

// Shows a message box over parent and waits until it is closed; the type
// of SDL_ShowSimpleMessageBox, with the flags as SDL's 32-bit
// SDL_MessageBoxFlags.
using MessageBoxFn = bool (*)(uint32_t flags, const char* title, const char* message,
                              SDL_Window* parent);
// How the shutdown shows the fatal line, and a failed start-up its lines:
// SDL_ShowSimpleMessageBox. A test that must not wait for an OK puts its
// own function here.
extern MessageBoxFn window_message_box;

// The value of window_start and window_pass that lets the run go on.
constexpr int WINDOW_GO = -1;

// The whole windowed run, ending in the common exit (except when the
// settings file cannot be read); pref is the preference folder. Returns
// the exit code.
int sdl_window_run(Machine& m, SdlCommandLine& line, Script& script, const char* pref);

// The start-up after the settings have been read: WINDOW_GO, or the exit
// code of a failure (with run.open set when the shutdown must follow). A
// failure once SDL's video is up shows its lines in a box, unless a script
// drives the run.
int window_start(WindowRun& run, const SdlCommandLine& line);
// One pass of the loop: WINDOW_GO, or the run's exit code.
int window_pass(WindowRun& run);
// The shutdown, in reverse order of the start-up, after the last flush of
// the writable disks and, after a fatal end that a person watches, the
// fatal report and a box with its first line over the window: 0, or -1
// when one of the disks could not be written.
int window_shutdown(WindowRun& run);

// After a boot: the machine counts as booted, the disks are remembered and
// a note tells the menu key.
void window_booted();
// Handles one event of a pass.
void window_event(WindowRun& run, const SDL_Event& event);
// The mouse's motion and buttons of this pass to the machine.
void window_mouse_handover(WindowRun& run);
