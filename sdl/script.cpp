// The host's side of the script runner: turns the runner's codes into the
// run's exit codes.
#include "sdl/script.h"

#include <cstdio>

#include "core/script/script.h"
#include "sdl/report.h"

int sdl_script_step(Machine& m, Script& script)
{
    switch (script_tick(m, script)) {
    case SCRIPT_FRAME:
        return -1;
    case SCRIPT_END:
        return 0;
    case SCRIPT_TIMEOUT:
        std::fprintf(stderr, "script timeout: %s\n", sdl_escaped(script.message).c_str());
        return 3;
    default:
        std::fprintf(stderr, "script error: %s\n", sdl_escaped(script.message).c_str());
        return 2;
    }
}
