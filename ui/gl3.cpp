// Geometry as one vertex array per compiled batch; every draw uses one
// shader that multiplies the vertex colour by a texture (a white texel
// when the geometry has none). Colours are premultiplied, so blending
// adds the source to the destination weakened by the source's alpha.
#include "ui/gl3.h"

#include <cstddef>
#include <cstdio>

#include "gl/gl.h"

namespace ui {

namespace {

struct GlGeometry {
    GLuint vao, vbo, ibo; // the vertex array and its buffers
    GLsizei count;        // indices
};

const char* const vertex_source = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in vec2 coordinate;
uniform vec2 translate;
uniform vec2 viewport;
out vec4 v_colour;
out vec2 v_coordinate;
void main()
{
    vec2 p = (position + translate) / viewport * 2.0 - 1.0;
    gl_Position = vec4(p.x, -p.y, 0.0, 1.0);
    v_colour = colour;
    v_coordinate = coordinate;
}
)";

const char* const fragment_source = R"(#version 330 core
in vec4 v_colour;
in vec2 v_coordinate;
uniform sampler2D image;
out vec4 colour;
void main()
{
    colour = v_colour * texture(image, v_coordinate);
}
)";

GLuint compile(GLenum type, const char* source)
{
    char text[512] = {};
    GLuint shader = gl_compile(type, 1, &source, nullptr, text, sizeof text - 1);
    if (!shader)
        Log(LogType::Error, "menu shader: %s", text);
    return shader;
}

} // namespace

RenderGl3::RenderGl3()
{
    if (!gl.CreateProgram)
        return;
    GLuint vs = compile(GL_VERTEX_SHADER, vertex_source);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_source);
    char text[512] = {};
    GLuint p = gl_link(vs, fs, text, sizeof text - 1);
    if (!p) {
        if (vs && fs)
            Log(LogType::Error, "menu shader program: %s", text);
        return;
    }
    program = p;
    translate_location = gl.GetUniformLocation(p, "translate");
    viewport_location = gl.GetUniformLocation(p, "viewport");
    gl.UseProgram(p);
    gl.Uniform1i(gl.GetUniformLocation(p, "image"), 0);
    gl.UseProgram(0);
    const uint8_t pixel[4] = {255, 255, 255, 255};
    white = static_cast<unsigned>(GenerateTexture(pixel, {1, 1}));
}

RenderGl3::~RenderGl3()
{
    if (white) {
        GLuint t = white;
        gl.DeleteTextures(1, &t);
    }
    if (program)
        gl.DeleteProgram(program);
}

void RenderGl3::SetViewport(int w, int h, int x, int y)
{
    width = w;
    height = h;
    offset_x = x;
    offset_y = y;
}

void RenderGl3::BeginFrame()
{
    blend_was_on = gl.IsEnabled(GL_BLEND);
    scissor_was_on = gl.IsEnabled(GL_SCISSOR_TEST);
    gl.Viewport(offset_x, offset_y, width, height);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_STENCIL_TEST);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Enable(GL_BLEND);
    gl.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.UseProgram(program);
    gl.Uniform2f(viewport_location, static_cast<float>(width > 0 ? width : 1), static_cast<float>(height > 0 ? height : 1));
    gl.ActiveTexture(GL_TEXTURE0);
}

void RenderGl3::EndFrame()
{
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    if (!blend_was_on)
        gl.Disable(GL_BLEND);
    if (scissor_was_on)
        gl.Enable(GL_SCISSOR_TEST);
    else
        gl.Disable(GL_SCISSOR_TEST);
}

GeometryHandle RenderGl3::CompileGeometry(const Vertex* vertices, int vertex_count, const int* indices, int index_count)
{
    auto* g = new GlGeometry{};
    gl.GenVertexArrays(1, &g->vao);
    gl.GenBuffers(1, &g->vbo);
    gl.GenBuffers(1, &g->ibo);
    gl.BindVertexArray(g->vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, g->vbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(Vertex)) * vertex_count, vertices, GL_STATIC_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(int)) * index_count, indices, GL_STATIC_DRAW);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, colour)));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    gl.BindVertexArray(0);
    g->count = index_count;
    return reinterpret_cast<GeometryHandle>(g);
}

void RenderGl3::RenderGeometry(GeometryHandle geometry, float x, float y, TextureHandle texture)
{
    auto* g = reinterpret_cast<GlGeometry*>(geometry);
    if (!g || !program)
        return;
    gl.Uniform2f(translate_location, x, y);
    gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture ? texture : white));
    gl.BindVertexArray(g->vao);
    gl.DrawElements(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr);
}

void RenderGl3::ReleaseGeometry(GeometryHandle geometry)
{
    auto* g = reinterpret_cast<GlGeometry*>(geometry);
    if (!g)
        return;
    gl.DeleteVertexArrays(1, &g->vao);
    gl.DeleteBuffers(1, &g->vbo);
    gl.DeleteBuffers(1, &g->ibo);
    delete g;
}

TextureHandle RenderGl3::GenerateTexture(const uint8_t* pixels, Vector2i dimensions)
{
    if (dimensions.x <= 0 || dimensions.y <= 0)
        return 0;
    GLuint t = 0;
    gl.GenTextures(1, &t);
    gl.BindTexture(GL_TEXTURE_2D, t);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, dimensions.x, dimensions.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return static_cast<TextureHandle>(t);
}

void RenderGl3::ReleaseTexture(TextureHandle texture)
{
    GLuint t = static_cast<GLuint>(texture);
    if (t)
        gl.DeleteTextures(1, &t);
}

void RenderGl3::EnableScissorRegion(bool enable)
{
    if (enable)
        gl.Enable(GL_SCISSOR_TEST);
    else
        gl.Disable(GL_SCISSOR_TEST);
}

void RenderGl3::SetScissorRegion(int x, int y, int w, int h)
{
    // GL counts rows from the bottom.
    gl.Scissor(offset_x + x, offset_y + height - (y + h), w < 0 ? 0 : w, h < 0 ? 0 : h);
}

} // namespace ui
