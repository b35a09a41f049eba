// The events of a window loop pass: quitting, dropped files, controllers,
// the menu's actions, the mouse and the keyboard; and the mouse hand-over
// to the machine.
#include <SDL3/SDL_events.h>
#include <SDL3/SDL_scancode.h>
#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_video.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/hooks/game.h"
#include "core/machine/amiga.h"
#include "core/machine/boot.h"
#include "sdl/bindings.h"
#include "sdl/disks.h"
#include "sdl/keys.h"
#include "sdl/menu.h"
#include "sdl/options.h"
#include "sdl/pad.h"
#include "sdl/report.h"
#include "sdl/settings.h"
#include "sdl/shot.h"
#include "sdl/state_file.h"
#include "sdl/window.h"

constexpr int NOTE_TEXT = 200;  // bytes of a state note, with its NUL
constexpr int RESET_TEXT = 160; // bytes of a reset text, with its NUL
constexpr int SHOT_NAME = 32;   // bytes of a screenshot's name, with its NUL

// The placement and the window's size in window coordinates, when both
// can be had.
static bool window_geometry(const WindowRun& run, VideoPlacement& place, int& w, int& h)
{
    return SDL_GetWindowSize(run.window, &w, &h) && w > 0 && h > 0 &&
           sdl_video_rect(run.window, place) == 0;
}

static void state_save_note(WindowRun& run, ReportFn report)
{
    if (sdl_state_save(*run.machine, run.options->state_path, report) == 0)
        sdl_menu_notify("State saved", 0);
    else
        sdl_menu_notify("State not saved", 1);
}

// The note of a state load; 1 when the state was loaded.
static int state_load_note(WindowRun& run, const char* path, ReportFn report)
{
    const char* error = sdl_state_load(*run.machine, path, report);
    if (!error) {
        sdl_menu_notify("State loaded", 0);
        return 1;
    }
    char note[NOTE_TEXT];
    std::snprintf(note, sizeof note, "State not loaded: %.150s", error);
    sdl_menu_notify(note, 1);
    return 0;
}

static void menu_reset(WindowRun& run)
{
    Machine& m = *run.machine;
    int role = m.drive_role[0];
    char text[RESET_TEXT];
    if (role < 0 || (uint32_t)role >= game_def.disk_count) {
        sdl_menu_notify("Not reset: DF0 is empty", 1);
        return;
    }
    if (role != game_def.drives[0] && !(game_def.drives_optional && role == game_def.drives_optional[0])) {
        std::snprintf(text, sizeof text, "Not reset: the game does not boot from %.60s in DF0",
                      game_def.disk_table[role].label);
        sdl_menu_notify(text, 1);
        return;
    }
    std::snprintf(text, sizeof text, "reset at frame %u", (unsigned)m.frame_count);
    if (amiga_reset(m) == 0) {
        std::printf("%s\n", text);
        std::fflush(stdout);
        sdl_menu_notify("Machine reset", 0);
    }
    sdl_menu_show(0);
}

static void menu_action(WindowRun& run, const SDL_UserEvent& action)
{
    Machine& m = *run.machine;
    const char* given = static_cast<const char*>(action.data1);
    const char* path = given ? given : run.options->state_path;
    switch (action.code) {
    case MENU_ACTION_OPEN_DISKS:
        if (given)
            run.new_roles += sdl_disks_open(m, given, &run.disks_replaced, sdl_report_given);
        break;
    case MENU_ACTION_IMPORT_DISK: {
        int role = (int)(intptr_t)action.data2;
        if (given && sdl_disks_import(role, given, sdl_report_given) == 0 && sdl_roles[role].attached)
            for (int drive = 0; drive < 4; drive++)
                if (m.drive_role[drive] == role)
                    amiga_insert(m, drive, role);
        break;
    }
    case MENU_ACTION_SAVE_STATE:
        if (sdl_state_save(m, path, sdl_report_window) == 0)
            sdl_menu_notify("State saved", 0);
        else
            sdl_menu_notify("State not saved", 1);
        break;
    case MENU_ACTION_LOAD_STATE:
        if (state_load_note(run, path, sdl_report_window))
            sdl_menu_show(0);
        break;
    case MENU_ACTION_RESET:
        menu_reset(run);
        break;
    case MENU_ACTION_DIALOG_FAILED:
        if (given) {
            std::string note = std::string("File dialog failed: ") + given;
            sdl_menu_notify(note.c_str(), 1);
        }
        break;
    default:
        break;
    }
    SDL_free(action.data1);
}

static bool state_keys()
{
    return game_def.no_state_keys == 0;
}

static void key_with_menu(const SDL_Event& event)
{
    const SDL_KeyboardEvent& key = event.key;
    int scancode = key.scancode;
    if (!key.down) {
        sdl_menu_event(event);
        return;
    }
    if (sdl_menu_binding()) {
        if (key.repeat)
            return;
        bool cancels = scancode == sdl_menu_key() || scancode == SDL_SCANCODE_F12 ||
                       scancode == SDL_SCANCODE_ESCAPE ||
                       (state_keys() && (scancode == SDL_SCANCODE_F5 || scancode == SDL_SCANCODE_F9));
        sdl_menu_bind(cancels ? -1 : scancode);
        return;
    }
    if (!key.repeat && sdl_booted && (scancode == sdl_menu_key() || scancode == SDL_SCANCODE_ESCAPE)) {
        sdl_menu_show(0);
        return;
    }
    sdl_menu_event(event);
}

static void key_to_game(WindowRun& run, const SDL_KeyboardEvent& key)
{
    Machine& m = *run.machine;
    int scancode = key.scancode;
    if (key.repeat)
        return;
    if (scancode == sdl_menu_key()) {
        if (key.down)
            sdl_menu_show(1);
        return;
    }
    if (scancode == SDL_SCANCODE_F12) {
        if (key.down) {
            char name[SHOT_NAME];
            std::snprintf(name, sizeof name, "frame-%06u", (unsigned)m.frame_count);
            if (sdl_shot(m, *run.options, name, run.view) != 0)
                sdl_menu_notify("Screenshot not saved", 1);
        }
        return;
    }
    if (state_keys() && (scancode == SDL_SCANCODE_F5 || scancode == SDL_SCANCODE_F9)) {
        if (key.down && scancode == SDL_SCANCODE_F5)
            state_save_note(run, sdl_report_headless);
        else if (key.down)
            state_load_note(run, run.options->state_path, sdl_report_headless);
        return;
    }
    if (sdl_bindings_key(scancode, key.down))
        return;
    int code = sdl_key_amiga(scancode);
    if (code >= 0)
        sdl_key_send(m, code, key.down ? 0 : 1);
}

static void key_event(WindowRun& run, const SDL_Event& event, int menu_open)
{
    const SDL_KeyboardEvent& key = event.key;
    if ((key.mod & SDL_KMOD_ALT) &&
        (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER)) {
        if (key.down && !key.repeat) {
            sdl_settings_choose(*run.machine, 0, SETTING_FULLSCREEN,
                                sdl_setting(SETTING_FULLSCREEN) == 0 ? 1 : 0);
            sdl_menu_refresh(sdl_booted);
        }
        return;
    }
    if (menu_open)
        key_with_menu(event);
    else
        key_to_game(run, key);
}

static void button_set(WindowRun& run, const SDL_MouseButtonEvent& button)
{
    if (button.button == SDL_BUTTON_LEFT)
        run.mouse.left = button.down ? 1 : 0;
    else if (button.button == SDL_BUTTON_RIGHT)
        run.mouse.right = button.down ? 1 : 0;
}

// A mouse button with the menu closed: the game's, except a press on the
// welcome box, which only the menu sees.
static void button_event(WindowRun& run, const SDL_Event& event)
{
    const SDL_MouseButtonEvent& button = event.button;
    if (!run.relative) {
        if (sdl_menu_welcome_hover()) {
            sdl_menu_event(event);
            if (button.down)
                return;
        } else if (!button.down) {
            sdl_menu_event(event);
        }
    }
    button_set(run, button);
}

static void motion_event(WindowRun& run, const SDL_Event& event, int menu_open)
{
    if (event.type == SDL_EVENT_MOUSE_MOTION) {
        run.mouse.x = event.motion.x;
        run.mouse.y = event.motion.y;
        run.mouse.in_window = 1;
        VideoPlacement place;
        int w, h;
        if (window_geometry(run, place, w, h))
            mouse_motion_add(run.mouse, event.motion.xrel, event.motion.yrel, place, w, h);
    } else {
        run.mouse.in_window = 0;
    }
    if (menu_open || !run.relative)
        sdl_menu_event(event);
}

void window_event(WindowRun& run, const SDL_Event& event)
{
    int menu_open = sdl_menu_is_open();
    // The menu may have opened earlier in this pass, and this event may be
    // a held key's release, which the menu takes: the Amiga's keys go up
    // first.
    if (menu_open)
        sdl_keys_release(*run.machine);
    switch (event.type) {
    case SDL_EVENT_QUIT:
        run.running = 0;
        return;
    case SDL_EVENT_DROP_FILE:
        if (event.drop.data)
            run.new_roles += sdl_disks_open(*run.machine, event.drop.data, &run.disks_replaced,
                                            sdl_report_given);
        return;
    default:
        break;
    }
    if (sdl_pad_event(event))
        return;
    if (sdl_menu_action_event && event.type == sdl_menu_action_event) {
        menu_action(run, event.user);
        return;
    }
    switch (event.type) {
    case SDL_EVENT_WINDOW_MOUSE_LEAVE:
    case SDL_EVENT_MOUSE_MOTION:
        motion_event(run, event, menu_open);
        return;
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
        key_event(run, event, menu_open);
        return;
    default:
        break;
    }
    if (menu_open) {
        if (event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN && sdl_menu_binding()) {
            if (sdl_bindings_pad_button(event.gbutton.button))
                sdl_menu_bind(BIND_PAD + event.gbutton.button);
            return;
        }
        sdl_menu_event(event);
        return;
    }
    if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN || event.type == SDL_EVENT_MOUSE_BUTTON_UP)
        button_event(run, event);
}

void window_mouse_handover(WindowRun& run)
{
    Machine& m = *run.machine;
    MouseMove move = {0, 0};
    if (!run.script) {
        VideoPlacement place;
        int w, h, px, py;
        if (!run.relative && run.mouse.in_window && denise_pointer(m, px, py) &&
            window_geometry(run, place, w, h))
            move = mouse_absolute(run.mouse, place, w, h, px, py);
        else
            move = mouse_relative(run.mouse);
    }
    amiga_mouse(m, move.dx, move.dy, run.mouse.left, run.mouse.right);
}
