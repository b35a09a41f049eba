// The host's side of the script runner: does what the runner asks of the
// host and turns its codes into the run's exit codes.
#include "sdl/script_step.h"

#include <cstdio>

#include "core/script/script.h"
#include "sdl/options.h"
#include "sdl/escape.h"
#include "sdl/report.h"
#include "sdl/shot.h"
#include "sdl/signals.h"
#include "sdl/state_file.h"

int sdl_script_step(Machine& m, Script& script, const SdlOptions& options)
{
    for (;;) {
        switch (script_tick(m, script)) {
        case SCRIPT_FRAME:
            return -1;
        case SCRIPT_SHOT:
            // A shot given up for a signal (a named pipe that waited for its
            // reader) ends the run as the signal does.
            if (sdl_shot(m, options, script.shot_name, sdl_capture) != 0)
                return sdl_signals_stop() ? 0 : 1;
            break;
        case SCRIPT_STATE_SAVE:
            if (sdl_state_save(m, options.state_path, sdl_report_headless) != 0)
                return 2;
            break;
        case SCRIPT_STATE_LOAD:
            if (sdl_state_load(m, options.state_path, sdl_report_headless))
                return 2;
            break;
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
}
