// The menu's document engine: the cost of one frame (update and drawing
// calls, without waiting for the GPU) of the menu's shipped documents (the
// game's own files first, then the shared ones), its lists filled, with
// the panel open, under an X server of its own.
// Prints the median and mean of many frames in microseconds, for each page
// with nothing dirty, and with one list marked dirty every frame: once
// drawing through the OpenGL back-end (Mesa's software renderer under
// Xvfb does its vertex work in these calls), once through a render
// interface that draws nothing (the engine's own cost).
#include <SDL3/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gl/gl.h"
#include "sdl/menu_model.h"
#include "tests/support/xvfb.h"
#include "ui/context.h"
#include "ui/gl3.h"

namespace {

// The file's bytes, or false.
bool read_whole(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// A shipped menu file by its name, as the program finds it: the game's
// own first.
bool menu_file(const std::string& path, std::string& out)
{
    std::string name = path.substr(path.find_last_of('/') + 1);
    return read_whole(path, out) || read_whole(std::string(OSK_MENU_GAME_DIR) + "/" + name, out) ||
           read_whole(std::string(OSK_MENU_SHARED_DIR) + "/" + name, out);
}

class DiskFiles : public ui::FileInterface {
public:
    ui::FileHandle Open(const std::string& path) override
    {
        std::string data;
        if (!menu_file(path, data))
            return 0;
        return reinterpret_cast<ui::FileHandle>(new File{std::move(data), 0});
    }
    void Close(ui::FileHandle f) override { delete reinterpret_cast<File*>(f); }
    size_t Read(void* buffer, size_t size, ui::FileHandle f) override
    {
        File& file = *reinterpret_cast<File*>(f);
        size_t n = std::min(size, file.data.size() - file.at);
        std::copy_n(file.data.data() + file.at, n, static_cast<char*>(buffer));
        file.at += n;
        return n;
    }
    bool Seek(ui::FileHandle f, long offset, int origin) override
    {
        File& file = *reinterpret_cast<File*>(f);
        long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? static_cast<long>(file.at) : static_cast<long>(file.data.size());
        if (base + offset < 0 || base + offset > static_cast<long>(file.data.size()))
            return false;
        file.at = static_cast<size_t>(base + offset);
        return true;
    }
    size_t Tell(ui::FileHandle f) override { return reinterpret_cast<File*>(f)->at; }

private:
    struct File {
        std::string data; // the file
        size_t at;        // position
    };
};

// The menu as it stands once booted with the panel open, its lists full.
void fill(MenuModel& m)
{
    m.title = "Vorthane: Beyond the Rim";
    m.menu_key = "F1";
    m.open = true;
    m.booted = true;
    m.controls = true;
    m.joystick = true;
    m.disk_light = true;
    menu_file("about.rml", m.about);
    menu_file("welcome.rml", m.welcome);
    for (const char* label : {"Disk 1", "Disk 2", "Save disk"})
        m.disks.push_back({label, "verified dump", "/home/user/amiga/vorthane/disk.adf", label[0] == 'S'});
    for (int i = 0; i < 6; i++)
        m.messages.push_back("DF" + std::to_string(i % 2) + ": Disk " + std::to_string(i + 1) + " inserted from a ZIP archive");
    for (int i = 0; i < 4; i++)
        m.notes.push_back({"Saved the state to quick.sav", i == 3, 1, 0});
    const char* scale[] = {"1x", "2x", "3x", "fit"};
    for (int i = 0; i < 5; i++) {
        OptionRow r{"s", "Setting " + std::to_string(i), "What this setting does, in a sentence of hint text.",
                    i == 1 ? "choice" : "bool", 1, {}, ""};
        if (i == 1)
            r.choices.assign(scale, scale + 4);
        m.settings.push_back(r);
    }
    for (int i = 0; i < 10; i++) {
        OptionRow r{"h", "Hack number " + std::to_string(i), "A longer hint that tells what the hack changes and why "
                    "someone would want it, long enough to wrap.", i % 3 == 0 ? "choice" : "bool", 1, {},
                    i == 4 ? "mismatch" : "active"};
        if (i % 3 == 0)
            r.choices = {"off", "slow", "fast", "fastest"};
        m.hacks.push_back(r);
    }
    for (int i = 0; i < 4; i++)
        m.drives.push_back({"DF" + std::to_string(i), "Disk 1", i < 2 ? i : -1});
    for (int i = 0; i < 3; i++)
        m.drive_choices.push_back({m.disks[static_cast<size_t>(i)].label, i});
    m.drive_choices.push_back({"Empty", -1});
    for (int i = 0; i < 16; i++)
        m.commands.push_back({"Command " + std::to_string(i), i < 6,
                              {{"Left Ctrl", 224}, {"Keypad 8", 96}, {"A", 512}}});
}

bool bind(ui::Context& context, MenuModel& m, ui::DataModelHandle& handle)
{
    ui::DataModelConstructor c = context.CreateDataModel("menu");
    if (!c)
        return false;
    bool ok = menu_model_define(c, m);
    for (const char* name : {"desktop", "open_disk", "import_disk", "state_save", "state_load", "state_save_as",
                             "state_load_from", "reset", "quit", "show_page", "close", "welcome_close", "choose",
                             "insert", "bind_key", "unbind_key", "bind_defaults"})
        c.BindEventCallback(name, [](ui::DataModelHandle, ui::Event&, const ui::VariantList&) {});
    handle = c.GetModelHandle();
    return ok;
}

// Takes geometry and draws nothing.
class NullRender : public ui::RenderInterface {
public:
    ui::GeometryHandle CompileGeometry(const ui::Vertex*, int, const int*, int) override { return ++made; }
    void RenderGeometry(ui::GeometryHandle, float, float, ui::TextureHandle) override {}
    void ReleaseGeometry(ui::GeometryHandle) override {}
    ui::TextureHandle GenerateTexture(const uint8_t*, ui::Vector2i) override { return ++made; }
    void ReleaseTexture(ui::TextureHandle) override {}
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(int, int, int, int) override {}

private:
    uintptr_t made = 0; // handles given out
};

struct Stats {
    double median, mean; // microseconds
};

template <typename Before> Stats frames(ui::Context& context, ui::RenderGl3* render, int count, Before before)
{
    std::vector<double> times;
    for (int i = 0; i < count; i++) {
        before(i);
        auto t0 = std::chrono::steady_clock::now();
        context.Update();
        if (render)
            render->BeginFrame();
        context.Render();
        if (render)
            render->EndFrame();
        auto t1 = std::chrono::steady_clock::now();
        if (render)
            gl.Finish();
        times.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times)
        sum += t;
    return {times[times.size() / 2], sum / static_cast<double>(times.size())};
}

// Builds the menu on the render interface and prints its frame times;
// gives 0, or 1 when the engine did not start.
int run(ui::RenderInterface& render, ui::RenderGl3* gl_render, int w, int h, const char* how)
{
    DiskFiles files;
    ui::SetFileInterface(&files);
    ui::SetRenderInterface(&render);
    MenuModel menu;
    fill(menu);
    ui::DataModelHandle handle;
    ui::Context* context = nullptr;
    ui::ElementDocument* document = nullptr;
    int status = 1;
    if (ui::Initialise() && ui::LoadFontFace("/usr/share/fonts/truetype/lato/Lato-Regular.ttf") &&
        ui::LoadFontFace("/usr/share/fonts/truetype/lato/Lato-Bold.ttf") &&
        (context = ui::CreateContext("menu", {w, h})) && bind(*context, menu, handle) &&
        (document = context->LoadDocument("menu.rml"))) {
        document->Show();
        context->SetDensityIndependentPixelRatio(std::min(2.0f, static_cast<float>(w) / 600.0f));
        context->ProcessMouseMove(w / 2, h / 2, 0);
        std::printf("frame of the menu (%d x %d pixels, %s), microseconds: median / mean\n", w, h, how);
        for (const char* page : {"about", "disks", "hacks", "controls", "settings"}) {
            menu.page = page;
            handle.DirtyVariable("page");
            frames(*context, gl_render, 20, [](int) {});
            Stats idle = frames(*context, gl_render, 400, [](int) {});
            std::printf("  %-9s nothing dirty      %8.1f / %8.1f\n", page, idle.median, idle.mean);
        }
        menu.page = "controls";
        handle.DirtyVariable("page");
        Stats notes = frames(*context, gl_render, 400, [&](int i) {
            for (NoteRow& n : menu.notes)
                n.opacity = static_cast<float>(i % 100) / 100.0f;
            handle.DirtyVariable("notes");
        });
        std::printf("  controls  notes dirty        %8.1f / %8.1f\n", notes.median, notes.mean);
        Stats commands = frames(*context, gl_render, 400, [&](int i) {
            menu.commands[0].label = "Command " + std::to_string(i);
            handle.DirtyVariable("commands");
        });
        std::printf("  controls  commands dirty     %8.1f / %8.1f\n", commands.median, commands.mean);
        Stats rebuilt = frames(*context, gl_render, 200, [&](int i) {
            menu.messages.resize(i % 2 ? 5 : 6, "A message line");
            handle.DirtyVariable("messages");
        });
        std::printf("  controls  messages resized   %8.1f / %8.1f\n", rebuilt.median, rebuilt.mean);
        status = 0;
    } else {
        std::fprintf(stderr, "bench_ui: the document engine did not start\n");
    }
    ui::Shutdown();
    ui::SetRenderInterface(nullptr);
    ui::SetFileInterface(nullptr);
    return status;
}

} // namespace

int main()
{
    std::string why = xvfb_start();
    if (!why.empty()) {
        std::fprintf(stderr, "bench_ui: %s\n", why.c_str());
        return 1;
    }
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "bench_ui: %s\n", SDL_GetError());
        xvfb_stop();
        return 1;
    }
    const int w = 1280, h = 960;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("bench_ui", w, h, SDL_WINDOW_OPENGL);
    SDL_GLContext glc = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!glc || !gl_load(reinterpret_cast<GlGetProc>(SDL_GL_GetProcAddress))) {
        std::fprintf(stderr, "bench_ui: no OpenGL 3.3 context: %s\n", SDL_GetError());
        SDL_Quit();
        xvfb_stop();
        return 1;
    }
    ui::RenderGl3 gl_render;
    gl_render.SetViewport(w, h);
    NullRender null_render;
    int status = run(gl_render, &gl_render, w, h, "OpenGL 3.3 back-end") || run(null_render, nullptr, w, h, "no drawing");
    SDL_GL_DestroyContext(glc);
    SDL_DestroyWindow(window);
    SDL_Quit();
    xvfb_stop();
    return status;
}
