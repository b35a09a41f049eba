// One pass of the window loop: the events, the disks that arrived, the
// host cursor, full screen, mouse capture and keyboard grab, one emulated
// frame while the game runs, the picture, and the pacing.
#include <SDL3/SDL_events.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_video.h>

#include <cstdio>

#include "core/hooks/game.h"
#include "core/machine/amiga.h"
#include "sdl/audio.h"
#include "sdl/bindings.h"
#include "sdl/boot_roles.h"
#include "sdl/disks.h"
#include "sdl/keys.h"
#include "sdl/menu.h"
#include "sdl/pacing.h"
#include "sdl/pad.h"
#include "sdl/report.h"
#include "sdl/script_step.h"
#include "sdl/settings.h"
#include "sdl/signals.h"
#include "sdl/video.h"
#include "sdl/window.h"

// Boots with the disks the roles hold, or waits for the missing ones.
// WINDOW_GO, or 1 after a failed boot.
static int boot_from_loop(WindowRun& run)
{
    if (!sdl_disks_ready()) {
        if (run.disks_replaced)
            sdl_menu_show(1);
        sdl_menu_refresh(sdl_booted);
        return WINDOW_GO;
    }
    if (sdl_boot(*run.machine, sdl_banner_window) != 0)
        return 1;
    window_booted();
    if (run.disks_replaced)
        sdl_menu_notify("Machine reset with the new disks", 0);
    sdl_menu_show(0);
    sdl_menu_refresh(sdl_booted);
    return WINDOW_GO;
}

static int disk_changes(WindowRun& run)
{
    if (run.disks_replaced) {
        std::printf("disks replaced at frame %u\n", (unsigned)run.machine->frame_count);
        std::fflush(stdout);
        sdl_booted = 0;
        return boot_from_loop(run);
    }
    if (run.new_roles > 0) {
        if (!sdl_booted)
            return boot_from_loop(run);
        sdl_disks_attach(*run.machine, sdl_banner_window);
        sdl_disks_remember();
        sdl_menu_refresh(sdl_booted);
    }
    return WINDOW_GO;
}

// The host cursor, full screen, mouse capture and keyboard grab, each told
// to SDL only when it changes.
static void window_modes(WindowRun& run, int menu_open)
{
    int shown = 1;
    if (!menu_open && (run.relative || (game_def.system_cursor_hack &&
                                        !game_system_cursor(*run.machine) &&
                                        !sdl_menu_welcome_hover())))
        shown = 0;
    if (shown != run.cursor) {
        run.cursor = shown;
        if (shown)
            SDL_ShowCursor();
        else
            SDL_HideCursor();
    }
    int fullscreen = sdl_setting(SETTING_FULLSCREEN) == 1;
    if (fullscreen != run.fullscreen) {
        run.fullscreen = fullscreen;
        SDL_SetWindowFullscreen(run.window, fullscreen);
    }
    int captured = sdl_booted && !menu_open && !run.script;
    int relative = captured && sdl_setting(SETTING_MOUSE_CAPTURE) == 1;
    if (relative != run.relative) {
        run.relative = relative;
        SDL_SetWindowRelativeMouseMode(run.window, relative);
        run.mouse.ax = run.mouse.ay = 0;
    }
    int grab = captured && game_def.grab_keyboard;
    if (grab != run.keyboard_grab) {
        run.keyboard_grab = grab;
        SDL_SetWindowKeyboardGrab(run.window, grab);
    }
}

// The game's frame, with its input before and its sound after.
// WINDOW_GO, or the code that ends the run.
static int game_frame(WindowRun& run)
{
    Machine& m = *run.machine;
    window_mouse_handover(run);
    amiga_joystick(m, 1, sdl_bindings_joystick() | sdl_pad_joystick(1));
    if (game_def.joysticks > 1)
        amiga_joystick(m, 0, sdl_pad_joystick(0));
    sdl_settings_push(m, run.relative);
    if (run.script) {
        run.script_result = sdl_script_step(m, *run.script, *run.options);
        if (run.script_result != -1)
            return run.script_result;
    }
    if (amiga_run_frame(m) != 0)
        return 1;
    sdl_flush_disks(m, sdl_note_window);
    sdl_audio_push(m, run.audio, run.taken);
    return WINDOW_GO;
}

int window_pass(WindowRun& run)
{
    run.running = 1;
    run.new_roles = 0;
    run.disks_replaced = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        window_event(run, event);
    // The run took SIGINT, SIGTERM and SIGHUP before SDL started, which
    // then leaves them alone: each ends the run as a quit event does.
    if (sdl_signals_stop())
        run.running = 0;
    int code = disk_changes(run);
    if (code != WINDOW_GO)
        return code;
    int menu_open = sdl_menu_is_open();
    if (menu_open) {
        sdl_bindings_release();
        sdl_keys_release(*run.machine);
        run.mouse.left = run.mouse.right = 0;
    }
    window_modes(run, menu_open);
    if (sdl_booted && !menu_open) {
        code = game_frame(run);
        if (code != WINDOW_GO)
            return code;
    } else {
        run.mouse.ax = run.mouse.ay = 0;
    }
    run.deadline += PACE_FRAME_NS;
    sdl_video_draw(*run.machine, run.window);
    sdl_menu_render(run.window);
    SDL_GL_SwapWindow(run.window);
    uint64_t sleep = sdl_pace(SDL_GetTicksNS(), run.deadline);
    if (sleep)
        SDL_DelayNS(sleep);
    return run.running ? WINDOW_GO : 0;
}
