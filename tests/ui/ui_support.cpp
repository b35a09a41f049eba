/*
 * Implements the file, render and log interfaces that the engine calls during a test, and the
 * fixture that installs them. SetUp registers the fixture's own objects, starts the engine and
 * opens a context; load stores a style sheet in the in-memory files, then loads a page that can
 * link it and brings its layout up to date. Tests afterwards inspect elements through by_id, or
 * the geometry, counters and log lines the objects have gathered.
 */
#include "tests/ui/ui_support.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

const char* const LATO_REGULAR = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";
const char* const LATO_BOLD = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf";

namespace {

// Each open file owns a copy of its contents, so changing the map later does not affect a handle
// already open.
struct OpenFile {
    std::string data; // the whole file
    size_t position;  // next byte
};

} // namespace

// An entry in the map wins even for an absolute path; relative paths never reach the disk. A
// result of 0 means the file could not be opened.
ui::FileHandle MemoryFiles::Open(const std::string& path)
{
    auto it = files.find(path);
    std::string data;
    if (it != files.end()) {
        data = it->second;
    } else if (!path.empty() && path[0] == '/') {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return 0;
        std::ostringstream s;
        s << in.rdbuf();
        data = s.str();
    } else {
        return 0;
    }
    // The handle is the address of this heap object, which Close must delete.
    return reinterpret_cast<ui::FileHandle>(new OpenFile{std::move(data), 0});
}

void MemoryFiles::Close(ui::FileHandle file)
{
    delete reinterpret_cast<OpenFile*>(file);
}

size_t MemoryFiles::Read(void* buffer, size_t size, ui::FileHandle file)
{
    OpenFile& f = *reinterpret_cast<OpenFile*>(file);
    // A read near the end is cut short: with 10 bytes, position 8 and size 4, it gives 2. Seek
    // keeps position within the data, so the subtraction cannot wrap.
    size_t n = std::min(size, f.data.size() - f.position);
    std::memcpy(buffer, f.data.data() + f.position, n);
    f.position += n;
    return n;
}

bool MemoryFiles::Seek(ui::FileHandle file, long offset, int origin)
{
    OpenFile& f = *reinterpret_cast<OpenFile*>(file);
    long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? static_cast<long>(f.position) : static_cast<long>(f.data.size());
    long to = base + offset;
    // Seeking exactly to the end is allowed; a refused seek leaves the position as it was.
    if (to < 0 || to > static_cast<long>(f.data.size()))
        return false;
    f.position = static_cast<size_t>(to);
    return true;
}

size_t MemoryFiles::Tell(ui::FileHandle file)
{
    return reinterpret_cast<OpenFile*>(file)->position;
}

ui::GeometryHandle KeepingRender::CompileGeometry(const ui::Vertex* vertices, int vertex_count, const int* indices,
                                                  int index_count)
{
    compiled++;
    // The arrays are copied, so the stored geometry does not depend on the caller's buffers.
    Geometry g{{vertices, vertices + vertex_count}, {indices, indices + index_count}};
    geometries[next] = std::move(g);
    return next++;
}

void KeepingRender::RenderGeometry(ui::GeometryHandle, float, float, ui::TextureHandle)
{
    draws++;
}

void KeepingRender::ReleaseGeometry(ui::GeometryHandle geometry)
{
    geometries.erase(geometry);
}

ui::TextureHandle KeepingRender::GenerateTexture(const uint8_t*, ui::Vector2i)
{
    textures++;
    return static_cast<ui::TextureHandle>(1000 + textures);
}

void KeepingRender::ReleaseTexture(ui::TextureHandle)
{
    textures--;
}

void KeepingRender::EnableScissorRegion(bool) {}

void KeepingRender::SetScissorRegion(int, int, int, int) {}

bool KeepingLog::LogMessage(ui::LogType, const std::string& message)
{
    lines.push_back(message);
    return true;
}

void UiTest::SetUp()
{
    // The interfaces are set before Initialise so the engine has them from its start. They point
    // at fixture members, which must outlive its use of them.
    ui::SetFileInterface(&files);
    ui::SetRenderInterface(&render);
    ui::SetSystemInterface(&log);
    ASSERT_TRUE(ui::Initialise());
    ASSERT_TRUE(ui::LoadFontFace(LATO_REGULAR)) << "fonts-lato is needed (scripts/setup installs it)";
    ASSERT_TRUE(ui::LoadFontFace(LATO_BOLD));
    context = ui::CreateContext("test", {800, 600});
    ASSERT_NE(context, nullptr);
}

void UiTest::TearDown()
{
    // The engine shuts down while its interfaces are still registered; only then are the pointers
    // cleared.
    ui::Shutdown();
    ui::SetSystemInterface(nullptr);
    ui::SetRenderInterface(nullptr);
    ui::SetFileInterface(nullptr);
}

ui::ElementDocument* UiTest::load(const std::string& rml, const std::string& rcss)
{
    // The sheet must be stored before the page that links it is loaded. An empty argument replaces
    // the sheet of an earlier call.
    files.files["test.rcss"] = rcss;
    document = context->LoadDocumentFromMemory(rml, "test.rml");
    if (document) {
        document->Show();
        context->Update();
    }
    return document;
}

ui::Element* UiTest::by_id(const std::string& id)
{
    ui::Element* e = document ? document->GetElementById(id) : nullptr;
    // This records a failure but does not stop the test, and null is still returned.
    EXPECT_NE(e, nullptr) << "#" << id;
    return e;
}

std::string rml_page(const std::string& body, const std::string& body_attributes)
{
    return "<rml><head><title>T</title><link type=\"text/rcss\" href=\"test.rcss\"/></head><body" +
           (body_attributes.empty() ? std::string() : " " + body_attributes) + ">" + body + "</body></rml>";
}
