// The menu's buttons: callbacks that change the menu, the settings, the
// drives and the bindings at once, and the actions that need the running
// machine or a file, posted as events for the main loop. File names come
// from SDL's file dialogs, whose results may arrive on another thread.
#include <cstdio>

#include "core/machine/amiga.h"
#include "sdl/bindings.h"
#include "sdl/desktop.h"
#include "sdl/disks.h"
#include "sdl/menu.h"
#include "sdl/menu_state.h"
#include "sdl/settings.h"

// The user data of one open file dialog.
struct MenuDialogRequest {
    int32_t action; // SdlMenuAction
    int32_t index;  // the role for an import, else -1
};

static const SDL_DialogFileFilter disks_filter = {"Amiga disk images", "adf;adz;gz;zip"};
static const SDL_DialogFileFilter adf_filter = {"Amiga disk images", "adf"};
static const SDL_DialogFileFilter state_filter = {"Oskavelle states", "sav"};

void* new_dialog_request(SdlMenuAction action, int index)
{
    return new MenuDialogRequest{action, index};
}

void menu_post_action(SdlMenuAction action, char* path, int index)
{
    SDL_Event event;
    SDL_zero(event);
    event.user.type = sdl_menu_action_event;
    event.user.code = action;
    event.user.data1 = path;
    event.user.data2 = reinterpret_cast<void*>(static_cast<intptr_t>(index));
    if (!SDL_PushEvent(&event))
        SDL_free(path);
}

// May run on SDL's dialog thread: it touches nothing but its request and
// SDL's event queue. A desktop dialog's cancel arrives as one empty path,
// which names no file: empty paths are skipped. A failure (a desktop with
// neither a portal nor a dialog program) goes to the main loop as well,
// which shows it in the window: on standard error alone a click on Open
// Disk... would seem to do nothing. SDL's error text is this thread's own,
// so it is copied here; SDL does not always set one for a failed dialog,
// and an empty note would say nothing.
void menu_dialog_done(void* userdata, const char* const* files, int)
{
    auto* request = static_cast<MenuDialogRequest*>(userdata);
    if (!files) {
        const char* reason = SDL_GetError();
        if (!reason[0])
            reason = "no reason given";
        std::fprintf(stderr, "file dialog: %s\n", reason);
        if (char* copy = SDL_strdup(reason))
            menu_post_action(MENU_ACTION_DIALOG_FAILED, copy, -1);
    } else {
        for (const char* const* f = files; *f; f++) {
            if (!**f)
                continue;
            char* copy = SDL_strdup(*f);
            if (copy)
                menu_post_action(static_cast<SdlMenuAction>(request->action), copy, request->index);
        }
    }
    delete request;
}

static void menu_dialog(SdlMenuAction action, int index)
{
    void* request = new_dialog_request(action, index);
    SDL_Window* window = menu->window;
    switch (action) {
    case MENU_ACTION_OPEN_DISKS:
        SDL_ShowOpenFileDialog(menu_dialog_done, request, window, &disks_filter, 1, nullptr, true);
        break;
    case MENU_ACTION_IMPORT_DISK:
        SDL_ShowOpenFileDialog(menu_dialog_done, request, window, &adf_filter, 1, nullptr, false);
        break;
    case MENU_ACTION_SAVE_STATE:
        SDL_ShowSaveFileDialog(menu_dialog_done, request, window, &state_filter, 1, nullptr);
        break;
    default:
        SDL_ShowOpenFileDialog(menu_dialog_done, request, window, &state_filter, 1, nullptr, false);
        break;
    }
}

void menu_drive_report(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
    sdl_menu_notify(line, 0);
}

using Args = const ui::VariantList&;

static void on_desktop(ui::DataModelHandle, ui::Event&, Args args)
{
    if (args.size() != 1)
        return;
    char note[1200] = "";
    if (args[0].Get<std::string>() == "add")
        sdl_desktop_install(note, sizeof note);
    else
        sdl_desktop_remove(note, sizeof note);
    menu->desktop_installed = sdl_desktop_installed() != 0;
    menu->desktop_note = menu_shown(note);
    menu->model.DirtyVariable("desktop_installed");
    menu->model.DirtyVariable("desktop_note");
}

static void on_import_disk(ui::DataModelHandle, ui::Event&, Args args)
{
    if (args.size() == 1)
        menu_dialog(MENU_ACTION_IMPORT_DISK, args[0].Get<int>());
}

static void on_show_page(ui::DataModelHandle, ui::Event&, Args args)
{
    if (args.size() != 1)
        return;
    menu->page = args[0].Get<std::string>();
    menu->model.DirtyVariable("page");
    menu_binding_set(-1);
    if (ui::Element* page = menu->document->GetElementById("page"))
        page->SetScrollTop(0);
}

static void on_close(ui::DataModelHandle, ui::Event&, Args)
{
    menu->open = false;
    menu->model.DirtyVariable("open");
    menu->binding = -1;
    menu->model.DirtyVariable("binding");
}

static void on_welcome_close(ui::DataModelHandle, ui::Event&, Args)
{
    menu->welcome_on = false;
    menu->model.DirtyVariable("welcome_on");
    if (menu->welcome_remember && sdl_settings_set("welcome", "0"))
        sdl_settings_save();
}

static void on_choose(ui::DataModelHandle, ui::Event&, Args args)
{
    if (args.size() != 3)
        return;
    int is_hack = args[0].Get<std::string>() == "hack" ? 1 : 0;
    sdl_settings_choose(*menu->machine, is_hack, args[1].Get<int>(), args[2].Get<int>());
    menu_options_refresh();
}

static void on_insert(ui::DataModelHandle, ui::Event&, Args args)
{
    if (args.size() != 2)
        return;
    sdl_disks_insert(*menu->machine, args[0].Get<int>(), args[1].Get<int>(), menu_drive_report);
    menu_disks_refresh();
}

static void on_bind_key(ui::DataModelHandle, ui::Event&, Args args)
{
    if (args.size() == 1)
        menu_binding_set(args[0].Get<int>());
}

static void on_unbind_key(ui::DataModelHandle, ui::Event&, Args args)
{
    if (args.size() != 1)
        return;
    sdl_bindings_remove(args[0].Get<int>());
    menu_controls_refresh();
}

static void on_bind_defaults(ui::DataModelHandle, ui::Event&, Args)
{
    sdl_bindings_reset();
    menu->binding = -1;
    menu->model.DirtyVariable("binding");
    menu_controls_refresh();
}

static ui::DataEventFunc dialog(SdlMenuAction action)
{
    return [action](ui::DataModelHandle, ui::Event&, Args) { menu_dialog(action, -1); };
}

static ui::DataEventFunc post(SdlMenuAction action)
{
    return [action](ui::DataModelHandle, ui::Event&, Args) { menu_post_action(action, nullptr, -1); };
}

static void on_quit(ui::DataModelHandle, ui::Event&, Args)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&event);
}

void menu_actions_bind(ui::DataModelConstructor& c)
{
    c.BindEventCallback("desktop", on_desktop);
    c.BindEventCallback("open_disk", dialog(MENU_ACTION_OPEN_DISKS));
    c.BindEventCallback("import_disk", on_import_disk);
    c.BindEventCallback("state_save", post(MENU_ACTION_SAVE_STATE));
    c.BindEventCallback("state_load", post(MENU_ACTION_LOAD_STATE));
    c.BindEventCallback("state_save_as", dialog(MENU_ACTION_SAVE_STATE));
    c.BindEventCallback("state_load_from", dialog(MENU_ACTION_LOAD_STATE));
    c.BindEventCallback("reset", post(MENU_ACTION_RESET));
    c.BindEventCallback("quit", on_quit);
    c.BindEventCallback("show_page", on_show_page);
    c.BindEventCallback("close", on_close);
    c.BindEventCallback("welcome_close", on_welcome_close);
    c.BindEventCallback("choose", on_choose);
    c.BindEventCallback("insert", on_insert);
    c.BindEventCallback("bind_key", on_bind_key);
    c.BindEventCallback("unbind_key", on_unbind_key);
    c.BindEventCallback("bind_defaults", on_bind_defaults);
}
