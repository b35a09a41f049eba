// The overlay menu's data model "menu": its rows and variables, and their
// registration with the document engine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/context.h"

// The rows of the data model.
struct DiskRow {
    std::string label;  // the role's label
    std::string state;  // "writable", "verified dump", "missing, needed to start", ...
    std::string source; // where its image came from; empty for a missing disk
    bool writable;      // the save disk
};

struct OptionRow {
    std::string id;                   // settings key
    std::string label;                // shown in bold
    std::string hint;                 // shown under it
    std::string type;                 // "bool" or "choice"
    int32_t value;                    // current value; -1 shows no choice as chosen
    std::vector<std::string> choices; // "choice" rows: the choices' labels
    std::string status;               // hacks: "idle", "active" or "mismatch"; else ""
};

struct DriveRow {
    std::string name; // "DF0" ...
    std::string disk; // the label of the role in the drive, or "empty"
    int32_t role;     // the role in the drive, -1 for none
};

struct DriveChoice {
    std::string label; // the role's label, or "Empty"
    int32_t role;      // the role, -1 for "Empty"
};

struct NoteRow {
    std::string text; // as given
    bool error;       // drawn as an error
    float opacity;    // by age: fades in and out
    uint64_t created; // SDL_GetTicks when it was added
};

struct KeyChip {
    std::string name; // the input's display name
    int32_t input;    // the binding's input, passed back to unbind_key
};

struct CommandRow {
    std::string label;         // the command's label
    bool pad;                  // a controller button may be bound to it
    std::vector<KeyChip> keys; // one per binding, in the store's order
};

// The data model's variables, each bound under its own name.
struct MenuModel {
    std::string title;                   // the game's title
    std::string menu_key;                // the menu key's name
    bool state_keys = true;              // quick save and load keys exist
    bool open = false;                   // the panel is open
    bool booted = false;                 // the machine has booted
    std::string page = "about";          // the page shown
    std::string about;                   // about.rml's text
    std::vector<DiskRow> disks;          // one per disk role
    std::vector<std::string> messages;   // the Disks page's messages, at most 6
    std::string banner;                  // the banner's text
    bool banner_on = false;              // the banner shows
    std::string welcome;                 // welcome.rml's text
    bool welcome_on = false;             // the welcome box is wanted
    bool welcome_remember = false;       // its "Remember" box is ticked
    std::vector<NoteRow> notes;          // at most 4
    std::vector<OptionRow> settings;     // the host settings
    std::vector<OptionRow> hacks;        // the game's hacks
    std::vector<DriveRow> drives;        // one per drive
    std::vector<DriveChoice> drive_choices; // what a drive may take once booted
    bool desktop_offered = false;        // desktop integration is offered
    bool desktop_installed = false;      // and installed
    std::string desktop_note;            // the last desktop action's text
    bool controls = false;               // the game has bindable commands
    bool joystick = false;               // the game uses a joystick port
    bool two_joysticks = false;          // the game uses both ports
    std::vector<CommandRow> commands;    // one per bindable command
    int32_t binding = -1;                // the row waiting for a key, -1 for none
    bool disk_light = false;             // the disk light is on
};

// Registers the row types and binds every variable of s to the data model
// c; false when the engine refused one.
bool menu_model_define(ui::DataModelConstructor& c, MenuModel& s);
