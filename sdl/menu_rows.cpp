// The rows of the menu's pages, rebuilt whole from the host and the
// machine at every refresh, and the Controls page's capture of a new
// binding.
#include <cstdio>

#include "core/machine/amiga.h"
#include "sdl/bindings.h"
#include "sdl/disks.h"
#include "sdl/menu.h"
#include "sdl/menu_state.h"
#include "sdl/settings.h"

static bool in_layout(const int32_t* layout, int role)
{
    for (int i = 0; i < 4; i++)
        if (layout[i] == role)
            return true;
    return false;
}

const char* menu_disk_state(int role)
{
    const GameDisk& d = game_def.disk_table[role];
    const SdlRole& s = sdl_roles[role];
    if (d.writable)
        return "writable";
    if (s.data) {
        if (s.kind == DUMP_KIND_VERIFIED)
            return "verified dump";
        if (s.kind == DUMP_KIND_KNOWN)
            return "known dump";
        return "unknown dump";
    }
    if (in_layout(game_def.drives, role))
        return "missing, needed to start";
    if (game_def.drives_optional && in_layout(game_def.drives_optional, role))
        return "missing, optional";
    return "missing, needed later";
}

static std::string role_label(int role)
{
    return role < 0 ? "empty" : game_def.disk_table[role].label;
}

void menu_disks_refresh()
{
    MenuState& s = *menu;
    s.disks.clear();
    for (uint32_t r = 0; r < game_def.disk_count; r++) {
        const GameDisk& d = game_def.disk_table[r];
        const SdlRole& role = sdl_roles[r];
        bool has_source = d.writable || role.data;
        s.disks.push_back({d.label, menu_disk_state(static_cast<int>(r)), has_source ? menu_shown(role.path) : "",
                           d.writable != 0});
    }
    s.drives.clear();
    const int32_t* layout = sdl_disks_boot_drives();
    for (int i = 0; i < static_cast<int>(game_def.drive_count) && i < 4; i++) {
        int role = s.booted ? s.machine->drive_role[i] : layout[i];
        s.drives.push_back({"DF" + std::to_string(i), role_label(role), role});
    }
    s.drive_choices.clear();
    for (uint32_t r = 0; r < game_def.disk_count; r++)
        if (s.machine->images[r].data)
            s.drive_choices.push_back({game_def.disk_table[r].label, static_cast<int32_t>(r)});
    s.drive_choices.push_back({"Empty", -1});
    s.model.DirtyVariable("disks");
    s.model.DirtyVariable("drives");
    s.model.DirtyVariable("drive_choices");
}

OptionRow option_row(const GameSetting& setting, int value, const char* status)
{
    OptionRow row{setting.id, setting.label, setting.hint, setting.has_choices ? "choice" : "bool", value, {}, status};
    if (setting.has_choices == 1 && setting.choices)
        for (const char* const* c = setting.choices; *c; c++)
            row.choices.push_back(*c);
    return row;
}

static const char* const hack_status_text[] = {"idle", "active", "mismatch"};

void menu_options_refresh()
{
    MenuState& s = *menu;
    s.settings.clear();
    s.hacks.clear();
    for (int i = 0; i < SETTING_COUNT; i++) {
        int value = i == SETTING_SCALE && sdl_scale_forced() ? -1 : sdl_setting(i);
        s.settings.push_back(option_row(sdl_settings[i], value, ""));
    }
    for (uint32_t k = 0; k < game_def.hack_count; k++) {
        uint8_t status = s.machine->hack_status[k];
        s.hacks.push_back(option_row(game_def.hacks[k]->setting,
                                     static_cast<int>(sdl_hack_value(*s.machine, static_cast<int>(k))),
                                     status < 3 ? hack_status_text[status] : ""));
    }
    s.model.DirtyVariable("settings");
    s.model.DirtyVariable("hacks");
}

void menu_controls_refresh()
{
    MenuState& s = *menu;
    int first = sdl_commands_first(), end = sdl_commands_end();
    int n = end > first ? end - first : 0;
    s.commands.assign(static_cast<size_t>(n), CommandRow{});
    for (int c = first; c < end; c++) {
        CommandRow& row = s.commands[static_cast<size_t>(c - first)];
        row.label = sdl_command_label(c);
        row.pad = sdl_command_pad(c) != 0;
    }
    for (int b = 0; b < sdl_bindings_count(); b++) {
        const Binding* binding = sdl_bindings_get(b);
        if (!binding || binding->command < first || binding->command >= end)
            continue;
        char name[64];
        sdl_bindings_name(binding->input, name, sizeof name);
        s.commands[static_cast<size_t>(binding->command - first)].keys.push_back({name, binding->input});
    }
    s.model.DirtyVariable("commands");
}

void menu_binding_set(int row)
{
    menu->binding = row;
    menu->model.DirtyVariable("binding");
}

int sdl_menu_binding()
{
    return menu && menu->open && menu->binding >= 0 ? 1 : 0;
}

void sdl_menu_bind(int input)
{
    if (input >= 0 && menu->binding >= 0)
        sdl_bindings_add(input, sdl_commands_first() + menu->binding);
    menu->binding = -1;
    menu->model.DirtyVariable("binding");
    menu_controls_refresh();
}
