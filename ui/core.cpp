// The installed interfaces, the engine's start and end, and log lines.
#include "ui/core.h"

#include <cstdarg>
#include <cstdio>

#include "ui/context.h"
#include "ui/font.h"

namespace ui {

namespace {

FileInterface* file_interface;
SystemInterface* system_interface;
RenderInterface* render_interface;
SystemInterface default_system;
bool initialised;

} // namespace

FileInterface::~FileInterface() = default;

size_t FileInterface::Length(FileHandle file)
{
    size_t here = Tell(file);
    if (!Seek(file, 0, SEEK_END))
        return 0;
    size_t length = Tell(file);
    Seek(file, static_cast<long>(here), SEEK_SET);
    return length;
}

bool FileInterface::LoadFile(const std::string& path, std::string& out)
{
    FileHandle file = Open(path);
    if (!file)
        return false;
    size_t length = Length(file);
    out.resize(length);
    size_t got = length ? Read(out.data(), length, file) : 0;
    Close(file);
    if (got != length) {
        out.clear();
        return false;
    }
    return true;
}

SystemInterface::~SystemInterface() = default;

bool SystemInterface::LogMessage(LogType type, const std::string& message)
{
    std::fprintf(stderr, "ui %s: %s\n", LogTypeName(type), message.c_str());
    return true;
}

RenderInterface::~RenderInterface() = default;

TextureHandle RenderInterface::LoadTexture(Vector2i& dimensions, const std::string&)
{
    dimensions = {0, 0};
    return 0;
}

void SetFileInterface(FileInterface* files)
{
    file_interface = files;
}

void SetSystemInterface(SystemInterface* system)
{
    system_interface = system;
}

void SetRenderInterface(RenderInterface* render)
{
    render_interface = render;
}

FileInterface* GetFileInterface()
{
    return file_interface;
}

SystemInterface* GetSystemInterface()
{
    return system_interface ? system_interface : &default_system;
}

RenderInterface* GetRenderInterface()
{
    return render_interface;
}

bool Initialise()
{
    if (initialised)
        return true;
    if (!file_interface || !render_interface) {
        Log(LogType::Error, "Initialise needs a file interface and a render interface");
        return false;
    }
    if (!font_initialise()) {
        Log(LogType::Error, "FreeType cannot be started");
        return false;
    }
    initialised = true;
    return true;
}

void Shutdown()
{
    if (!initialised)
        return;
    context_remove_all();
    font_shutdown();
    initialised = false;
}

bool LoadFontFace(const std::string& path, bool fallback, FontWeight weight, int face_index)
{
    if (!initialised || fallback)
        return false;
    return font_load_face(path, weight, face_index);
}

bool FontHasGlyph(uint32_t character)
{
    return initialised && font_has_glyph(character);
}

const char* LogTypeName(LogType type)
{
    return type == LogType::Error ? "error" : type == LogType::Warning ? "warning" : "info";
}

void Log(LogType type, const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    GetSystemInterface()->LogMessage(type, buffer);
}

} // namespace ui
