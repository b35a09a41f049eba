// The windowed run's start-up and shutdown.
#include "sdl/window.h"

#include <SDL3/SDL_init.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_messagebox.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_video.h>

#include <cstdio>
#include <string>

#include "core/hooks/game.h"
#include "core/machine/amiga.h"
#include "sdl/audio.h"
#include "sdl/bindings.h"
#include "sdl/boot_roles.h"
#include "sdl/desktop.h"
#include "sdl/disks.h"
#include "sdl/exit.h"
#include "sdl/menu.h"
#include "sdl/options.h"
#include "sdl/pad.h"
#include "sdl/report.h"
#include "sdl/settings.h"
#include "sdl/startup.h"
#include "sdl/video.h"

constexpr int WINDOW_SCALE = 3; // the window's size in views without --scale

MessageBoxFn window_message_box = SDL_ShowSimpleMessageBox;

// Steps up to the window's GL context, the video output and the menu.
// WINDOW_GO, or 1 after the message; once SDL is up, the message goes
// through sdl_startup_report.
static int window_open(WindowRun& run, int scale)
{
    sdl_startup_lines.clear();
    if (!SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    sdl_pad_init();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (sdl_video_view(run.view) != 0) {
        sdl_startup_report("video: game_def.view %d,%d %dx%d lies outside the frame buffer",
                           (int)game_def.view.x, (int)game_def.view.y, (int)game_def.view.w,
                           (int)game_def.view.h);
        return 1;
    }
    run.fullscreen = sdl_setting(SETTING_FULLSCREEN) == 1;
    SDL_WindowFlags flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    if (run.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    run.window = SDL_CreateWindow(game_def.title, run.view.w * scale, run.view.h * scale, flags);
    if (!run.window) {
        sdl_startup_report("SDL_CreateWindow: %s", SDL_GetError());
        return 1;
    }
    SDL_SetWindowMinimumSize(run.window, run.view.w, run.view.h);
    sdl_desktop_window_icon(run.window);
    run.context = SDL_GL_CreateContext(run.window);
    if (!run.context) {
        // SDL's reason names neither OpenGL nor a version when the driver
        // offers only an older one (an old graphics chip, a virtual machine).
        sdl_startup_report("SDL_GL_CreateContext: %s", SDL_GetError());
        sdl_startup_report("Oskavelle needs OpenGL 3.3 core, which the graphics driver did not give");
        return 1;
    }
    if (!SDL_GL_MakeCurrent(run.window, run.context)) {
        sdl_startup_report("SDL_GL_MakeCurrent: %s", SDL_GetError());
        return 1;
    }
    // The loop paces itself; waiting for the display's refresh would
    // tie the emulated frame rate to it.
    SDL_GL_SetSwapInterval(0);
    if (sdl_video_init() != 0 || sdl_menu_init(run.window, run.machine) != 0)
        return 1;
    sdl_settings_note(sdl_note_window);
    return WINDOW_GO;
}

void window_booted()
{
    sdl_booted = 1;
    sdl_disks_remember();
    char note[64];
    std::snprintf(note, sizeof note, "Press %s for the menu",
                  SDL_GetScancodeName((SDL_Scancode)sdl_menu_key()));
    sdl_menu_notify(note, 0);
}

// Boots when the disks are there, else leaves the menu open for them.
// WINDOW_GO, or 1 after a failed boot.
static int first_boot(WindowRun& run)
{
    if (!sdl_disks_ready()) {
        sdl_menu_show(1);
        sdl_menu_refresh(0);
        return WINDOW_GO;
    }
    if (sdl_boot(*run.machine, sdl_banner_window) != 0) {
        sdl_menu_refresh(0);
        return 1;
    }
    window_booted();
    sdl_menu_show(0);
    sdl_menu_refresh(1);
    return WINDOW_GO;
}

// Whoever started the game from the desktop has no terminal: a start-up
// that fails once SDL's video is up says why in the box that a fatal end
// shows. A script has nobody watching, and a box would wait for an OK that
// never comes.
static void start_box(const WindowRun& run)
{
    if (run.script || sdl_startup_lines.empty())
        return;
    std::string text(sdl_startup_lines, 0, sdl_startup_lines.size() - 1);
    window_message_box(SDL_MESSAGEBOX_ERROR, game_def.title, text.c_str(), run.window);
}

int window_start(WindowRun& run, const SdlCommandLine& line)
{
    Machine& m = *run.machine;
    sdl_settings_apply(m, run.script ? 0 : 1);
    sdl_bindings_apply();
    if (run.options->no_crt)
        sdl_setting_override(SETTING_CRT, 0);
    int scale = WINDOW_SCALE;
    if (run.options->force_scale) {
        sdl_scale_force(run.options->force_scale);
        scale = run.options->force_scale;
    }
    run.cursor = -1;
    int code = window_open(run, scale);
    if (code != WINDOW_GO) {
        start_box(run);
        return code;
    }
    run.mouse.in_window = SDL_GetMouseFocus() == run.window;
    SDL_GetMouseState(&run.mouse.x, &run.mouse.y);
    run.audio = sdl_audio_open();
    run.open = 1;
    for (int i = 0; i < line.image_count; i++)
        sdl_disks_offer(line.images[i], OFFER_GIVEN, sdl_report_window);
    sdl_disks_offer_remembered(sdl_report_window);
    code = first_boot(run);
    run.deadline = SDL_GetTicksNS();
    return code;
}

// Whoever started the game from the desktop has no terminal: before a
// fatal end closes the window, the reason waits there until it is seen.
static void fatal_box(WindowRun& run)
{
    std::string text = sdl_fatal_box_text(*run.machine, *run.options);
    if (text.empty())
        return;
    if (!sdl_fatal_shown)
        sdl_report_fatal(*run.machine);
    window_message_box(SDL_MESSAGEBOX_ERROR, game_def.title, text.c_str(), run.window);
}

int window_shutdown(WindowRun& run)
{
    int flushed = sdl_flush_disks_at_exit(*run.machine);
    if (run.audio)
        SDL_DestroyAudioStream(run.audio);
    run.audio = nullptr;
    fatal_box(run);
    sdl_settings_note(nullptr);
    sdl_menu_quit();
    sdl_video_quit();
    SDL_GL_DestroyContext(run.context);
    SDL_DestroyWindow(run.window);
    run.context = nullptr;
    run.window = nullptr;
    run.open = 0;
    SDL_Quit();
    return flushed;
}

int sdl_window_run(Machine& m, SdlCommandLine& line, Script& script, const char* pref)
{
    char path[SETTINGS_PATH];
    std::snprintf(path, sizeof path, "%ssettings.ini", pref);
    if (sdl_settings_load(path) != 0)
        return 2;
    SdlOptions& options = line.options;
    options.headless = 0;
    WindowRun run = {};
    run.machine = &m;
    run.options = &options;
    run.script = options.script_path ? &script : nullptr;
    int code = window_start(run, line);
    while (code == WINDOW_GO)
        code = window_pass(run);
    // Changes to a writable disk that never reached its file are lost, so
    // the run has not ended cleanly.
    if (run.open && window_shutdown(run) != 0 && code == 0)
        code = 2;
    return sdl_common_exit(m, options, code);
}
