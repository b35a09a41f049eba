// Resolves the OpenGL entry points of gl.h for the current context.
#include "gl/gl.h"

#include <cstdio>

GlApi gl;

static const char* gl_first_missing;
static int gl_version_read;

// GL_VERSION begins "major.minor" on every desktop context.
static int gl_version_of(const GLubyte* text)
{
    int major = 0;
    int minor = 0;
    if (!text || std::sscanf(reinterpret_cast<const char*>(text), "%d.%d", &major, &minor) != 2)
        return 0;
    return major * 10000 + minor;
}

int gl_load(GlGetProc get_proc)
{
    gl = GlApi{};
    gl_first_missing = nullptr;
    gl_version_read = 0;
#define OSK_GL_RESOLVE(ret, name, params) \
    gl.name = reinterpret_cast<ret(OSK_GLAPI*) params>(get_proc("gl" #name)); \
    if (!gl.name && !gl_first_missing) \
        gl_first_missing = "gl" #name;
    OSK_GL_FUNCTIONS(OSK_GL_RESOLVE)
#undef OSK_GL_RESOLVE
    if (gl.GetString)
        gl_version_read = gl_version_of(gl.GetString(GL_VERSION));
    return gl_first_missing ? 0 : gl_version_read;
}

const char* gl_missing()
{
    return gl_first_missing;
}

int gl_context_version()
{
    return gl_version_read;
}

GLuint gl_compile(GLenum type, int count, const GLchar* const* sources, const GLint* lengths, GLchar* log,
                  GLsizei size)
{
    GLuint shader = gl.CreateShader(type);
    gl.ShaderSource(shader, count, sources, lengths);
    gl.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    gl.GetShaderInfoLog(shader, size, nullptr, log);
    gl.DeleteShader(shader);
    return 0;
}

GLuint gl_link(GLuint vertex, GLuint fragment, GLchar* log, GLsizei size)
{
    if (!vertex || !fragment) {
        if (vertex)
            gl.DeleteShader(vertex);
        if (fragment)
            gl.DeleteShader(fragment);
        return 0;
    }
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    gl.LinkProgram(program);
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked)
        return program;
    gl.GetProgramInfoLog(program, size, nullptr, log);
    gl.DeleteProgram(program);
    return 0;
}
