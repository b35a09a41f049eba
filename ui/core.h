// The document engine of the overlay menu: the interfaces that its user
// installs (files, time and log lines, drawing) and the engine's start and
// end. The engine draws through the render interface only and reads every
// file (documents, style sheets, fonts) through the file interface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace ui {

// The handle of an open file, 0 for none; the file interface chooses it.
using FileHandle = uintptr_t;
// The handle of compiled geometry or of a texture, 0 for none.
using GeometryHandle = uintptr_t;
using TextureHandle = uintptr_t;

// One corner of a triangle: position in pixels, colour premultiplied by its
// alpha, texture coordinate (0..1 over the texture).
struct Vertex {
    float x, y;       // position in the context's pixels
    uint8_t colour[4]; // red, green, blue, alpha; the first three premultiplied
    float u, v;       // texture coordinate
};

struct Vector2i {
    int x, y; // width and height, or a point, in pixels
};

// Serves the files that documents name. Length and LoadFile work through
// the five primitive operations.
class FileInterface {
public:
    virtual ~FileInterface();
    // The handle of the file at path, or 0 when there is none.
    virtual FileHandle Open(const std::string& path) = 0;
    virtual void Close(FileHandle file) = 0;
    // Copies up to size bytes at the file's position into buffer; gives the
    // number copied (0 at the end).
    virtual size_t Read(void* buffer, size_t size, FileHandle file) = 0;
    // origin: SEEK_SET, SEEK_CUR or SEEK_END; gives success.
    virtual bool Seek(FileHandle file, long offset, int origin) = 0;
    virtual size_t Tell(FileHandle file) = 0;
    // The file's size; its position is left where it was.
    virtual size_t Length(FileHandle file);
    // The whole file at path into out; false when it cannot be opened or read.
    virtual bool LoadFile(const std::string& path, std::string& out);
};

enum class LogType { Error, Warning, Info };

// Log lines. The default writes them to standard error.
class SystemInterface {
public:
    virtual ~SystemInterface();
    // One line (without its line end); gives true.
    virtual bool LogMessage(LogType type, const std::string& message);
};

// Draws what the engine asks for. The engine compiles a geometry once and
// renders it every frame until it changes.
class RenderInterface {
public:
    virtual ~RenderInterface();
    virtual GeometryHandle CompileGeometry(const Vertex* vertices, int vertex_count, const int* indices,
                                           int index_count) = 0;
    // Draws the geometry moved by (x, y) pixels, with the texture (0: none).
    virtual void RenderGeometry(GeometryHandle geometry, float x, float y, TextureHandle texture) = 0;
    virtual void ReleaseGeometry(GeometryHandle geometry) = 0;
    // The texture of the image at source, with its size in dimensions; 0
    // when it cannot be loaded. The default loads nothing.
    virtual TextureHandle LoadTexture(Vector2i& dimensions, const std::string& source);
    // A texture from width x height RGBA pixels, premultiplied, rows packed.
    virtual TextureHandle GenerateTexture(const uint8_t* pixels, Vector2i dimensions) = 0;
    virtual void ReleaseTexture(TextureHandle texture) = 0;
    virtual void EnableScissorRegion(bool enable) = 0;
    // The region in pixels from the top-left corner of the context.
    virtual void SetScissorRegion(int x, int y, int width, int height) = 0;
};

void SetFileInterface(FileInterface* files);
void SetSystemInterface(SystemInterface* system);
void SetRenderInterface(RenderInterface* render);
FileInterface* GetFileInterface();
SystemInterface* GetSystemInterface();
RenderInterface* GetRenderInterface();

// Starts the engine (the font library among it); false when it cannot. A
// file interface and a render interface must be installed first.
bool Initialise();
// Releases every context, document, font and texture; the interfaces stay
// installed but are no longer called.
void Shutdown();

enum class FontWeight { Auto, Normal, Bold };

// Adds face face_index of the font file at path (read through the file
// interface) under the family that its own name table gives. Its weight is
// the font's own (Auto) or the one given; bold faces answer font-weight:
// bold. The engine has no fallback faces: fallback must be false.
bool LoadFontFace(const std::string& path, bool fallback = false, FontWeight weight = FontWeight::Auto,
                  int face_index = 0);
// Whether every loaded face has a glyph for the character (a Unicode code
// point): without fallback faces, text draws a box for one that a face
// lacks. False before any face is loaded.
bool FontHasGlyph(uint32_t character);

// "error", "warning" or "info": how the default log line names the type.
const char* LogTypeName(LogType type);

// A log line through the system interface.
void Log(LogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace ui
