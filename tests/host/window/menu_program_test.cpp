// oskavelle-testgame's menu as the user sees it, in a window on the test's
// X server: the welcome box and the banner over the game, the menu key,
// clicks through the server on the pages' buttons, quick save and load and
// a drive choice from the Disks page, a setting that is stored, and Escape.
// Where to click is read from a menu of the test's own, laid out with the
// same documents at the same window size; the pictures of the pages are
// kept beside the test as PNG files.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "asm/headless_idle.h"
#include "core/machine/amiga.h"
#include "sdl/disks.h"
#include "gl/gl.h"
#include "sdl/menu.h"
#include "sdl/menu_state.h"
#include "sdl/settings.h"
#include "tests/host/window/x_tools.h"
#include "tests/support/disk_files.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/x_close.h"
#include "tests/support/xvfb.h"

namespace {

Machine layout_machine;

std::string text_of(const ui::Element& e)
{
    if (e.is_text)
        return e.text;
    std::string out;
    for (const auto& c : e.children)
        if (!c->hidden)
            out += text_of(*c);
    return out;
}

// The first shown element with the tag whose text is text, below root.
const ui::Element* find(const ui::Element& root, const std::string& tag, const std::string& text)
{
    if (root.hidden)
        return nullptr;
    if (root.tag == tag && root.laid_out && text_of(root) == text)
        return &root;
    for (const auto& c : root.children)
        if (const ui::Element* found = find(*c, tag, text))
            return found;
    return nullptr;
}

struct Point {
    int x, y;
};

// The layout's own menu: the test game's documents in a hidden window of
// the program's size, in the program's state.
class Layout {
public:
    std::string error;

    // pref: the program's preference folder; disk1: its Disk 1.
    Layout(const std::string& settings_path, const std::string& pref, const std::string& disk1)
    {
        if (!SDL_Init(SDL_INIT_VIDEO)) {
            error = SDL_GetError();
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        window = SDL_CreateWindow("layout", 960, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!context || gl_load([](const char* name) { return (void*)SDL_GL_GetProcAddress(name); }) == 0) {
            error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
            return;
        }
        sdl_settings_load(settings_path.c_str());
        amiga_init(layout_machine);
        static uint8_t image[1];
        layout_machine.images[0].data = image; // Disk 1 and the save disk, as in the program
        layout_machine.images[2].data = image;
        layout_machine.drive_role[0] = 0;
        layout_machine.drive_role[1] = 2;
        sdl_roles[0].data = image; // the Disks page's texts as the program shows them
        std::snprintf(sdl_roles[0].path, sizeof sdl_roles[0].path, "%s", disk1.c_str());
        sdl_roles[0].kind = DUMP_KIND_IDENTIFIED;
        std::snprintf(sdl_roles[2].path, sizeof sdl_roles[2].path, "%s/save.adf", pref.c_str());
        if (sdl_menu_init(window, &layout_machine) != 0)
            error = "the menu did not start";
    }
    ~Layout()
    {
        sdl_menu_quit();
        if (context)
            SDL_GL_DestroyContext(context);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
    // The centre of the button with the text on the page, booted and open.
    Point button(const std::string& page, const std::string& text, const std::string& row = "")
    {
        sdl_menu_show(1);
        sdl_menu_refresh(1);
        menu->page = page;
        menu->model.DirtyVariable("page");
        menu->context->Update();
        const ui::Element* root = menu->document;
        if (!row.empty()) {
            root = nullptr;
            for (const ui::Element* e = find(*menu->document, "span", row); e; e = e->parent)
                if (e->IsClassSet("option") || e->IsClassSet("drive")) {
                    root = e;
                    break;
                }
        }
        const ui::Element* b = root ? find(*root, "button", text) : nullptr;
        EXPECT_NE(b, nullptr) << page << ": " << row << " " << text;
        if (!b)
            return {0, 0};
        return {(int)(b->box.x + b->box.width / 2), (int)(b->box.y + b->box.height / 2)};
    }

private:
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

void keep_picture(const XPicture& picture, const std::string& name)
{
    std::filesystem::create_directories(OSK_MENU_PICTURES);
    std::string path = std::string(OSK_MENU_PICTURES) + "/" + name + ".png";
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)picture.width;
    image.height = (png_uint_32)picture.height;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> opaque(picture.pixels);
    for (uint32_t& p : opaque)
        p |= 0xFF000000u;
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr)) << path;
}

// The panel's background #202020f0 over the black picture, or this game's
// colour where a game sheet changes it: dark grey, not black.
bool panel_colour(uint32_t pixel)
{
    int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
    return r >= 0x1C && r <= 0x22 && g == r && b == r;
}

// Takes pictures of the window until one passes the check, for up to ten
// seconds: a busy machine may take many frames to show what a key or a
// click changed. The last picture taken is given back in last.
bool shows(uint32_t window, const std::function<bool(const XPicture&)>& check, XPicture* last = nullptr)
{
    XPicture picture;
    for (int i = 0; i < 100; i++) {
        picture = x_picture(window);
        if (picture.error.empty() && check(picture))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    bool passed = picture.error.empty() && check(picture);
    if (last)
        *last = picture;
    return passed;
}

bool panel_open(const XPicture& p)
{
    return panel_colour(p.at(200, 740));
}

bool panel_closed(const XPicture& p)
{
    return p.at(200, 740) == 0u;
}

} // namespace

TEST(MenuProgram, WelcomeMenuKeyPagesClicksStatesSettingAndEscape)
{
    XVFB_REQUIRE();
    X_TOOLS_REQUIRE();
    TempDir dir;
    std::string disk1 = dir.at("disk1.adf");
    write_file(disk1, boot_disk(asm_headless_idle, asm_headless_idle_size));
    std::string pref = dir.at("pref");
    RunningProcess program = process_start(
        OSK_TESTGAME_PROGRAM, {"--pref", pref, disk1}, dir.path,
        {{"SDL_AUDIO_DRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    uint32_t window = x_wait_window("Test Game");
    ASSERT_NE(window, 0u) << process_finish(program, 5).err;
    ASSERT_TRUE(process_printed(program, "Unknown dump of Disk 1: running anyway"));

    // The banner across the top and the welcome box below it at the left,
    // over the black picture; the panel is closed.
    XPicture picture;
    shows(window, [](const XPicture& p) { return panel_colour(p.at(950, 10)) && panel_colour(p.at(322, 100)); },
          &picture);
    ASSERT_EQ(picture.error, "");
    keep_picture(picture, "welcome");
    EXPECT_TRUE(panel_colour(picture.at(950, 10))) << std::hex << picture.at(950, 10); // the banner
    EXPECT_TRUE(panel_colour(picture.at(322, 100))) << std::hex << picture.at(322, 100); // the welcome box
    EXPECT_EQ(picture.at(480, 500), 0u);                                                 // the game

    Layout layout(dir.at("layout.ini"), pref, disk1);
    ASSERT_EQ(layout.error, "");

    ASSERT_EQ(x_key(window, "F1"), "");
    EXPECT_TRUE(shows(window, panel_open, &picture)) << std::hex << picture.at(200, 740); // the panel
    keep_picture(picture, "about");
    EXPECT_EQ(picture.at(100, 500), 0u); // the game beside it
    EXPECT_EQ(picture.at(860, 500), 0u);

    // The Disks page: quick save, quick load (which closes the menu).
    Point disks = layout.button("about", "Disks");
    ASSERT_EQ(x_click(window, disks.x, disks.y), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    keep_picture(x_picture(window), "disks");
    Point save = layout.button("disks", "Quick save");
    ASSERT_EQ(x_click(window, save.x, save.y), "");
    EXPECT_TRUE(process_printed(program, "state saved to " + pref + "/state.sav (frame "));
    Point load = layout.button("disks", "Quick load");
    ASSERT_EQ(x_click(window, load.x, load.y), "");
    EXPECT_TRUE(process_printed(program, "state loaded from " + pref + "/state.sav (frame "));
    EXPECT_TRUE(shows(window, panel_closed)) << "the load closes the menu";

    // Open again: the menu keeps its page. DF0's "Empty" and then Disk 1.
    ASSERT_EQ(x_key(window, "F1"), "");
    EXPECT_TRUE(shows(window, panel_open));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Point empty = layout.button("disks", "Empty", "DF0");
    ASSERT_EQ(x_click(window, empty.x, empty.y), "");
    EXPECT_TRUE(process_printed(program, "DF0: empty"));
    Point back = layout.button("disks", "Disk 1", "DF0");
    ASSERT_EQ(x_click(window, back.x, back.y), "");
    EXPECT_TRUE(process_printed(program, "DF0: Disk 1"));

    // The Settings page: the CRT shader switched.
    Point settings = layout.button("disks", "Settings");
    ASSERT_EQ(x_click(window, settings.x, settings.y), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    keep_picture(x_picture(window), "settings");
    int crt = sdl_setting(SETTING_CRT);
    Point flip = layout.button("settings", crt ? "off" : "on", sdl_settings[SETTING_CRT].label);
    ASSERT_EQ(x_click(window, flip.x, flip.y), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));

    // Back to About, then Resume closes the panel.
    Point about = layout.button("settings", "About");
    ASSERT_EQ(x_click(window, about.x, about.y), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Point resume = layout.button("about", "F1Resume");
    ASSERT_EQ(x_click(window, resume.x, resume.y), "");
    EXPECT_TRUE(shows(window, panel_closed)) << "Resume closes the menu";

    // Escape closes it once the game runs.
    ASSERT_EQ(x_key(window, "F1"), "");
    EXPECT_TRUE(shows(window, panel_open));
    ASSERT_EQ(x_key(window, "Escape"), "");
    EXPECT_TRUE(shows(window, panel_closed)) << "Escape closes the menu";

    ASSERT_EQ(x_close_window(window), "");
    ProcessRun run = process_finish(program, 60);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<uint8_t> ini = read_file(pref + "/settings.ini");
    std::string text(ini.begin(), ini.end());
    EXPECT_NE(text.find("crt=" + std::to_string(1 - crt) + "\n"), std::string::npos) << text;
}
