// The overlay menu: its asset lookup and files, and a real menu in the
// window run of the test game (shared documents only), driven through its
// data model's callbacks and the loop's passes.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/machine/amiga.h"
#include "sdl/disks.h"
#include "sdl/menu.h"
#include "sdl/menu_state.h"
#include "sdl/options.h"
#include "sdl/report.h"
#include "sdl/settings.h"
#include "sdl/window.h"
#include "tests/host/host_support.h"
#include "tests/host/window/window_fixture.h"
#include "tests/support/disk_files.h"
#include "tests/support/files.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// The one machine of this test program. start() hands its address to the window run, the welcome
// test passes it to sdl_menu_init(), and tests read drive_role or bump disk_activity here to see
// the menu follow it.
Machine machine;

namespace {

// One lookup and its outcome. A null expected name means that menu_asset() must return null.
struct LookupCase {
    const char* path;     // as the engine asks
    const char* expected; // the asset's name, or none
};

TEST(MenuAsset, FindsByBaseNameGameFirst)
{
    // Everything up to the last slash or backslash is dropped and the rest must match exactly: the
    // case counts ("Menu.rml" fails), and "menu.rml/" fails because nothing is left after its
    // slash.
    const LookupCase cases[] = {
        {"menu.rml", "menu.rml"},
        {"some/dir/menu.rml", "menu.rml"},
        {"C:\\dir\\menu.rml", "menu.rml"},
        {"Menu.rml", nullptr},
        {"menu.rml/", nullptr},
        {"", nullptr},
        {"floppy.png", "floppy.png"},
        {"Lato-Regular.ttf", "Lato-Regular.ttf"},
        {"Lato-Bold.ttf", "Lato-Bold.ttf"},
    };
    for (const LookupCase& c : cases) {
        const SdlAsset* a = menu_asset(c.path);
        // The null cases are split off because strcmp() must not be given a null asset's name.
        if (!c.expected)
            EXPECT_EQ(a, nullptr) << c.path;
        else
            ASSERT_TRUE(a && std::strcmp(a->name, c.expected) == 0) << c.path;
    }
    // The test game has no menu files: row 4 of the shared table.
    EXPECT_EQ(menu_asset("x/menu.rml"), &sdl_menu_shared[4]);
    // The table's order matters to the pointer check above: menu.rml is at index 4 here, so a file
    // added before it moves both.
    const char* const order[] = {"about.rml", "floppy.png", "game.rcss", "menu.rcss",
                                 "menu.rml", "welcome.rml", "Lato-Regular.ttf", "Lato-Bold.ttf"};
    for (int i = 0; i < 8; i++)
        EXPECT_STREQ(sdl_menu_shared[i].name, order[i]);
    // The row after the eight assets ends the table, with a null name and size 0.
    EXPECT_EQ(sdl_menu_shared[8].name, nullptr);
    EXPECT_EQ(sdl_menu_shared[8].size, 0u);
}

// Opens an asset as the engine would and walks its read position through reads and seeks. The
// position must stay between 0 and the size, both included.
TEST(MenuFiles, ReadAndSeekStayInsideTheAsset)
{
    SdlMenuFiles files;
    // An unknown name gives handle 0, and Close() has to accept that 0.
    EXPECT_EQ(files.Open("nothing.rml"), 0u);
    files.Close(0);
    ui::FileHandle f = files.Open("about.rml");
    ASSERT_NE(f, 0u);
    size_t size = menu_asset("about.rml")->size;
    // The buffer is 100 bytes longer than the asset, so the oversized read below has room even if
    // it returned more than it should. Read() must report the bytes it had, not the bytes asked
    // for.
    std::vector<char> buffer(size + 100);
    EXPECT_EQ(files.Read(buffer.data(), size + 100, f), size);
    // The first read left the position at the end, so this one gives 0. The comparison after it
    // also shows that the buffer's start was not touched.
    EXPECT_EQ(files.Read(buffer.data(), 10, f), 0u);
    EXPECT_EQ(std::string(buffer.data(), size), std::string((const char*)menu_asset("about.rml")->data, size));

    // A row's position is also the next row's start, so the rows depend on their order. A refused
    // seek must leave the position where it was.
    struct SeekCase {
        long offset;
        int origin;
        bool ok;
        size_t position; // after the seek
    };
    // The end itself is a valid position, one byte past it is not. From size - 2, one step forward
    // gives size - 1, and two more would give size + 1 and are refused. Origin 3 is none of the
    // three SEEK values, and the last row would land on -1.
    const SeekCase seeks[] = {
        {0, SEEK_SET, true, 0},
        {(long)size, SEEK_SET, true, size},
        {(long)size + 1, SEEK_SET, false, size},
        {-1, SEEK_SET, false, size},
        {-2, SEEK_END, true, size - 2},
        {1, SEEK_CUR, true, size - 1},
        {2, SEEK_CUR, false, size - 1},
        {0, 3, false, size - 1},
        {-(long)size - 1, SEEK_END, false, size - 1},
    };
    for (const SeekCase& c : seeks) {
        EXPECT_EQ(files.Seek(f, c.offset, c.origin), c.ok) << c.offset << " from " << c.origin;
        EXPECT_EQ(files.Tell(f), c.position) << c.offset << " from " << c.origin;
    }
    // The position is size - 1 at this point, so a Length() that moved or depended on it would
    // show here.
    EXPECT_EQ(files.Length(f), size);
    files.Close(f);
}

TEST(MenuPng, FloppyIsPremultipliedAndMissingImagesSaySo)
{
    std::vector<uint8_t> pixels;
    ui::Vector2i size = {};
    ASSERT_TRUE(menu_png_pixels("floppy.png", pixels, size));
    EXPECT_EQ(size.x, 128);
    EXPECT_EQ(size.y, 128);
    // Four bytes for a pixel: 128 * 128 * 4 = 65536. The loop below reads up to i + 3 and relies
    // on this.
    ASSERT_EQ(pixels.size(), 128u * 128 * 4);
    int clear = 0, blue = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i + 3] == 0) {
            clear++;
            // Premultiplied colour is scaled by alpha, so a pixel with alpha 0 must have no colour
            // left. The OR is 0 only when all three channels are.
            EXPECT_EQ(pixels[i] | pixels[i + 1] | pixels[i + 2], 0) << "pixel " << i / 4;
        } else if (pixels[i] == 0x25 && pixels[i + 1] == 0x5a && pixels[i + 2] == 0xdc) {
            blue++;
        }
    }
    EXPECT_GT(clear, 0);
    // More than a quarter of the 16384 pixels, that is over 4096, must be exactly this blue. Red
    // (0x25) and blue (0xdc) differ, so swapped channels would fail here too.
    EXPECT_GT(blue, 128 * 128 / 4);
    EXPECT_EQ(pixels[0 + 3], 0); // the corner lies outside the disk

    // Two failures with separate messages: a name that is no asset, and an asset that is found but
    // does not decode as an image.
    CaptureStderr();
    std::vector<uint8_t> none;
    EXPECT_FALSE(menu_png_pixels("none.png", none, size));
    EXPECT_FALSE(menu_png_pixels("menu.rml", none, size));
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("menu: no image none.png\n"), std::string::npos) << err;
    EXPECT_NE(err.find("menu: cannot load menu.rml: "), std::string::npos) << err;
}

// A note fades in over 150 ms (75 / 150 = 0.5), stays full up to 3000 ms, then fades out over 500
// ms: at 3250 half is left, at 3499 it is 1 / 500 = 0.002.
TEST(MenuNotes, OpacityByAge)
{
    const struct {
        uint64_t age;
        float opacity;
    } cases[] = {{0, 0}, {75, 0.5f}, {149, 149 / 150.0f}, {150, 1}, {3000, 1}, {3001, 0.998f}, {3250, 0.5f},
                 {3499, 0.002f}};
    for (const auto& c : cases)
        EXPECT_NEAR(menu_note_opacity(c.age), c.opacity, 1e-6) << c.age;
}

// Control bytes, the characters that change text direction, and bytes that are not valid UTF-8
// come out as \xNN, one escape for each byte. Other UTF-8, such as the ellipsis and the
// multiplication sign, passes unchanged.
TEST(MenuText, ControlsAndBidiOverridesShowEscaped)
{
    // One literal below is split before "fda.zip" because a hex escape takes every hex digit that
    // follows it, and f, d and a are such digits.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"/home/user/disk 1.adf", "/home/user/disk 1.adf"},
        {"/tmp/a\x1b[31mb.adf", "/tmp/a\\x1b[31mb.adf"},
        {"tab\there\n", "tab\\x09here\\x0a"},
        {"evil\xe2\x80\xae" "fda.zip", "evil\\xe2\\x80\\xaefda.zip"},
        {"\xe2\x81\xa6x\xe2\x81\xa9 \xe2\x80\x8f", "\\xe2\\x81\\xa6x\\xe2\\x81\\xa9 \\xe2\\x80\\x8f"},
        {"Open Disk\xe2\x80\xa6 \xc3\x97", "Open Disk\xe2\x80\xa6 \xc3\x97"},
        {"latin-1 \xe9", "latin-1 \\xe9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(menu_shown(c.text), c.shown) << c.text;
}

// Runs the real window loop with the menu in it. A test calls start() first, then acts through
// call() or the sdl_menu functions, and uses passes() where layout, queued events or the clock
// must take effect.
class MenuRun : public WindowFixture {
protected:
    // Loads the settings, fills in the run and starts the window, in that order, since the menu
    // takes its first values from the loaded settings. An ASSERT that fails in here ends only
    // start(): the calling test still goes on.
    void start(std::vector<std::string> images, const std::string& settings = "")
    {
        // An empty text writes no file, and the load below must succeed in that case as well.
        if (!settings.empty())
            write_file(pref + "settings.ini", std::span((const uint8_t*)settings.data(), settings.size()));
        ASSERT_EQ(sdl_settings_load((pref + "settings.ini").c_str()), 0);
        line.options.state_path = state.c_str();
        run.machine = &machine;
        run.options = &line.options;
        // The copies are needed because line keeps plain pointers, while images is destroyed when
        // start() returns.
        for (const std::string& image : images)
            line.images[line.image_count++] = strdup(image.c_str());
        // Startup output is captured and dropped so that it stays out of the test log.
        CaptureStdout();
        ASSERT_EQ(window_start(run, line), WINDOW_GO);
        GetCapturedStdout();
        ASSERT_TRUE(run.open);
        ASSERT_NE(menu, nullptr);
    }
    // Calls the document's callback as a click would.
    void call(const std::string& name, ui::VariantList args = {})
    {
        // The callback is looked up by name in the data model and called directly, with no layout
        // or hit test involved. An unknown name fails the test instead of passing silently.
        ui::DataModel* model = menu->context->find_model("menu");
        ASSERT_NE(model, nullptr);
        auto it = model->events.find(name);
        ASSERT_NE(it, model->events.end()) << name;
        // The event has no target element; what a callback needs comes in args.
        ui::Event event("click", nullptr, 0, 0);
        it->second(menu->model, event, args);
    }
    // The menu action events waiting in SDL's queue, taken out of it.
    std::vector<SDL_UserEvent> actions()
    {
        // Pumping first brings in what is still waiting outside the queue, so that the loop below
        // sees it.
        SDL_PumpEvents();
        std::vector<SDL_UserEvent> out;
        SDL_Event e;
        // The lowest and highest type are the same, so only menu actions are taken and other
        // events stay for the window loop. A data1 that is not null then belongs to the caller,
        // who releases it with SDL_free().
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, sdl_menu_action_event, sdl_menu_action_event) == 1)
            out.push_back(e.user);
        return out;
    }
    std::string settings_file()
    {
        // A missing file reads as empty text, so a search for a key simply finds nothing.
        if (!file_exists(pref + "settings.ini"))
            return "";
        std::vector<uint8_t> bytes = read_file(pref + "settings.ini");
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(MenuRun, WithoutDisksTheMenuOpensOnTheAboutPageWithItsRows)
{
    // With no image there is nothing to boot from, and the menu opens by itself.
    start({});
    EXPECT_EQ(sdl_menu_is_open(), 1);
    EXPECT_FALSE(menu->booted);
    EXPECT_EQ(menu->page, "about");
    EXPECT_EQ(menu->title, "Test Game");
    EXPECT_EQ(menu->menu_key, "F1");
    EXPECT_TRUE(menu->state_keys);
    EXPECT_FALSE(menu->joystick);
    EXPECT_FALSE(menu->two_joysticks);
    EXPECT_FALSE(menu->controls);
    EXPECT_FALSE(menu->desktop_offered);
    EXPECT_TRUE(menu->welcome_on);
    EXPECT_NE(menu->about.find("run by Oskavelle"), std::string::npos);
    ASSERT_EQ(menu->settings.size(), 5u);
    const char* const ids[] = {"mouse_capture", "scale", "fullscreen", "crt", "stereo"};
    // The rows stand in the order of the setting numbers. Other tests rely on this when they index
    // menu->settings with SETTING_CRT or SETTING_SCALE.
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(menu->settings[i].id, ids[i]);
        EXPECT_EQ(menu->settings[i].status, "");
        EXPECT_EQ(menu->settings[i].value, sdl_setting(i));
    }
    EXPECT_EQ(menu->settings[1].type, "choice");
    EXPECT_EQ(menu->settings[0].type, "bool");
    EXPECT_EQ(menu->hacks.size(), game_def.hack_count);
    ASSERT_EQ(menu->disks.size(), game_def.disk_count);
    for (uint32_t r = 0; r < game_def.disk_count; r++)
        EXPECT_EQ(menu->disks[r].state, menu_disk_state((int)r));
    EXPECT_EQ(menu->disks[0].state, "missing, needed to start");
    EXPECT_EQ(menu->disks[0].source, "");
    ASSERT_EQ(menu->drives.size(), game_def.drive_count);
    EXPECT_EQ(menu->drives[0].name, "DF0");
    EXPECT_EQ(menu->drives[0].role, game_def.drives[0]);
    // A role is an index into game_def.disk_table, and the drive row shows that entry's label.
    EXPECT_EQ(menu->drives[0].disk, game_def.disk_table[game_def.drives[0]].label);
    ASSERT_FALSE(menu->drive_choices.empty());
    // "Empty" comes last among the choices. Its role -1 is the same value that machine.drive_role
    // has for an empty drive.
    EXPECT_EQ(menu->drive_choices.back().label, "Empty");
    EXPECT_EQ(menu->drive_choices.back().role, -1);
    passes(2);
    EXPECT_EQ(sdl_menu_welcome_hover(), 0); // the panel hides the welcome box
}

// Only the value "0" turns the box off. A missing key, an empty value, "1" and even "00" leave it
// on.
TEST_F(MenuRun, WelcomeKeyDecidesTheBox)
{
    start({});
    const struct {
        const char* settings;
        bool on;
    } cases[] = {{"", true}, {"welcome=\n", true}, {"welcome=1\n", true}, {"welcome=00\n", true},
                 {"welcome=0\n", false}};
    for (const auto& c : cases) {
        write_file(pref + "settings.ini", std::span((const uint8_t*)c.settings, std::strlen(c.settings)));
        ASSERT_EQ(sdl_settings_load((pref + "settings.ini").c_str()), 0);
        // The menu is rebuilt for each case because sdl_menu_init() reads the key. The second quit
        // below finds no menu and must do nothing, and the queries must answer 0 without one.
        sdl_menu_quit();
        EXPECT_EQ(menu, nullptr);
        sdl_menu_quit();
        EXPECT_EQ(sdl_menu_is_open(), 0);
        EXPECT_EQ(sdl_menu_welcome_hover(), 0);
        ASSERT_EQ(sdl_menu_init(run.window, &machine), 0);
        EXPECT_EQ(menu->welcome_on, c.on) << c.settings;
        EXPECT_FALSE(menu->open);
        EXPECT_TRUE(menu->drives.empty()); // filled at the first show or refresh
    }
}

// With a disk given the game boots, so the menu starts closed, with the banner, the welcome box
// and a hint that names the menu key.
TEST_F(MenuRun, BootedGameShowsWelcomeAndNoteAndTheMenuKeyOpensIt)
{
    start({disk1});
    EXPECT_EQ(sdl_booted, 1);
    EXPECT_EQ(sdl_menu_is_open(), 0);
    EXPECT_TRUE(menu->booted);
    ASSERT_FALSE(menu->notes.empty());
    EXPECT_EQ(menu->notes.back().text, "Press F1 for the menu");
    EXPECT_FALSE(menu->notes.back().error);
    EXPECT_TRUE(menu->banner_on);
    // The hover check needs a laid out document, which the passes produce.
    passes(3);
    // The pointer over the welcome box, below the banner.
    menu->context->ProcessMouseMove(60, 110, 0);
    EXPECT_EQ(sdl_menu_welcome_hover(), 1);
    menu->context->ProcessMouseMove(900, 700, 0);
    EXPECT_EQ(sdl_menu_welcome_hover(), 0);

    // Opening the menu fills its rows from the machine as it is now. It also hides the welcome
    // box, so the same point (60, 110) that hovered above no longer does.
    sdl_menu_show(1);
    EXPECT_EQ(menu->drives[0].role, machine.drive_role[0]);
    EXPECT_EQ(menu->disks[0].state, "unknown dump");
    EXPECT_EQ(menu->disks[0].source, disk1);
    // A loaded image is offered for its role even though its dump is unknown.
    bool offers_disk1 = false;
    for (const DriveChoice& c : menu->drive_choices)
        offers_disk1 |= c.role == 0 && c.label == game_def.disk_table[0].label;
    EXPECT_TRUE(offers_disk1);
    menu->context->ProcessMouseMove(60, 110, 0);
    EXPECT_EQ(sdl_menu_welcome_hover(), 0);
}

TEST_F(MenuRun, PageCloseAndBindingCallbacks)
{
    start({disk1});
    sdl_menu_show(1);
    // menu->binding is the row that waits for a key, or -1 for none; sdl_menu_binding() answers 1
    // as long as some row waits.
    menu_binding_set(2);
    EXPECT_EQ(sdl_menu_binding(), 1);
    call("show_page", {ui::Variant("settings")});
    EXPECT_EQ(menu->page, "settings");
    EXPECT_EQ(menu->binding, -1);
    // Both calls have the wrong number of arguments. The page must stay at "settings" and not turn
    // to "disks".
    call("show_page", {}); // the wrong count does nothing
    call("show_page", {ui::Variant("disks"), ui::Variant(1)});
    EXPECT_EQ(menu->page, "settings");
    // Showing the page that is already shown still ends the wait for a key.
    menu_binding_set(0);
    call("show_page", {ui::Variant("settings")});
    EXPECT_EQ(menu->binding, -1);
    passes(1);
    ui::Element* page = menu->document->GetElementById("page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetScrollTop(), 0);

    // Opening the menu while it is open ends the wait too, and so does closing it below.
    menu_binding_set(1);
    sdl_menu_show(1);
    EXPECT_EQ(menu->binding, -1);
    menu_binding_set(1);
    call("close");
    EXPECT_EQ(sdl_menu_is_open(), 0);
    EXPECT_EQ(menu->binding, -1);
    EXPECT_EQ(sdl_menu_binding(), 0);

    // No commands in the test game: a bind only ends the wait.
    sdl_menu_show(1);
    menu_binding_set(0);
    sdl_menu_bind(44);
    EXPECT_EQ(menu->binding, -1);
    EXPECT_TRUE(menu->commands.empty());
    // The row number is taken as given: 3 is stored although the command list is empty.
    call("bind_key", {ui::Variant(3)});
    EXPECT_EQ(menu->binding, 3);
    call("bind_defaults");
    EXPECT_EQ(menu->binding, -1);
}

// Unlike the tests that use call(), this one goes through the pointer, so the button's place in
// the layout and its link to the callback are covered as well.
TEST_F(MenuRun, ResumeLeadsThePanelAndTakesItsClick)
{
    start({disk1});
    sdl_menu_show(1);
    passes(1);
    ui::Element* first = nullptr;
    // Text nodes are skipped, as the whitespace between tags may be a child too.
    for (auto& c : menu->panel->children)
        if (!c->is_text) {
            first = c.get();
            break;
        }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetId(), "resume");
    ui::Element* resume = menu->document->GetElementById("resume");
    ASSERT_NE(resume, nullptr);
    // The middle of the button is worked out from its box after layout, so the pass above has to
    // come first. The button calls carry no position and act where the last mouse move left the
    // pointer.
    int x = (int)(resume->box.x + resume->box.width / 2), y = (int)(resume->box.y + resume->box.height / 2);
    menu->context->ProcessMouseMove(x, y, 0);
    menu->context->ProcessMouseButtonDown(0, 0);
    menu->context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(sdl_menu_is_open(), 0);
}

TEST_F(MenuRun, ChooseStoresTheSettingAndRebuildsTheRows)
{
    start({disk1});
    sdl_menu_show(1);
    // The setting is 0 or 1, so 1 - crt is the other value whatever the start was. The value in
    // force, the row and the file must all follow.
    int crt = sdl_setting(SETTING_CRT);
    call("choose", {ui::Variant("setting"), ui::Variant(SETTING_CRT), ui::Variant(1 - crt)});
    EXPECT_EQ(sdl_setting(SETTING_CRT), 1 - crt);
    EXPECT_EQ(menu->settings[SETTING_CRT].value, 1 - crt);
    EXPECT_NE(settings_file().find("crt=" + std::to_string(1 - crt)), std::string::npos) << settings_file();
    call("choose", {ui::Variant("setting"), ui::Variant(SETTING_CRT)}); // two arguments: nothing
    EXPECT_EQ(sdl_setting(SETTING_CRT), 1 - crt);

    // A forced scale shows as -1 in the row, which is none of the choices. Choosing a scale ends
    // the forcing, and sdl_scale_forced() returns to 0.
    sdl_scale_force(2);
    sdl_menu_refresh(1);
    EXPECT_EQ(menu->settings[SETTING_SCALE].value, -1);
    call("choose", {ui::Variant("setting"), ui::Variant(SETTING_SCALE), ui::Variant(1)});
    EXPECT_EQ(sdl_scale_forced(), 0);
    EXPECT_EQ(menu->settings[SETTING_SCALE].value, 1);
}

// A choice that cannot be stored (here settings.ini is a folder, which
// stops root as well) still takes effect, and the window says that it was
// not kept, beside the line on standard error.
TEST_F(MenuRun, SettingThatCannotBeStoredShowsANote)
{
    start({disk1});
    sdl_menu_show(1);
    // The file has to go first, because a folder cannot be created over it. Writing to the folder
    // then fails with EISDIR, and the note ends in that error's text.
    std::filesystem::remove(pref + "settings.ini");
    std::filesystem::create_directory(pref + "settings.ini");
    const std::string note = std::string("Settings not saved: ") + std::strerror(EISDIR);
    // Counts only notes with this exact text that are marked as errors, so the boot hint does not
    // disturb the count.
    auto error_notes = [&] {
        return std::count_if(menu->notes.begin(), menu->notes.end(),
                             [&](const NoteRow& n) { return n.text == note && n.error; });
    };
    int crt = sdl_setting(SETTING_CRT);
    CaptureStderr();
    call("choose", {ui::Variant("setting"), ui::Variant(SETTING_CRT), ui::Variant(1 - crt)});
    std::string err = GetCapturedStderr();
    // rfind() with position 0 looks only at the start, so this means that the output begins with
    // the message.
    EXPECT_EQ(err.rfind("cannot write " + pref + "settings.ini", 0), 0u) << err;
    EXPECT_EQ(error_notes(), 1);
    EXPECT_EQ(sdl_setting(SETTING_CRT), 1 - crt);
    EXPECT_EQ(menu->settings[SETTING_CRT].value, 1 - crt);
    // Every later save that fails says so again: each was a change of the
    // user's that is lost at the next start.
    menu->welcome_remember = true;
    // This save fails as well; its output is dropped, and only the second note matters.
    CaptureStderr();
    call("welcome_close");
    GetCapturedStderr();
    EXPECT_EQ(error_notes(), 2);
}

TEST_F(MenuRun, InsertEmptiesADriveOnceBootedAndReportsIt)
{
    start({disk1});
    sdl_menu_show(1);
    CaptureStdout();
    // The arguments are the drive and the role to put in, with -1 to empty it. The change has to
    // show in the machine, on standard output, as a note and in the drive's row.
    call("insert", {ui::Variant(0), ui::Variant(-1)});
    std::string out = GetCapturedStdout();
    EXPECT_EQ(machine.drive_role[0], -1);
    EXPECT_NE(out.find("DF0: empty\n"), std::string::npos) << out;
    EXPECT_EQ(menu->notes.back().text, "DF0: empty");
    EXPECT_EQ(menu->drives[0].role, -1);
    EXPECT_EQ(menu->drives[0].disk, "empty");
    // Role 0 can go back in because start() loaded its image.
    call("insert", {ui::Variant(0), ui::Variant(0)});
    EXPECT_EQ(machine.drive_role[0], 0);
    EXPECT_EQ(menu->drives[0].role, 0);
}

TEST_F(MenuRun, WelcomeCloseStoresOnlyWhenRemembered)
{
    start({disk1});
    // welcome_remember is not set yet, so the box closes for this run only and the key is not
    // written.
    call("welcome_close");
    EXPECT_FALSE(menu->welcome_on);
    EXPECT_EQ(settings_file().find("welcome="), std::string::npos);
    menu->welcome_on = true;
    menu->welcome_remember = true;
    call("welcome_close");
    EXPECT_NE(settings_file().find("welcome=0"), std::string::npos) << settings_file();
    // Already stored: the file is not written again.
    std::filesystem::remove(pref + "settings.ini");
    // welcome_remember is still set, so only the value already stored holds back the write. With
    // the file removed, any write would show by bringing it back.
    call("welcome_close");
    EXPECT_FALSE(file_exists(pref + "settings.ini"));
}

TEST_F(MenuRun, ActionsArePostedWithTheirCodesAndPaths)
{
    start({disk1});
    // Empties the queue of what startup posted, so that the counts below hold only this test's
    // events.
    actions();
    call("state_save");
    call("state_load");
    call("reset");
    std::vector<SDL_UserEvent> posted = actions();
    ASSERT_EQ(posted.size(), 3u);
    const int codes[] = {MENU_ACTION_SAVE_STATE, MENU_ACTION_LOAD_STATE, MENU_ACTION_RESET};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(posted[i].code, codes[i]);
        EXPECT_EQ(posted[i].data1, nullptr);
        // data2 is a number stored in the pointer, not an address: the disk's role, or -1 where
        // the action has none.
        EXPECT_EQ((intptr_t)posted[i].data2, -1);
        EXPECT_EQ(posted[i].windowID, 0u);
    }

    // Three chosen files: three events in the dialog's order, each with its
    // own copy, which the receiver frees.
    const char* const chosen[] = {"/a/one.adf", "/b/two.zip", "/c/three.adz", nullptr};
    // This stands in for SDL's call at the end of a file dialog: a list of paths ended by null. A
    // list whose first entry is null is a cancel, and a null list is an error.
    menu_dialog_done(new_dialog_request(MENU_ACTION_OPEN_DISKS, -1), chosen, 0);
    posted = actions();
    ASSERT_EQ(posted.size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(posted[i].code, MENU_ACTION_OPEN_DISKS);
        ASSERT_NE(posted[i].data1, nullptr);
        // The pointers must differ because SDL's list is valid only during the callback, while the
        // event is read later.
        EXPECT_NE(posted[i].data1, (const void*)chosen[i]);
        EXPECT_STREQ((const char*)posted[i].data1, chosen[i]);
        EXPECT_EQ((intptr_t)posted[i].data2, -1);
        SDL_free(posted[i].data1);
    }
    // Here the request carries role 2, which must arrive in data2 unchanged beside the path.
    const char* const one[] = {"/save.adf", nullptr};
    menu_dialog_done(new_dialog_request(MENU_ACTION_IMPORT_DISK, 2), one, 0);
    posted = actions();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].code, MENU_ACTION_IMPORT_DISK);
    EXPECT_EQ((intptr_t)posted[0].data2, 2);
    SDL_free(posted[0].data1);

    // Cancelled dialogs post nothing: a desktop dialog's cancel comes as
    // one empty path. A failed one posts its reason.
    const char* const none[] = {nullptr};
    menu_dialog_done(new_dialog_request(MENU_ACTION_SAVE_STATE, -1), none, 0);
    const char* const cancelled[] = {"", nullptr};
    for (SdlMenuAction action : {MENU_ACTION_OPEN_DISKS, MENU_ACTION_IMPORT_DISK, MENU_ACTION_SAVE_STATE,
                                 MENU_ACTION_LOAD_STATE})
        menu_dialog_done(new_dialog_request(action, action == MENU_ACTION_IMPORT_DISK ? 2 : -1), cancelled, 0);
    EXPECT_TRUE(actions().empty());
    CaptureStderr();
    // The reason is taken from SDL's error text, so it has to be set before the call with the null
    // list.
    SDL_SetError("no portal");
    menu_dialog_done(new_dialog_request(MENU_ACTION_LOAD_STATE, -1), nullptr, 0);
    EXPECT_EQ(GetCapturedStderr(), "file dialog: no portal\n");
    posted = actions();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].code, MENU_ACTION_DIALOG_FAILED);
    EXPECT_STREQ((const char*)posted[0].data1, "no portal");
    EXPECT_EQ((intptr_t)posted[0].data2, -1);
    SDL_free(posted[0].data1);
    // A failure without SDL's reason still names itself one.
    CaptureStderr();
    // With the error cleared SDL's text is empty, and the fixed wording takes its place.
    SDL_ClearError();
    menu_dialog_done(new_dialog_request(MENU_ACTION_OPEN_DISKS, -1), nullptr, 0);
    EXPECT_EQ(GetCapturedStderr(), "file dialog: no reason given\n");
    posted = actions();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_STREQ((const char*)posted[0].data1, "no reason given");
    SDL_free(posted[0].data1);
}

// On a desktop without a file dialog (no portal, no dialog program), Open
// Disk... says so in the window with SDL's reason, as standard error has it,
// which is all that a player who started the game from the desktop sees.
TEST_F(MenuRun, OpenDiskWithoutAFileDialogSaysWhyInANote)
{
    // Started without disks, so no boot hint is among the notes. The loop below stops at the first
    // note and needs the list to be empty before it.
    start({});
    // No driver has this name, so opening the dialog fails on any desktop.
    ASSERT_TRUE(SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "no-such-dialog"));
    CaptureStderr();
    call("open_disk");
    // The failure can reach the menu some passes later, so up to 100 are run, ending at the first
    // note.
    for (int i = 0; i < 100 && menu->notes.empty(); i++)
        ASSERT_EQ(window_pass(run), WINDOW_GO);
    std::string err = GetCapturedStderr();
    SDL_ResetHint(SDL_HINT_FILE_DIALOG_DRIVER);
    const std::string head = "file dialog: ";
    ASSERT_EQ(err.rfind(head, 0), 0u) << err;
    ASSERT_GT(err.size(), head.size() + 1) << "SDL gives a reason";
    // The reason is what lies between the prefix and the newline. With "file dialog: no portal\n"
    // the prefix has 13 characters and the newline is at 22, which leaves the 9 of "no portal".
    std::string reason = err.substr(head.size(), err.find('\n') - head.size());
    ASSERT_EQ(menu->notes.size(), 1u);
    EXPECT_EQ(menu->notes[0].text, "File dialog failed: " + reason);
    EXPECT_TRUE(menu->notes[0].error);
}

TEST_F(MenuRun, QuickSaveAndLoadFromTheMenuGoThroughTheLoop)
{
    start({disk1});
    passes(5);
    sdl_menu_show(1);
    CaptureStdout();
    // The callback only posts an event. The pass after it does the saving, so both belong inside
    // the capture.
    call("state_save");
    passes(1);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("state saved to " + state), std::string::npos) << out;
    EXPECT_TRUE(file_exists(state));
    EXPECT_EQ(menu->notes.back().text, "State saved");
    // Saving leaves the menu open; loading, below, closes it so that play goes on from the loaded
    // state.
    EXPECT_EQ(sdl_menu_is_open(), 1);
    CaptureStdout();
    call("state_load");
    passes(1);
    out = GetCapturedStdout();
    EXPECT_NE(out.find("state loaded from " + state), std::string::npos) << out;
    EXPECT_EQ(menu->notes.back().text, "State loaded");
    EXPECT_EQ(sdl_menu_is_open(), 0);
}

TEST_F(MenuRun, QuitEndsTheRunWithCodeZero)
{
    start({disk1});
    call("quit");
    // The pass returns the exit code 0 in place of WINDOW_GO, which would mean to go on.
    EXPECT_EQ(window_pass(run), 0);
}

// Times are set back instead of waited for: each stored time is moved into the past, and the next
// pass sees it as that old.
TEST_F(MenuRun, BannerNotesMessagesAndDiskLightFollowTheClock)
{
    start({});
    sdl_menu_banner("booting");
    EXPECT_TRUE(menu->banner_on);
    // The banner is still there after 9000 ms and is gone at 10000.
    menu->banner_time = SDL_GetTicks() - 9000;
    passes(1);
    EXPECT_TRUE(menu->banner_on);
    menu->banner_time = SDL_GetTicks() - 10000;
    passes(1);
    EXPECT_FALSE(menu->banner_on);

    // Five notes are sent but four are kept, so "note 0", the oldest, drops out and "note 1" comes
    // first. Only the last one is an error.
    for (int i = 0; i < 5; i++)
        sdl_menu_notify(("note " + std::to_string(i)).c_str(), i == 4);
    ASSERT_EQ(menu->notes.size(), 4u);
    EXPECT_EQ(menu->notes[0].text, "note 1");
    EXPECT_TRUE(menu->notes[3].error);
    // A new note starts invisible; a pass sets its opacity from its age.
    EXPECT_EQ(menu->notes[3].opacity, 0);
    // At 3500 ms "note 1" has faded out and is removed. "note 2", at 1000 ms, moves to the front
    // at full opacity.
    menu->notes[0].created = SDL_GetTicks() - 3500;
    menu->notes[1].created = SDL_GetTicks() - 1000;
    passes(1);
    ASSERT_EQ(menu->notes.size(), 3u);
    EXPECT_EQ(menu->notes[0].text, "note 2");
    EXPECT_EQ(menu->notes[0].opacity, 1);

    for (int i = 0; i < 7; i++)
        sdl_menu_message(("line " + std::to_string(i)).c_str());
    ASSERT_EQ(menu->messages.size(), 6u);
    EXPECT_EQ(menu->messages[0], "line 1");
    // A file name's controls show as the log shows them.
    sdl_menu_message("cannot read /tmp/\x1b]0;x\xe2\x80\xae.adf");
    EXPECT_EQ(menu->messages.back(), "cannot read /tmp/\\x1b]0;x\\xe2\\x80\\xae.adf");
    sdl_menu_notify("\x07", 1);
    EXPECT_EQ(menu->notes.back().text, "\\x07");

    // A pass without disk activity leaves the light off. Any change of the counter then switches
    // it on, and it goes off once 500 ms have passed without another change.
    passes(1);
    EXPECT_FALSE(menu->disk_light);
    machine.disk_activity++;
    passes(1);
    EXPECT_TRUE(menu->disk_light);
    menu->light_time = SDL_GetTicks() - 400;
    machine.disk_activity++;
    passes(1);
    EXPECT_TRUE(menu->disk_light); // a change restarts the time
    menu->light_time = SDL_GetTicks() - 500;
    passes(1);
    EXPECT_FALSE(menu->disk_light);
}

// The shown elements below e with the class, in document order.
void with_class(ui::Element& e, const std::string& name, std::vector<ui::Element*>& out)
{
    // A hidden element hides everything below it as well. An element that was not laid out is
    // skipped too, except for the root, which has no parent, and for text nodes.
    if (e.hidden || (!e.is_text && !e.laid_out && e.parent))
        return;
    if (e.IsClassSet(name))
        out.push_back(&e);
    // The element itself is added before its children are visited, which gives the document order.
    for (auto& c : e.children)
        with_class(*c, name, out);
}

// The text that layout put in the runs below e, in document order.
std::string laid_out_text(const ui::Element& e)
{
    std::string out;
    // An element's own runs come before those of its children.
    for (const ui::TextRun& r : e.runs)
        out += r.text;
    for (const auto& c : e.children)
        if (!c->hidden)
            out += laid_out_text(*c);
    return out;
}

TEST_F(MenuRun, CharactersTheFontsLackShowEscapedAndTheRestStay)
{
    // A disk's file name from another script: Lato has the umlauts but not
    // the Japanese characters, which would draw as empty boxes.
    std::string japanese = dir.at("Spiel_\xc3\xa4\xc3\xb6\xc3\xbc_\xe6\x97\xa5\xe6\x9c\xac.adf");
    std::filesystem::copy_file(disk1, japanese);
    start({japanese});
    sdl_menu_show(1);
    call("show_page", {ui::Variant("disks")});
    passes(1);
    const std::string shown = "Spiel_\xc3\xa4\xc3\xb6\xc3\xbc_\\xe6\\x97\\xa5\\xe6\\x9c\\xac.adf";
    // dir.at() is used here only to put the folder before the escaped name; no file of that name
    // exists.
    ASSERT_EQ(menu->disks[0].source, dir.at(shown));
    std::vector<ui::Element*> sources;
    with_class(*menu->document, "source", sources);
    ASSERT_FALSE(sources.empty());
    std::string drawn = laid_out_text(*sources[0]);
    EXPECT_NE(drawn.find(shown), std::string::npos) << drawn;

    // With the menu running, menu_shown() also escapes characters that the fonts have no glyph
    // for. Each byte is escaped by itself, so a four-byte character gives four escapes.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"\xc3\xa4\xc3\xb6\xc3\xbc \xc3\x9f \xc3\xa9 \xc3\x97 \xe2\x80\xa6", // the umlauts, sharp s, ×, …
         "\xc3\xa4\xc3\xb6\xc3\xbc \xc3\x9f \xc3\xa9 \xc3\x97 \xe2\x80\xa6"},
        {"\xe6\x97\xa5\xe6\x9c\xac", "\\xe6\\x97\\xa5\\xe6\\x9c\\xac"},
        {"save \xf0\x9f\x98\x80.adf", "save \\xf0\\x9f\\x98\\x80.adf"},
        {"\xef\xbf\xbf", "\\xef\\xbf\\xbf"}, // a noncharacter
    };
    for (const auto& c : cases)
        EXPECT_EQ(menu_shown(c.text), c.shown) << c.shown;
}

TEST_F(MenuRun, LabelAndValueRowsStayOnOneLineBesideTheScrollBar)
{
    // The program's default window: the About and Disks pages overflow,
    // and their scroll bar takes its width from the rows.
    start({});
    SDL_SetWindowSize(run.window, 960, 600);
    // Waits until the new size is in force, so that the next pass lays out for it.
    SDL_SyncWindow(run.window);
    for (const char* page : {"about", "disks"}) {
        call("show_page", {ui::Variant(page)});
        passes(1);
        ui::Element* box = menu->document->GetElementById("page");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->box.scrollbar) << page;
        std::vector<ui::Element*> labels;
        with_class(*box, "label", labels);
        int rows = 0;
        for (ui::Element* label : labels) {
            // Pairs each label with the shown "state" elements under the same parent. If a value
            // wrapped below its label, its y would be larger.
            auto& siblings = label->parent->children;
            for (auto& c : siblings)
                if (c->IsClassSet("state") && c->laid_out && !c->hidden) {
                    rows++;
                    EXPECT_EQ(c->box.y, label->box.y) << page << ": " << (label->children.empty() ? "" : label->children[0]->text);
                }
        }
        // Makes sure that pairs were really compared; without it, a renamed class would let the
        // test pass on none.
        EXPECT_GE(rows, 4) << page;
    }
}

// The comparisons are strict, so boxes that only touch do not meet: a box from y 0 with height 20
// and another that starts at y 20 give 20 < 20, which is false.
bool boxes_meet(const ui::Box& a, const ui::Box& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Where an element's text lies: its box inside border and padding.
ui::Box content_box(const ui::Element& e)
{
    // Border and padding are indexed 0 top, 1 right, 2 bottom, 3 left. With a border of 1 and a
    // padding of 8 on each side, x moves by 9 and a width of 200 becomes 182.
    ui::Box c = e.box;
    c.x += c.border[3] + c.padding[3];
    c.y += c.border[0] + c.padding[0];
    c.width -= c.border[1] + c.border[3] + c.padding[1] + c.padding[3];
    c.height -= c.border[0] + c.border[2] + c.padding[0] + c.padding[2];
    return c;
}

TEST_F(MenuRun, NotesKeepClearOfTheBannersWordsAndThePanelsHead)
{
    start({disk1});
    const std::string long_banner = "DF0: " + disk1 + " and a few more words that wrap in a narrow window";
    // 320 is the narrowest window: the game's picture at its scale of 1.
    for (int width : {640, 320}) {
        // The height is four fifths of the width: 512 for 640, and 256 for 320.
        SDL_SetWindowSize(run.window, width, width * 4 / 5);
        SDL_SyncWindow(run.window);
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(run.window, &w, &h);
        // The sizes here are meant in pixels, so the test stops if the window system gave another
        // width.
        ASSERT_EQ(w, width);
        // At boot: the hint under the banner, of one line and of several.
        sdl_menu_show(0);
        for (const std::string& banner : {std::string("Booting"), long_banner}) {
            sdl_menu_banner(banner.c_str());
            sdl_menu_notify("Press F1 for the menu", 0);
            passes(2);
            ui::Element* shown = menu->document->GetElementById("banner");
            ASSERT_TRUE(shown && shown->laid_out);
            // Checks that the long banner really wraps at 320, as the case of several lines would
            // otherwise go untested.
            if (banner == long_banner && width == 320) {
                ASSERT_FALSE(shown->children.empty());
                EXPECT_GT(shown->children[0]->runs.size(), 1u) << "the long banner takes one line";
            }
            std::vector<ui::Element*> notes;
            // This finds every note still shown, including those of earlier rounds, and each has
            // to keep clear.
            with_class(*menu->document, "note", notes);
            ASSERT_FALSE(notes.empty());
            for (ui::Element* note : notes)
                EXPECT_FALSE(boxes_meet(note->box, content_box(*shown)))
                    << width << " wide: " << laid_out_text(*note) << " over the banner's " << banner;
        }
        // With the panel open: the notes below its head.
        sdl_menu_show(1);
        // A long text, so that the note may take several lines in the narrow window. It must still
        // stay clear of both boxes at the top of the panel, here measured with their borders and
        // padding.
        sdl_menu_notify("Not reset: the game does not boot from Save disk in DF0", 1);
        passes(2);
        std::vector<ui::Element*> notes;
        with_class(*menu->document, "note", notes);
        ASSERT_FALSE(notes.empty());
        for (const char* id : {"resume", "head"}) {
            ui::Element* head = menu->document->GetElementById(id);
            ASSERT_TRUE(head && head->laid_out) << id;
            for (ui::Element* note : notes)
                EXPECT_FALSE(boxes_meet(note->box, head->box))
                    << width << " wide: " << laid_out_text(*note) << " over #" << id;
        }
    }
}

TEST_F(MenuRun, DpRatioFitsThePanelIntoNarrowWindows)
{
    start({});
    passes(1);
    float scale = SDL_GetWindowDisplayScale(run.window);
    EXPECT_FLOAT_EQ(menu->context->GetDensityIndependentPixelRatio(), scale);
    // The smallest allowed size is lowered first, since the window could otherwise refuse a width
    // of 480.
    SDL_SetWindowMinimumSize(run.window, 100, 100);
    SDL_SetWindowSize(run.window, 480, 600);
    SDL_SyncWindow(run.window);
    passes(1);
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(run.window, &w, &h);
    // The ratio is the display's scale until the window has fewer than 600 pixels for each unit of
    // scale, then it shrinks with the width: 480 pixels at scale 1 give 480 / 600 = 0.8. The width
    // is read back because a scaled display may have more pixels than asked for.
    EXPECT_FLOAT_EQ(menu->context->GetDensityIndependentPixelRatio(), std::min(scale, w / 600.0f)) << w;
}

} // namespace
