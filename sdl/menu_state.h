// The overlay menu's own record and the pieces its modules share: the
// asset lookup and the file and render interfaces of the document engine,
// and the row refreshes of the data model "menu" (sdl/menu_model.h).
#pragma once
#include <SDL3/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/hooks/game.h"
#include "sdl/asset.h"
#include "sdl/menu.h"
#include "sdl/menu_model.h"
#include "ui/context.h"
#include "ui/core.h"
#include "ui/gl3.h"
#include "ui/sdl_bridge.h"

struct Machine;

// The shared menu files: documents, style sheets, the disk light picture
// and the fonts.
extern const SdlAsset sdl_menu_shared[];

// The asset of a file name given with or without directories (the game's
// own files first), or none.
const SdlAsset* menu_asset(const char* path);

// One open asset; its address is the engine's file handle.
struct MenuAssetHandle {
    const unsigned char* data; // the asset's bytes
    uint64_t size;             // bytes at data
    uint64_t position;         // the next byte to read
};

// Serves the embedded assets to the engine: the menu never reads a file.
class SdlMenuFiles : public ui::FileInterface {
public:
    ui::FileHandle Open(const std::string& path) override;
    void Close(ui::FileHandle file) override;
    size_t Read(void* buffer, size_t size, ui::FileHandle file) override;
    bool Seek(ui::FileHandle file, long offset, int origin) override;
    size_t Tell(ui::FileHandle file) override;
};

// The engine's log lines. While the menu starts they are the window
// start-up's own, which a failing start shows in its box with the line
// that names what could not be loaded; afterwards they go to standard
// error alone, as the engine writes them.
class SdlMenuLog : public ui::SystemInterface {
public:
    bool starting = true; // the menu's start-up is under way
    bool LogMessage(ui::LogType type, const std::string& message) override;
};

// Decodes a PNG asset into packed RGBA pixels premultiplied by their
// alpha; false (pixels untouched) after a "menu: ..." line on standard
// error.
bool menu_png_pixels(const char* path, std::vector<uint8_t>& pixels, ui::Vector2i& dimensions);

// The OpenGL renderer with the images taken from the assets.
class MenuRender : public ui::RenderGl3 {
public:
    ui::TextureHandle LoadTexture(ui::Vector2i& dimensions, const std::string& source) override;
};

// The one menu object, behind the module pointer menu; the data model's
// variables are its MenuModel.
struct MenuState : MenuModel {
    SdlMenuFiles files;                  // the engine's file interface
    SdlMenuLog log;                      // the engine's system interface
    MenuRender* render = nullptr;        // the engine's renderer, owned
    ui::Context* context = nullptr;      // the context "menu", the engine's
    ui::ElementDocument* document = nullptr; // the loaded menu.rml
    ui::Element* panel = nullptr;        // #panel
    ui::Element* welcome_element = nullptr; // #welcome, or none
    ui::DataModelHandle model;           // marks variables dirty
    SDL_Window* window = nullptr;        // the window the menu draws into
    uint64_t banner_time = 0;            // SDL_GetTicks when the banner was set
    uint32_t light_count = 0;            // the disk-activity count the light saw last
    uint64_t light_time = 0;             // SDL_GetTicks of its last change
    Machine* machine = nullptr;          // the machine the menu reads
    bool initialised = false;            // the engine was started
};

// The menu, or none before start-up, after shutdown and without a window.
extern MenuState* menu;

// Row refreshes; each marks what it rebuilt dirty.
void menu_disks_refresh();
OptionRow option_row(const GameSetting& setting, int value, const char* status);
void menu_options_refresh();
void menu_controls_refresh();
void menu_binding_set(int row);

// The disk-row state text of role r, by its role record and the layouts.
const char* menu_disk_state(int role);

// Pushes a menu action event carrying path (a copy that the event then
// owns, or none) and index; a refused event's copy is freed at once.
void menu_post_action(SdlMenuAction action, char* path, int index);
// The user data of one file dialog, for menu_dialog_done.
void* new_dialog_request(SdlMenuAction action, int index);
// SDL's completion of a file dialog; userdata is a MenuDialogRequest that
// it frees. Posts one action per chosen path, or the failure's reason.
void menu_dialog_done(void* userdata, const char* const* files, int filter);
// The drive choice's line sink: standard output and a note.
void menu_drive_report(const char* line);

// The event callbacks, bound by start-up.
void menu_actions_bind(ui::DataModelConstructor& constructor);

// Text from files, disks and the guest as the menu shows it: escaped as
// the log escapes it, with the bidirectional controls escaped too (they
// would reorder what follows them), and, once the menu has its fonts, the
// characters that they have no glyph for.
std::string menu_shown(const char* text);

// A note's opacity at an age in milliseconds, and whether it has gone.
float menu_note_opacity(uint64_t age);
