// The data model "menu": the row types, then the variables.
#include "sdl/menu_model.h"

// The row types first, each before the lists and rows that use it.
static bool register_types(ui::DataModelConstructor& c)
{
    if (auto s = c.RegisterStruct<DiskRow>()) {
        s.RegisterMember("label", &DiskRow::label);
        s.RegisterMember("state", &DiskRow::state);
        s.RegisterMember("source", &DiskRow::source);
        s.RegisterMember("writable", &DiskRow::writable);
    }
    c.RegisterArray<std::vector<DiskRow>>();
    c.RegisterArray<std::vector<std::string>>();
    if (auto s = c.RegisterStruct<OptionRow>()) {
        s.RegisterMember("id", &OptionRow::id);
        s.RegisterMember("label", &OptionRow::label);
        s.RegisterMember("hint", &OptionRow::hint);
        s.RegisterMember("type", &OptionRow::type);
        s.RegisterMember("value", &OptionRow::value);
        s.RegisterMember("choices", &OptionRow::choices);
        s.RegisterMember("status", &OptionRow::status);
    }
    c.RegisterArray<std::vector<OptionRow>>();
    if (auto s = c.RegisterStruct<DriveRow>()) {
        s.RegisterMember("name", &DriveRow::name);
        s.RegisterMember("disk", &DriveRow::disk);
        s.RegisterMember("role", &DriveRow::role);
    }
    c.RegisterArray<std::vector<DriveRow>>();
    if (auto s = c.RegisterStruct<DriveChoice>()) {
        s.RegisterMember("label", &DriveChoice::label);
        s.RegisterMember("role", &DriveChoice::role);
    }
    c.RegisterArray<std::vector<DriveChoice>>();
    if (auto s = c.RegisterStruct<NoteRow>()) {
        s.RegisterMember("text", &NoteRow::text);
        s.RegisterMember("error", &NoteRow::error);
        s.RegisterMember("opacity", &NoteRow::opacity);
    }
    c.RegisterArray<std::vector<NoteRow>>();
    if (auto s = c.RegisterStruct<KeyChip>()) {
        s.RegisterMember("name", &KeyChip::name);
        s.RegisterMember("input", &KeyChip::input);
    }
    c.RegisterArray<std::vector<KeyChip>>();
    if (auto s = c.RegisterStruct<CommandRow>()) {
        s.RegisterMember("label", &CommandRow::label);
        s.RegisterMember("pad", &CommandRow::pad);
        s.RegisterMember("keys", &CommandRow::keys);
    }
    return c.RegisterArray<std::vector<CommandRow>>();
}

static bool bind_variables(ui::DataModelConstructor& c, MenuModel& s)
{
    return c.Bind("title", &s.title) && c.Bind("menu_key", &s.menu_key) && c.Bind("state_keys", &s.state_keys) &&
           c.Bind("open", &s.open) && c.Bind("booted", &s.booted) && c.Bind("page", &s.page) &&
           c.Bind("about", &s.about) && c.Bind("disks", &s.disks) && c.Bind("messages", &s.messages) &&
           c.Bind("banner", &s.banner) && c.Bind("banner_on", &s.banner_on) && c.Bind("notes", &s.notes) &&
           c.Bind("settings", &s.settings) && c.Bind("hacks", &s.hacks) && c.Bind("drives", &s.drives) &&
           c.Bind("drive_choices", &s.drive_choices) && c.Bind("desktop_offered", &s.desktop_offered) &&
           c.Bind("desktop_installed", &s.desktop_installed) && c.Bind("desktop_note", &s.desktop_note) &&
           c.Bind("controls", &s.controls) && c.Bind("joystick", &s.joystick) &&
           c.Bind("two_joysticks", &s.two_joysticks) && c.Bind("commands", &s.commands) &&
           c.Bind("binding", &s.binding) && c.Bind("disk_light", &s.disk_light) && c.Bind("welcome", &s.welcome) &&
           c.Bind("welcome_on", &s.welcome_on) && c.Bind("welcome_remember", &s.welcome_remember);
}

bool menu_model_define(ui::DataModelConstructor& c, MenuModel& s)
{
    return register_types(c) && bind_variables(c, s);
}
