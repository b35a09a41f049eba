// The OpenGL 3.3 back-end of the render interface. The caller creates it
// with a current context whose entry points gl_load resolved, and draws a
// frame between BeginFrame and EndFrame.
#pragma once
#include "ui/core.h"

namespace ui {

class RenderGl3 : public RenderInterface {
public:
    RenderGl3();
    ~RenderGl3() override;
    RenderGl3(const RenderGl3&) = delete;
    RenderGl3& operator=(const RenderGl3&) = delete;
    // False when the shader program could not be built.
    bool IsValid() const { return program != 0; }
    // The drawing area in pixels of the current framebuffer.
    void SetViewport(int width, int height, int offset_x = 0, int offset_y = 0);
    // Sets the state the engine draws with; EndFrame gives the blend and
    // scissor state back as BeginFrame found it.
    void BeginFrame();
    void EndFrame();

    GeometryHandle CompileGeometry(const Vertex* vertices, int vertex_count, const int* indices,
                                   int index_count) override;
    void RenderGeometry(GeometryHandle geometry, float x, float y, TextureHandle texture) override;
    void ReleaseGeometry(GeometryHandle geometry) override;
    TextureHandle GenerateTexture(const uint8_t* pixels, Vector2i dimensions) override;
    void ReleaseTexture(TextureHandle texture) override;
    void EnableScissorRegion(bool enable) override;
    void SetScissorRegion(int x, int y, int width, int height) override;

private:
    unsigned program = 0;         // the one shader program
    int translate_location = -1;  // uniform: the geometry's offset in pixels
    int viewport_location = -1;   // uniform: the viewport's size in pixels
    unsigned white = 0;           // 1 x 1 white texture for untextured geometry
    int width = 0, height = 0;    // the viewport
    int offset_x = 0, offset_y = 0; // its corner in the framebuffer
    bool blend_was_on = false;    // GL_BLEND when the frame began
    bool scissor_was_on = false;  // GL_SCISSOR_TEST when the frame began
};

} // namespace ui
