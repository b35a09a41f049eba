// Screenshots into the run's screenshot folder.
#include <SDL3/SDL_filesystem.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/machine/amiga.h"
#include "core/script/script.h"
#include "sdl/escape.h"
#include "sdl/options.h"
#include "sdl/shot.h"

constexpr int SHOT_PATH = 1280; // bytes of a screenshot's path, with its NUL

// A script names its shots, so a name must not climb out of the folder or
// into another one.
static bool name_stays_in_folder(const char* name)
{
    return !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

int sdl_shot(Machine& m, const SdlOptions& options, const char* name, const FrameRect& rect)
{
    // An empty folder is the current one, as an empty preference folder is.
    const char* folder = options.shot_dir;
    const char* separator = folder[0] ? "/" : "";
    char path[SHOT_PATH];
    int length = std::snprintf(path, sizeof path, "%s%s%s.png", folder, separator, name);
    // The name comes from a script, so the path is only printed escaped. It
    // is put together again here since the one above may have been cut.
    std::string shown = sdl_escaped(folder) + separator + sdl_escaped(name) + ".png";
    // A cut path would name another file.
    if (length < 0 || length >= (int)sizeof path || !name_stays_in_folder(name)) {
        std::fprintf(stderr, "cannot write %s\n", shown.c_str());
        return -1;
    }
    // A folder that cannot be made fails the write below, which says so.
    if (folder[0])
        SDL_CreateDirectory(folder);
    if (sdl_png_write(m, path, rect) != 0) {
        std::fprintf(stderr, "cannot write %s\n", shown.c_str());
        return -1;
    }
    std::printf("shot %s (frame %u, %d colours)\n", shown.c_str(), (unsigned)m.frame_count,
                script_colours(m));
    std::fflush(stdout);
    return 0;
}
