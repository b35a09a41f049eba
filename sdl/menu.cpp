// The overlay menu's start, its data model "menu", opening and closing the
// panel, input and the end. Everything runs on the main thread.
#include "sdl/menu.h"

#include "sdl/bindings.h"
#include "sdl/desktop.h"
#include "sdl/menu_state.h"
#include "sdl/settings.h"
#include "sdl/startup.h"

MenuState* menu;
uint32_t sdl_menu_action_event;

bool SdlMenuLog::LogMessage(ui::LogType type, const std::string& message)
{
    if (!starting)
        return ui::SystemInterface::LogMessage(type, message);
    sdl_startup_report("ui %s: %s", ui::LogTypeName(type), message.c_str());
    return true;
}

static int init_fail(const char* what)
{
    sdl_startup_report("menu: cannot load %s", what);
    return -1;
}

int sdl_menu_init(SDL_Window* window, Machine* m)
{
    menu = new MenuState;
    MenuState& s = *menu;
    s.window = window;
    s.machine = m;
    sdl_menu_action_event = SDL_RegisterEvents(1);

    ui::SetSystemInterface(&s.log);
    s.render = new MenuRender;
    if (!s.render->IsValid())
        return init_fail("the renderer");
    ui::SetFileInterface(&s.files);
    ui::SetRenderInterface(s.render);
    if (!ui::Initialise())
        return init_fail("the document engine");
    s.initialised = true;
    if (!ui::LoadFontFace("Lato-Regular.ttf"))
        return init_fail("Lato-Regular.ttf");
    if (!ui::LoadFontFace("Lato-Bold.ttf"))
        return init_fail("Lato-Bold.ttf");

    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    s.context = ui::CreateContext("menu", {w, h}, ui::GetRenderInterface());
    if (!s.context)
        return init_fail("the context");
    ui::DataModelConstructor c = s.context->CreateDataModel("menu");
    if (!c)
        return init_fail("the data model");
    if (!menu_model_define(c, s))
        return init_fail("the data model");
    menu_actions_bind(c);
    s.model = c.GetModelHandle();

    s.title = game_def.title;
    s.menu_key = SDL_GetScancodeName(static_cast<SDL_Scancode>(sdl_menu_key()));
    s.state_keys = game_def.no_state_keys == 0;
    s.desktop_offered = sdl_desktop_offered() != 0;
    s.desktop_installed = sdl_desktop_installed() != 0;
    s.controls = sdl_commands_end() > sdl_commands_first();
    s.joystick = game_def.joysticks != 0;
    s.two_joysticks = static_cast<int32_t>(game_def.joysticks) > 1;
    if (const SdlAsset* a = menu_asset("about.rml"))
        s.about.assign(reinterpret_cast<const char*>(a->data), a->size);
    if (const SdlAsset* a = menu_asset("welcome.rml")) {
        s.welcome.assign(reinterpret_cast<const char*>(a->data), a->size);
        const char* stored = sdl_settings_get("welcome");
        s.welcome_on = !(stored && std::string(stored) == "0");
    }

    s.document = s.context->LoadDocument("menu.rml");
    if (!s.document)
        return init_fail("menu.rml");
    s.panel = s.document->GetElementById("panel");
    if (!s.panel)
        return init_fail("#panel in menu.rml");
    s.welcome_element = s.document->GetElementById("welcome");
    s.document->Show();
    menu_options_refresh();
    menu_controls_refresh();
    s.log.starting = false;
    return 0;
}

void sdl_menu_quit()
{
    if (!menu)
        return;
    if (menu->initialised)
        ui::Shutdown();
    ui::SetSystemInterface(nullptr);
    delete menu->render;
    delete menu;
    menu = nullptr;
}

int sdl_menu_is_open()
{
    return menu && menu->open ? 1 : 0;
}

void sdl_menu_show(int open)
{
    menu->open = open != 0;
    menu->model.DirtyVariable("open");
    menu->binding = -1;
    menu->model.DirtyVariable("binding");
    if (open) {
        menu_options_refresh();
        menu_disks_refresh();
        menu_controls_refresh();
    }
}

void sdl_menu_refresh(int booted)
{
    menu->booted = booted != 0;
    menu->model.DirtyVariable("booted");
    menu_options_refresh();
    menu_disks_refresh();
}

int sdl_menu_event(const SDL_Event& event)
{
    return ui::ProcessSdlEvent(*menu->context, menu->window, event) ? 0 : 1;
}
