// The video output: the game's view of the frame buffer drawn into the
// window's default framebuffer through OpenGL 3.3 core, plainly (nearest
// neighbour over the full-resolution frame) or through the CRT shader over
// a half-resolution copy, placed by the scale setting and centred on black.
#pragma once
#include <cstdint>

#include "core/hooks/game.h"
#include "sdl/frame_rect.h"
#include "gl/gl.h"

struct Machine;
struct SDL_Window;

// Where the view goes in the window.
struct VideoPlacement {
    int32_t x, y, w, h;  // destination in window pixels, origin top left
    int32_t window_w;    // window width in pixels
    int32_t window_h;    // window height in pixels
    FrameRect source;    // the view in frame units
};

// The game's view in frame units. -1 when it does not lie inside the frame
// buffer (out is filled all the same); a view of width 0 is the default
// {0, 17, 320, 256}.
int sdl_video_view(FrameRect& out);
// The same for any view in beam units.
int video_view_of(const GameView& view, FrameRect& out);

// Where the view goes in the window now, by the forced scale or the scale
// setting. -1 when the view is invalid or the window's size in pixels
// cannot be read or is not positive.
int sdl_video_rect(SDL_Window* window, VideoPlacement& out);
// The placement of view in a window_w x window_h window: a whole multiple
// of at most forced when forced is nonzero, else the largest whole
// multiple (scale 0) or the largest aspect-keeping size (scale 1), at least
// one pixel each way.
int video_place(int window_w, int window_h, const FrameRect& view, int forced, int scale,
                VideoPlacement& out);

// Creates every GL object; the window's context must be current. 0, or -1
// after a message on standard error. A CRT shader that does not build
// leaves the plain picture for the crt setting, with a message.
int sdl_video_init();
// Draws the machine's frame buffer into the whole window; nothing when the
// placement fails.
void sdl_video_draw(Machine& m, SDL_Window* window);
// Deletes the GL objects, before the context goes.
void sdl_video_quit();

// Resolves the GL entry points through get_proc and checks for OpenGL 3.3.
// 0, or -1 after a message naming the context's version (and the entry
// point it lacks, when one is missing).
int video_gl_load(GlGetProc get_proc);
// The CRT path's half-resolution copy of view: each w x h texel is the
// rounded average of its 2 x 2 frame pixels, per component.
void video_crt_half(const Machine& m, const FrameRect& view, uint32_t* out);
// A compiled shader of the sources, or 0 after printing its log under name.
GLuint video_shader(GLenum type, int count, const GLchar* const* sources, const GLint* lengths,
                    const char* name);
// The linked program of both shaders (which it deletes), or 0 after
// printing its log under name; 0 too when either shader is 0.
GLuint video_link(GLuint vertex, GLuint fragment, const char* name);
