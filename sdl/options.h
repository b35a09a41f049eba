// The command line: options, image paths, and the usage and help texts.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int OPTIONS_IMAGES = 16; // image paths the command line may give
constexpr int OPTIONS_SCALE_MAX = 32; // largest --scale

// The parsed options, handed to the pieces of the host that the command line
// steers.
struct SdlOptions {
    int32_t headless;       // 1 in a headless run, 0 in a window (set by whoever hands it on)
    int32_t frames;         // --frames N: stop a headless run at frame N; 0 = no limit
    const char* script_path; // --script FILE, or none
    const char* shot_dir;   // --shot-dir DIR; the caller fills in the default
    const char* state_path; // --state PATH; the caller fills in the default
    const char* dump;       // --dump FILE, or none
    int32_t no_sprites;     // --no-sprites: start with sprites hidden
    int32_t no_crt;         // --no-crt: no CRT shader in this window run
    int32_t force_scale;    // --scale N (1-32), or 0
};

// What the command line gives besides the options.
struct SdlCommandLine {
    SdlOptions options;                 // the options
    const char* pref;                   // --pref DIR, or none
    const char* images[OPTIONS_IMAGES]; // the image paths, in command-line order
    int32_t image_count;                // entries used in images
};

// What the parser found.
enum OptionsResult {
    OPTIONS_RUN = -1,  // go on and run
    OPTIONS_HELP = 0,  // -h or --help: the help text is printed; exit 0
    OPTIONS_USAGE = 2, // a usage error: the usage text is printed; exit 2
};

// Parses argv[1] to argv[argc - 1] into line. Prints the help text on
// standard output or the usage text on standard error when the result says
// so; the result is then the exit code.
int sdl_options_parse(int argc, char** argv, SdlCommandLine& line);

void sdl_options_usage(FILE* out);
void sdl_options_help(FILE* out);
