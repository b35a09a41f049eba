// What the engine's tests share: files served from memory (or from the
// file system for absolute paths), a render interface that keeps what it
// is given, a log that keeps its lines, and a fixture with the engine
// started, the Lato fonts loaded and one context.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ui/context.h"
#include "ui/core.h"

class MemoryFiles : public ui::FileInterface {
public:
    ui::FileHandle Open(const std::string& path) override;
    void Close(ui::FileHandle file) override;
    size_t Read(void* buffer, size_t size, ui::FileHandle file) override;
    bool Seek(ui::FileHandle file, long offset, int origin) override;
    size_t Tell(ui::FileHandle file) override;

    std::map<std::string, std::string> files; // contents by path
};

// Keeps compiled geometry and counts the draws.
class KeepingRender : public ui::RenderInterface {
public:
    struct Geometry {
        std::vector<ui::Vertex> vertices; // as given
        std::vector<int> indices;         // as given
    };
    ui::GeometryHandle CompileGeometry(const ui::Vertex* vertices, int vertex_count, const int* indices,
                                       int index_count) override;
    void RenderGeometry(ui::GeometryHandle geometry, float x, float y, ui::TextureHandle texture) override;
    void ReleaseGeometry(ui::GeometryHandle geometry) override;
    ui::TextureHandle GenerateTexture(const uint8_t* pixels, ui::Vector2i dimensions) override;
    void ReleaseTexture(ui::TextureHandle texture) override;
    void EnableScissorRegion(bool enable) override;
    void SetScissorRegion(int x, int y, int width, int height) override;

    std::map<ui::GeometryHandle, Geometry> geometries; // live geometry
    ui::GeometryHandle next = 1;                       // the next handle
    int draws = 0;                                     // RenderGeometry calls
    int compiled = 0;                                  // CompileGeometry calls
    int textures = 0;                                  // live textures
};

class KeepingLog : public ui::SystemInterface {
public:
    bool LogMessage(ui::LogType type, const std::string& message) override;
    std::vector<std::string> lines; // every line
};

// The font files the tests use.
extern const char* const LATO_REGULAR;
extern const char* const LATO_BOLD;

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads RML (with the sheet as "test.rcss" when given) and lays it out.
    ui::ElementDocument* load(const std::string& rml, const std::string& rcss = "");
    // The element with the id, failing the test when there is none.
    ui::Element* by_id(const std::string& id);

    MemoryFiles files;
    KeepingRender render;
    KeepingLog log;
    ui::Context* context = nullptr;
    ui::ElementDocument* document = nullptr;
};

// A document around a body's content, linking test.rcss.
std::string rml_page(const std::string& body, const std::string& body_attributes = "");
