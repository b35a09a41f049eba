// The window run's cost: the test game's window on an X server of its own,
// a Disk 1 built here whose bootblock keeps the CPU busy while the copper
// runs a list every frame and an audio channel plays. Each pass is timed
// in the process's CPU time (every thread: SDL's audio thread and Mesa's
// renderer threads count), split into emulation (the frame and the audio
// push) and presentation (drawing, the menu's drawing and the swap), and
// reported per emulated second. Passes run back to back, without pacing.
#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "asm/machine_busy.h"
#include "core/machine/amiga.h"
#include "sdl/audio.h"
#include "sdl/disks.h"
#include "sdl/menu.h"
#include "sdl/options.h"
#include "sdl/report.h"
#include "sdl/settings.h"
#include "sdl/video.h"
#include "sdl/window.h"
#include "tests/support/xvfb.h"

namespace {

constexpr int WARM_UP = 50;        // passes before the timing starts
constexpr int FRAMES = 1500;       // timed passes, 30 s of PAL time
constexpr double PAL_RATE = 49.92; // emulated frames a second

Machine machine;

double cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

void quiet_log(const char*) {}

} // namespace

int main()
{
    std::string problem = xvfb_start();
    if (!problem.empty()) {
        std::fprintf(stderr, "no X server: %s\n", problem.c_str());
        return 1;
    }
    setenv("SDL_AUDIO_DRIVER", "dummy", 1);
    char pattern[] = "/tmp/osk_bench_XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string dir = pattern;
    std::string pref = dir + "/";
    std::string disk = dir + "/disk1.adf";
    std::vector<unsigned char> image(ADF_SIZE);
    std::copy(asm_machine_busy, asm_machine_busy + asm_machine_busy_size, image.begin());
    FILE* file = std::fopen(disk.c_str(), "wb");
    if (!file || std::fwrite(image.data(), 1, image.size(), file) != image.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "cannot build %s\n", disk.c_str());
        return 1;
    }

    amiga_init(machine);
    machine.log = quiet_log;
    SdlCommandLine line = {};
    line.images[line.image_count++] = disk.c_str();
    std::string shots = dir + "/shots";
    std::string state = dir + "/state.sav";
    line.options.shot_dir = shots.c_str();
    line.options.state_path = state.c_str();
    if (sdl_disks_init(pref.c_str()) != 0 ||
        sdl_settings_load((pref + "settings.ini").c_str()) != 0)
        return 1;
    WindowRun run = {};
    run.machine = &machine;
    run.options = &line.options;
    if (window_start(run, line) != WINDOW_GO || !sdl_booted) {
        std::fprintf(stderr, "the window run did not start\n");
        return 1;
    }
    for (int i = 0; i < WARM_UP; i++)
        window_pass(run);

    double emulation = 0;
    double presentation = 0;
    for (int i = 0; i < FRAMES; i++) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            window_event(run, event);
        double start = cpu_seconds();
        if (amiga_run_frame(machine) != 0) {
            std::fprintf(stderr, "fatal: %s\n", machine.fatal_message);
            return 1;
        }
        sdl_audio_push(machine, run.audio, run.taken);
        double emulated = cpu_seconds();
        sdl_video_draw(machine, run.window);
        sdl_menu_render(run.window);
        SDL_GL_SwapWindow(run.window);
        double presented = cpu_seconds();
        emulation += emulated - start;
        presentation += presented - emulated;
    }
    window_shutdown(run);

    double emulated_seconds = FRAMES / PAL_RATE;
    std::printf("window run, %d frames (CPU time per emulated second, all threads):\n", FRAMES);
    std::printf("  emulation (frame and audio push): %.1f ms, %.1f%% of one core at 50 frames/s\n",
                emulation / emulated_seconds * 1000, emulation / emulated_seconds * 100);
    std::printf("  presentation (draw and swap):     %.1f ms, %.1f%% of one core\n",
                presentation / emulated_seconds * 1000, presentation / emulated_seconds * 100);
    std::remove(disk.c_str());
    std::remove((pref + "settings.ini").c_str());
    std::remove((pref + "save.adf").c_str());
    std::remove(dir.c_str());
    return 0;
}
