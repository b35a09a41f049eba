// The OpenGL loader against a lookup made for the test: the version it
// reports and the entry point it names when one is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gl/gl.h"

static const char* version_text;
static const char* absent;

static const GLubyte* OSK_GLAPI fake_get_string(GLenum name)
{
    return name == GL_VERSION ? reinterpret_cast<const GLubyte*>(version_text) : nullptr;
}

static void OSK_GLAPI fake_entry() {}

static void* fake_lookup(const char* name)
{
    if (absent && std::strcmp(name, absent) == 0)
        return nullptr;
    if (std::strcmp(name, "glGetString") == 0)
        return reinterpret_cast<void*>(&fake_get_string);
    return reinterpret_cast<void*>(&fake_entry);
}

TEST(GlLoader, ReportsTheVersionOrTheMissingEntryPoint)
{
    struct Case {
        const char* version;
        const char* absent;
        int result;
        int context;
        const char* missing;
    };
    const Case cases[] = {
        {"3.3 (Core Profile) Mesa 22.3.6", nullptr, 30003, 30003, nullptr},
        {"4.6.0 NVIDIA 535", nullptr, 40006, 40006, nullptr},
        {"2.1 Mesa", nullptr, 20001, 20001, nullptr},
        {"3.3 Mesa", "glGenVertexArrays", 0, 30003, "glGenVertexArrays"},
        {"3.3 Mesa", "glViewport", 0, 30003, "glViewport"},
        {"garbage", nullptr, 0, 0, nullptr},
        {"3.3", "glGetString", 0, 0, "glGetString"},
    };
    for (const Case& c : cases) {
        version_text = c.version;
        absent = c.absent;
        EXPECT_EQ(gl_load(fake_lookup), c.result) << c.version;
        EXPECT_EQ(gl_context_version(), c.context) << c.version;
        EXPECT_EQ(std::string(gl_missing() ? gl_missing() : ""), std::string(c.missing ? c.missing : ""));
    }
}
