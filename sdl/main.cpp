// The program's entry: the command line, the preference folder, the script
// file, the machine and its writable disks, then a headless run or the
// window run, both ending in the common exit.
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_main.h>
#include <SDL3/SDL_stdinc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/machine/amiga.h"
#include "core/hooks/game.h"
#include "core/script/script.h"
#include "sdl/boot_roles.h"
#include "sdl/disks.h"
#include "sdl/exit.h"
#include "sdl/files.h"
#include "sdl/options.h"
#include "sdl/escape.h"
#include "sdl/report.h"
#include "sdl/script_step.h"
#include "sdl/settings.h"
#include "sdl/signals.h"
#include "sdl/window.h"

constexpr int PREF_SIZE = 1024;         // bytes of the preference folder's path, with its NUL
constexpr int SCRIPT_SIZE = 65536;      // bytes of the script text, with its NUL
// Room for the preference folder and the longest name put behind it.
constexpr int DEFAULT_PATH_SIZE = PREF_SIZE + sizeof "state.sav";

// The one machine; it lives as long as the process.
static Machine machine;
// The preference folder, ending in a separator when not empty.
static char sdl_pref[PREF_SIZE];
// The script file's text, NUL-terminated.
static char sdl_script_text[SCRIPT_SIZE];
static Script sdl_script;
// The disk-activity count last shown by an "ACCESS" line.
static uint32_t seen;

// Makes the folder at path and the missing folders above it. 0, or the
// reason the first that cannot be made gives; one that stands already is
// left for the caller to judge.
static int pref_make(const char* path)
{
    // The folders above are walked only when one is missing: making one
    // that stands (an automounted folder not yet mounted, say) may be
    // refused where the folder below it can be reached.
    if (mkdir(path, 0770) == 0 || errno == EEXIST)
        return 0;
    if (errno != ENOENT)
        return errno;
    const std::string whole = path;
    for (size_t end = 1; end <= whole.size(); end++) {
        if (end < whole.size() && whole[end] != '/')
            continue;
        if (mkdir(whole.substr(0, end).c_str(), 0770) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

// Settles sdl_pref from --pref or SDL's per-user folder, creates it and
// checks that it is a folder. 0, or -1 after a message on standard error.
static int pref_settle(const char* given)
{
    if (given) {
        size_t length = std::strlen(given);
        bool separated = length && (given[length - 1] == '/' || given[length - 1] == '\\');
        // A cut path would put the user's files somewhere else.
        if (length + (length && !separated) >= sizeof sdl_pref) {
            std::fprintf(stderr, "no preference directory: %s\n", "path too long");
            return -1;
        }
        std::memcpy(sdl_pref, given, length + 1);
    } else {
        // SDL takes XDG_DATA_HOME as it stands, so that an empty value puts
        // the folder at the root of the file system and a relative one under
        // the working folder. The XDG rules read an empty value as unset and
        // ignore a relative one; SDL reads its own copy of the environment,
        // which is where the value must go.
        SDL_Environment* environment = SDL_GetEnvironment();
        const char* data_home = SDL_GetEnvironmentVariable(environment, "XDG_DATA_HOME");
        if (data_home && data_home[0] != '/')
            SDL_UnsetEnvironmentVariable(environment, "XDG_DATA_HOME");
        // The same goes for HOME, which SDL takes in its place: an empty or
        // relative one counts as unset, so that there is no folder.
        const char* home = SDL_GetEnvironmentVariable(environment, "HOME");
        if (!SDL_GetEnvironmentVariable(environment, "XDG_DATA_HOME") && home && home[0] != '/')
            SDL_UnsetEnvironmentVariable(environment, "HOME");
        char* path = SDL_GetPrefPath("Oskavelle", game_def.id);
        if (!path) {
            // SDL's reason holds a path from the environment.
            std::fprintf(stderr, "no preference directory: %s\n",
                         sdl_escaped(SDL_GetError()).c_str());
            return -1;
        }
        size_t length = std::strlen(path);
        if (length >= sizeof sdl_pref) {
            SDL_free(path);
            std::fprintf(stderr, "no preference directory: %s\n", "path too long");
            return -1;
        }
        std::memcpy(sdl_pref, path, length + 1);
        SDL_free(path);
    }
    size_t length = std::strlen(sdl_pref);
    if (length && length < sizeof sdl_pref - 1 && sdl_pref[length - 1] != '/' &&
        sdl_pref[length - 1] != '\\')
        std::strcat(sdl_pref, "/");
    if (!sdl_pref[0])
        return 0;
    // What stands at the path afterwards says if the run can keep its files
    // there, and why not: otherwise the first file read inside would fail
    // without naming the folder as the cause. A folder that could not be
    // made is absent then, so its own reason is the one to give.
    int reason = pref_make(sdl_pref);
    struct stat info;
    if (!reason)
        reason = stat(sdl_pref, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (reason) {
        std::string shown = sdl_escaped(std::string(sdl_pref, length).c_str());
        std::fprintf(stderr, "no preference directory: %s: %s\n", shown.c_str(),
                     std::strerror(reason));
        return -1;
    }
    return 0;
}

// The descriptor that holds the preference folder's lock; -1 for none.
static int pref_held = -1;

// In a forked process: the lock belongs to every descriptor of its open
// folder, so a copy of the run that outlived it (SDL's message box) would
// keep the folder from the next run.
static void pref_lock_drop()
{
    if (pref_held >= 0)
        close(pref_held);
}

// Takes the preference folder for this run: two runs on one folder would
// each write their own copy of the save disk and the settings over the
// other's. The lock is on the folder itself, so no file is needed for it,
// and it goes with the process, so a crash leaves none behind; a process
// the run forks or starts does not hold it. A folder that cannot be opened,
// or whose file system refuses locks, runs as it would without one. 0, or
// -1 after a message on standard error.
static int pref_lock()
{
    const char* folder = sdl_pref[0] ? sdl_pref : ".";
    // Held, never closed, until the process ends.
    pref_held = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pref_held < 0 || flock(pref_held, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
        pthread_atfork(nullptr, nullptr, pref_lock_drop);
        return 0;
    }
    std::fprintf(stderr, "the preference folder %s is in use by another run\n",
                 sdl_escaped(folder).c_str());
    return -1;
}

// Reads the script file into sdl_script_text and gives it to the runner.
// 0, or -1 after a message on standard error.
static int script_read(const char* path)
{
    int fd = sdl_file_open_read(path);
    FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!file) {
        if (fd >= 0)
            close(fd);
        std::fprintf(stderr, "cannot read %s\n", sdl_escaped(path).c_str());
        return -1;
    }
    size_t length = std::fread(sdl_script_text, 1, sizeof sdl_script_text - 1, file);
    bool more = length == sizeof sdl_script_text - 1 && std::fgetc(file) != EOF;
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "cannot read %s\n", sdl_escaped(path).c_str());
        return -1;
    }
    // The lines after a cut never run, so the cut is said before the run:
    // a script that ends early must not pass for one that ran whole.
    ScriptCut cut = script_cut(sdl_script_text, length, more);
    std::string shown = sdl_escaped(path);
    if (cut.line && cut.nul)
        std::fprintf(stderr,
                     "script cut: %s: line %d holds a NUL byte; it and the lines after it do not run\n",
                     shown.c_str(), (int)cut.line);
    else if (cut.line)
        std::fprintf(stderr,
                     "script cut: %s: longer than %d bytes; line %d and the lines after it do not run\n",
                     shown.c_str(), SCRIPT_SIZE - 1, (int)cut.line);
    sdl_script_text[cut.length] = 0;
    script_init(sdl_script, sdl_script_text);
    return 0;
}

// The headless run: its images, the boot, one loop pass per frame until
// something ends it, and the common exit. Once the disks have booted, the
// statistics are printed, also for a run that ends before its first frame.
static int headless_run(const SdlCommandLine& line)
{
    for (int i = 0; i < line.image_count; i++)
        sdl_disks_offer(line.images[i], OFFER_GIVEN, sdl_report_headless);
    if (sdl_report_errors)
        return 2;
    if (!sdl_disks_ready()) {
        char missing[256];
        sdl_disks_missing(missing, sizeof missing);
        std::fprintf(stderr, "%s is missing: %s\n", game_def.title, missing);
        return 2;
    }
    if (sdl_boot(machine, sdl_log) != 0)
        return 1;
    int code;
    for (;;) {
        // A signal ends the run as the frame limit does, between frames:
        // the disks, the dump and the statistics are then written whole. So
        // does an output whose reader has gone (a pipe into a program that
        // ended), as its lines reach no one.
        if (sdl_signals_stop() || sdl_signals_output_closed()) {
            code = 0;
            break;
        }
        if (line.options.script_path) {
            int step = sdl_script_step(machine, sdl_script, line.options);
            if (step != -1) {
                code = step;
                break;
            }
        }
        if (line.options.frames && (int32_t)machine.frame_count >= line.options.frames) {
            code = 0;
            break;
        }
        sdl_settings_push(machine, 0);
        if (amiga_run_frame(machine) != 0) {
            code = 1;
            break;
        }
        sdl_flush_disks(machine);
        if (machine.disk_activity != seen) {
            std::fprintf(stderr, "ACCESS %u %u\n", (unsigned)machine.frame_count,
                         (unsigned)(machine.disk_activity - seen));
            seen = machine.disk_activity;
        }
    }
    // Changes to a writable disk that never reached its file are lost, so
    // the run has not ended cleanly; any other code than 0 says so already.
    if (sdl_flush_disks_at_exit(machine) != 0 && code == 0)
        code = 2;
    return sdl_common_exit(machine, line.options, code);
}

// SDL's application entry calls this on the main thread (where the
// platform needs it, SDL_main.h makes it SDL_main).
int main(int argc, char* argv[])
{
    // First of all, so that a signal at any point of the start ends the
    // run as it would end it later, at its first frame.
    sdl_signals_init();
    SDL_SetAppMetadata(game_def.title, nullptr, game_def.id);
    SdlCommandLine line;
    int parsed = sdl_options_parse(argc, argv, line);
    if (parsed != OPTIONS_RUN)
        return parsed;
    SdlOptions& options = line.options;
    if (pref_settle(line.pref) != 0)
        return 2;
    if (pref_lock() != 0)
        return 2;
    static char shot_dir[DEFAULT_PATH_SIZE];
    static char state_path[DEFAULT_PATH_SIZE];
    if (!options.shot_dir) {
        std::snprintf(shot_dir, sizeof shot_dir, "%sshots", sdl_pref);
        options.shot_dir = shot_dir;
    }
    if (!options.state_path) {
        std::snprintf(state_path, sizeof state_path, "%sstate.sav", sdl_pref);
        options.state_path = state_path;
    }
    if (options.script_path && script_read(options.script_path) != 0)
        return 2;
    amiga_init(machine);
    machine.log = sdl_log;
    if (options.no_sprites)
        machine.sprites = 0;
    if (sdl_disks_init(sdl_pref) != 0)
        return 2;
    if (!options.headless)
        return sdl_window_run(machine, line, sdl_script, sdl_pref);
    return headless_run(line);
}
