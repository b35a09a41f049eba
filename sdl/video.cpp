// The video output's GL objects, the picture's placement in the window and
// the two ways of drawing it.
#include "sdl/video.h"

#include <SDL3/SDL_video.h>

#include "core/machine/amiga.h"
#include "sdl/asset.h"
#include "sdl/settings.h"
#include "sdl/startup.h"

constexpr int LOG_SIZE = 1024; // bytes of a compile or link log shown

static GLuint video_program;     // the plain program
static GLuint video_crt_program; // the CRT program; 0 when it did not build
static GLuint video_vao;         // the quad's vertex array
static GLuint video_vbo;         // the quad's vertices
static GLuint video_texture;     // 2w x 2h texels: the view at full resolution
static GLuint video_crt_texture; // w x h texels: the view at half resolution
static uint32_t video_crt_pixels[FRAME_COLUMNS * FRAME_LINES]; // the CRT path's staging copy

// {x, y, u, v} as a triangle strip; texture row 0, the view's top line, is
// at the top of the viewport.
static const GLfloat quad[16] = {
    -1.0f, -1.0f, 0.0f, 1.0f,
    1.0f, -1.0f, 1.0f, 1.0f,
    -1.0f, 1.0f, 0.0f, 0.0f,
    1.0f, 1.0f, 1.0f, 0.0f,
};

static const GLchar video_vs[] =
    "#version 330 core\n"
    "layout(location = 0) in vec2 position;\n"
    "layout(location = 1) in vec2 coord;\n"
    "out vec2 uv;\n"
    "void main()\n"
    "{\n"
    "    uv = coord;\n"
    "    gl_Position = vec4(position, 0.0, 1.0);\n"
    "}\n";

static const GLchar video_fs[] =
    "#version 330 core\n"
    "in vec2 uv;\n"
    "uniform sampler2D frame;\n"
    "out vec4 color;\n"
    "void main()\n"
    "{\n"
    "    color = vec4(texture(frame, uv).rgb, 1.0);\n"
    "}\n";

int video_view_of(const GameView& view, FrameRect& out)
{
    if (view.w == 0) {
        out = {0, 17, 320, 256};
        return 0;
    }
    out = {view.x - 120, view.y - 25, view.w, view.h};
    return frame_rect_inside(out) ? 0 : -1;
}

int sdl_video_view(FrameRect& out)
{
    return video_view_of(game_def.view, out);
}

static int whole_multiple(int window_w, int window_h, const FrameRect& view)
{
    int n = window_w / view.w < window_h / view.h ? window_w / view.w : window_h / view.h;
    return n < 1 ? 1 : n;
}

// A side of the aspect-keeping size. A window a few pixels across would
// truncate the other side to 0, and the mouse mapping divides by both.
static int32_t at_least_one(int64_t side)
{
    return side < 1 ? 1 : (int32_t)side;
}

int video_place(int window_w, int window_h, const FrameRect& view, int forced, int scale,
                VideoPlacement& out)
{
    if (!frame_rect_inside(view) || window_w <= 0 || window_h <= 0)
        return -1;
    out.window_w = window_w;
    out.window_h = window_h;
    out.source = view;
    if (forced || scale == 0) {
        int n = whole_multiple(window_w, window_h, view);
        if (forced && n > forced)
            n = forced;
        out.w = view.w * n;
        out.h = view.h * n;
        // Negative when even one times the view does not fit: the picture
        // is then cut on both sides.
        out.x = (window_w - out.w) / 2;
        out.y = (window_h - out.h) / 2;
    } else if ((int64_t)window_w * view.h > (int64_t)window_h * view.w) {
        out.h = window_h;
        out.w = at_least_one((int64_t)view.w * window_h / view.h);
        out.x = (window_w - out.w) / 2;
        out.y = 0;
    } else {
        out.w = window_w;
        out.h = at_least_one((int64_t)view.h * window_w / view.w);
        out.x = 0;
        out.y = (window_h - out.h) / 2;
    }
    return 0;
}

int sdl_video_rect(SDL_Window* window, VideoPlacement& out)
{
    FrameRect view;
    if (sdl_video_view(view) != 0)
        return -1;
    int window_w = 0;
    int window_h = 0;
    if (!SDL_GetWindowSizeInPixels(window, &window_w, &window_h))
        return -1;
    return video_place(window_w, window_h, view, sdl_scale_forced(), sdl_setting(SETTING_SCALE), out);
}

GLuint video_shader(GLenum type, int count, const GLchar* const* sources, const GLint* lengths,
                    const char* name)
{
    GLchar log[LOG_SIZE] = "";
    GLuint shader = gl_compile(type, count, sources, lengths, log, sizeof log);
    if (!shader)
        sdl_startup_report("video: %s shader: %s", name, log);
    return shader;
}

GLuint video_link(GLuint vertex, GLuint fragment, const char* name)
{
    GLchar log[LOG_SIZE] = "";
    GLuint program = gl_link(vertex, fragment, log, sizeof log);
    if (!program && vertex && fragment)
        sdl_startup_report("video: %s link: %s", name, log);
    return program;
}

int video_gl_load(GlGetProc get_proc)
{
    int loaded = gl_load(get_proc);
    int version = loaded ? loaded : gl_context_version();
    int major = version / 10000;
    int minor = version % 10000;
    if (loaded && major * 10 + minor >= 33)
        return 0;
    sdl_startup_report("video: OpenGL 3.3 needed, the context has %d.%d", major, minor);
    if (gl_missing())
        sdl_startup_report("video: the context has no %s", gl_missing());
    return -1;
}

static void* video_get_proc(const char* name)
{
    return reinterpret_cast<void*>(SDL_GL_GetProcAddress(name));
}

// Both textures: RGBA8 filled from 0x00RRGGBB words, nearest texels, black
// beyond the edges (the CRT filter reads past them).
static GLuint texture_make(int w, int h)
{
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    return texture;
}

// The CRT program, or 0 after its messages.
static GLuint crt_program_make(const FrameRect& view)
{
    const SdlAsset& asset = sdl_video_shaders[0];
    const GLchar* fragment_sources[2] = {"#version 330 core\n",
                                         reinterpret_cast<const GLchar*>(asset.data)};
    const GLint fragment_lengths[2] = {-1, (GLint)asset.size};
    const GLchar* vertex_source = video_vs;
    GLuint fragment = video_shader(GL_FRAGMENT_SHADER, 2, fragment_sources, fragment_lengths,
                                   "crt-vennel fragment");
    GLuint vertex = video_shader(GL_VERTEX_SHADER, 1, &vertex_source, nullptr, "crt-vennel vertex");
    GLuint program = video_link(vertex, fragment, "crt-vennel");
    if (!program) {
        sdl_startup_report("video: the setting crt draws the plain picture");
        return 0;
    }
    gl.UseProgram(program);
    gl.Uniform2f(gl.GetUniformLocation(program, "SourceSize"), (GLfloat)view.w, (GLfloat)view.h);
    gl.UseProgram(0);
    return program;
}

int sdl_video_init()
{
    if (video_gl_load(video_get_proc) != 0)
        return -1;
    FrameRect view;
    if (sdl_video_view(view) != 0)
        return -1;
    const GLchar* fragment_source = video_fs;
    const GLchar* vertex_source = video_vs;
    GLuint fragment = video_shader(GL_FRAGMENT_SHADER, 1, &fragment_source, nullptr, "fragment");
    GLuint vertex = video_shader(GL_VERTEX_SHADER, 1, &vertex_source, nullptr, "vertex");
    video_program = video_link(vertex, fragment, "frame");
    if (!video_program)
        return -1;
    video_crt_program = crt_program_make(view);

    gl.GenVertexArrays(1, &video_vao);
    gl.BindVertexArray(video_vao);
    gl.GenBuffers(1, &video_vbo);
    gl.BindBuffer(GL_ARRAY_BUFFER, video_vbo);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(0));
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
    gl.EnableVertexAttribArray(0);
    gl.EnableVertexAttribArray(1);

    video_texture = texture_make(2 * view.w, 2 * view.h);
    video_crt_texture = texture_make(view.w, view.h);
    if (gl.GetError() != GL_NO_ERROR) {
        sdl_startup_report("video: the frame texture");
        return -1;
    }
    return 0;
}

// (a + b + c + d + 2) >> 2 per 8-bit component.
static uint32_t average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) +
                       ((d >> shift) & 0xFF);
        out |= ((sum + 2) >> 2) << shift;
    }
    return out;
}

void video_crt_half(const Machine& m, const FrameRect& view, uint32_t* out)
{
    for (int l = 0; l < view.h; l++) {
        const uint32_t* top = &m.frame[2 * (view.y + l)][2 * view.x];
        const uint32_t* bottom = &m.frame[2 * (view.y + l) + 1][2 * view.x];
        for (int c = 0; c < view.w; c++)
            out[l * view.w + c] = average4(top[2 * c], top[2 * c + 1], bottom[2 * c], bottom[2 * c + 1]);
    }
}

void sdl_video_draw(Machine& m, SDL_Window* window)
{
    VideoPlacement place;
    if (!video_program || sdl_video_rect(window, place) != 0)
        return;
    const FrameRect& view = place.source;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Viewport(0, 0, place.window_w, place.window_h);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.Viewport(place.x, place.window_h - place.y - place.h, place.w, place.h);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.ActiveTexture(GL_TEXTURE0);
    if (video_crt_program && sdl_setting(SETTING_CRT) == 1) {
        video_crt_half(m, view, video_crt_pixels);
        gl.BindTexture(GL_TEXTURE_2D, video_crt_texture);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, view.w, view.h, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, video_crt_pixels);
        gl.UseProgram(video_crt_program);
    } else {
        // Straight from the machine's rows: no copy.
        gl.BindTexture(GL_TEXTURE_2D, video_texture);
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, FRAME_WIDTH);
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2 * view.w, 2 * view.h, GL_BGRA,
                         GL_UNSIGNED_INT_8_8_8_8_REV, &m.frame[2 * view.y][2 * view.x]);
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gl.UseProgram(video_program);
    }
    gl.BindVertexArray(video_vao);
    gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void sdl_video_quit()
{
    gl.DeleteTextures(1, &video_crt_texture);
    gl.DeleteTextures(1, &video_texture);
    gl.DeleteBuffers(1, &video_vbo);
    gl.DeleteVertexArrays(1, &video_vao);
    gl.DeleteProgram(video_crt_program);
    gl.DeleteProgram(video_program);
    video_crt_texture = video_texture = video_vbo = video_vao = 0;
    video_crt_program = video_program = 0;
}
