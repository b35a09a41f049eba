// The command line: options, image paths, and the usage and help texts.
#include "sdl/options.h"

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_scancode.h>

#include <cstdlib>
#include <cstring>

#include "core/hooks/game.h"

// SDL's name of a scancode; 0 for the menu key means F1.
static const char* key_name(uint16_t scancode)
{
    return SDL_GetScancodeName((SDL_Scancode)scancode);
}

static const char* menu_key_name()
{
    return key_name(game_def.menu_key ? game_def.menu_key : (uint16_t)SDL_SCANCODE_F1);
}

// --frames takes any text: what is not a number counts as 0, and numbers
// beyond the range of a frame count are held at its ends.
static int32_t frames_value(const char* text)
{
    // Parsing stops at the first character that is not part of a number, so "12abc" gives 12 and
    // "abc" gives 0. Text beyond the range of long comes back as its nearest end.
    long value = std::strtol(text, nullptr, 10);
    // Where long has 64 bits, "3000000000" is held at 2147483647 here. Where it has 32, strtol has
    // already done the same.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return (int32_t)value;
}

// --scale N: only digits, 1 to OPTIONS_SCALE_MAX; 0 for anything else.
static int32_t scale_value(const char* text)
{
    if (!*text)
        return 0;
    int32_t value = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9')
            return 0;
        // The check after each digit leaves at most 32 for the next step, so value can reach 329
        // at most and cannot overflow. "33" goes 3, then 33, and is refused, while "032" passes as
        // 32.
        value = value * 10 + (*p - '0');
        if (value > OPTIONS_SCALE_MAX)
            return 0;
    }
    return value;
}

// Works in one pass from left to right, and the first help request or error ends it, so "--scale
// 99 --help" gives the usage text. On such an early return, line holds whatever was read before
// it. When an option is repeated, the last one wins.
int sdl_options_parse(int argc, char** argv, SdlCommandLine& line)
{
    // Clears whatever the caller left in line, so that an option not given reads as 0 or null.
    line = SdlCommandLine{};
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        // Has to come before the test for paths: "-h" has a single dash and would otherwise be
        // taken as an image.
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            sdl_options_help(stdout);
            return OPTIONS_HELP;
        }
        // Whatever does not start with two dashes is a path, even "-x" or an empty argument.
        if (std::strncmp(arg, "--", 2) != 0) {
            // Checked before the store, so a 17th path ends in a usage error instead of a write
            // past the end of images.
            if (line.image_count == OPTIONS_IMAGES) {
                sdl_options_usage(stderr);
                return OPTIONS_USAGE;
            }
            // Stores the pointer from argv, not a copy, so argv must outlive line. The same holds
            // for the other text values.
            line.images[line.image_count++] = arg;
            continue;
        }
        SdlOptions& o = line.options;
        if (std::strcmp(arg, "--headless") == 0) {
            o.headless = 1;
            continue;
        }
        if (std::strcmp(arg, "--no-sprites") == 0) {
            o.no_sprites = 1;
            continue;
        }
        if (std::strcmp(arg, "--no-crt") == 0) {
            o.no_crt = 1;
            continue;
        }
        // The rest take the next argument, whatever it is.
        static const char* const with_value[] = {"--frames", "--script", "--shot-dir", "--state",
                                                 "--pref",   "--dump",   "--scale"};
        // The position in with_value, which the case numbers below rely on: reordering the table
        // means renumbering the cases.
        int which = -1;
        for (int k = 0; k < (int)(sizeof with_value / sizeof with_value[0]); k++)
            if (std::strcmp(arg, with_value[k]) == 0)
                which = k;
        // Catches both an unknown option and a known one that stands last, with no value after it.
        if (which < 0 || i + 1 >= argc) {
            sdl_options_usage(stderr);
            return OPTIONS_USAGE;
        }
        // Steps over the value so that the loop does not read it again as an option or image. In
        // "--frames --headless" the second word is the value: frames becomes 0 and headless stays
        // off.
        const char* value = argv[++i];
        switch (which) {
        case 0: o.frames = frames_value(value); break;
        case 1: o.script_path = value; break;
        case 2: o.shot_dir = value; break;
        case 3: o.state_path = value; break;
        case 4: line.pref = value; break;
        case 5: o.dump = value; break;
        // Reached just for index 6, --scale. A name added to the table needs a case of its own, or
        // its value would be read as a scale.
        default:
            o.force_scale = scale_value(value);
            // 0 can stand for a bad value because "--scale 0" is itself refused. After a
            // successful parse, 0 therefore means that the option was not given.
            if (!o.force_scale) {
                sdl_options_usage(stderr);
                return OPTIONS_USAGE;
            }
            break;
        }
    }
    return OPTIONS_RUN;
}

void sdl_options_usage(FILE* out)
{
    std::fprintf(out,
                 "usage: %s [-h | --help] [--headless] [--frames N] [--script FILE] [--shot-dir DIR]\n"
                 "          [--state PATH] [--pref DIR] [--dump FILE] [--no-sprites] [--no-crt] [--scale N]\n"
                 "          <image>...\n"
                 "Run '%s --help' for what each argument does.\n",
                 game_def.id, game_def.id);
}

static void help_disks(FILE* out)
{
    // The 16 is plain text and has to be kept in step with OPTIONS_IMAGES by hand.
    std::fprintf(out,
                 "%s, Oskavelle\n"
                 "\n"
                 "usage: %s [options] [image...]\n"
                 "\n"
                 "Images\n"
                 "  Up to 16 disk images (.adf, .adz, .gz or .zip), in any order. Each is\n"
                 "  identified by its CRC-32 and fills the disk it matches. This game reads:\n"
                 "   ",
                 game_def.title, game_def.id);
    // Counts the labels printed rather than the table rows, so that no comma comes first when the
    // table starts with a writable disk. Read-only A, writable S and read-only B print as "A, B".
    int shown = 0;
    for (uint32_t r = 0; r < game_def.disk_count; r++)
        if (!game_def.disk_table[r].writable)
            std::fprintf(out, "%s %s", shown++ ? "," : "", game_def.disk_table[r].label);
    std::fputc('\n', out);
    // A second pass, so that the lines on writable disks follow the finished list wherever those
    // disks stand in the table.
    for (uint32_t r = 0; r < game_def.disk_count; r++)
        if (game_def.disk_table[r].writable)
            std::fprintf(out, "  %s is not given: it is kept in <pref>%s.adf.\n",
                         game_def.disk_table[r].label, game_def.disk_table[r].id);
}

// Its first lines continue the Images section that help_disks begins, and its last line opens the
// key list that help_keys goes on with.
static void help_options(FILE* out)
{
    // The arguments must match the order of the conversions in the text: menu key, id twice,
    // largest scale, menu key again.
    std::fprintf(
        out,
        "  In a window, images can also be dropped on it or opened from the menu\n"
        "  (%s), and the paths are remembered in <pref>settings.ini.\n"
        "\n"
        "Options\n"
        "  -h, --help       show this help and exit\n"
        "  --headless       no window, audio or pacing: run as fast as the host\n"
        "                   allows. The images given must hold the disks the game\n"
        "                   boots from, and each must be usable; settings.ini is\n"
        "                   neither read nor written and every hack is off unless\n"
        "                   the script turns it on\n"
        "  --frames N       headless: stop with exit 0 at frame N (0: no limit)\n"
        "  --script FILE    drive the game with an input script of at most 65535\n"
        "                   bytes (docs/runtime.md, \"Input scripts\"); in a window\n"
        "                   the script alone moves the pointer and hacks stay off\n"
        "  --shot-dir DIR   where screenshots go (F12, a script's 'shot');\n"
        "                   default <pref>shots\n"
        "  --state PATH     the save-state file (quick save / load, a script's 'state');\n"
        "                   default <pref>state.sav\n"
        "  --pref DIR       the folder for settings, writable disks, shots and\n"
        "                   states, created if missing; default\n"
        "                   $XDG_DATA_HOME/Oskavelle/%s/ where XDG_DATA_HOME is an\n"
        "                   absolute path, else $HOME/.local/share/Oskavelle/%s/\n"
        "                   where HOME is one\n"
        "  --dump FILE      write chip RAM (512 KB) to FILE at exit\n"
        "  --no-sprites     start with sprites hidden (a script's 'sprites on' shows\n"
        "                   them again)\n"
        "  --no-crt         window: draw the plain picture whatever the 'crt' setting\n"
        "                   says, until it is changed in the menu\n"
        "  --scale N        window: open at N times the game's view, N from 1 to %d,\n"
        "                   and draw at that whole multiple, or the largest that fits;\n"
        "                   overrides the 'scale' setting until it is changed in the menu\n"
        "\n"
        "Keys in the window\n"
        "  %-16s menu (disks, settings and hacks); pauses the game\n",
        menu_key_name(), game_def.id, game_def.id, OPTIONS_SCALE_MAX, menu_key_name());
}

static void help_keys(FILE* out)
{
    if (!game_def.no_state_keys)
        std::fprintf(out, "  F5 / F9          save / load the state file\n");
    std::fprintf(out, "  F12              screenshot into the shot directory\n"
                      "  Alt+Enter        fullscreen on or off\n");
    if (game_def.joysticks)
        std::fprintf(out,
                     "  bound keys       the joystick in port 2, bound on the menu's Controls page;\n"
                     "                   by default the arrows, Ctrl (fire) and Space (button 2)\n"
                     "  a controller     also the joystick in port 2: left stick or D-pad, and the\n"
                     "                   bound buttons, by default A, X or Y fire and B is button 2\n"
                     "                   (any button fires on a plain joystick)\n");
    // Printed in addition to the lines above, since a game with two joysticks passes both tests.
    if (game_def.joysticks > 1)
        std::fprintf(out,
                     "  2nd controller   the joystick in port 1, for player 2, in place of the mouse\n");
    for (uint32_t i = 0; i < game_def.command_count; i++) {
        const GameCommand& command = game_def.commands[i];
        // A pair of names too long for this buffer is cut by snprintf, not written past its end.
        char keys[64];
        // Either slot may be 0 for no key. A lone key is shown without a comma whichever slot it
        // is in, and with neither the column stays blank.
        uint16_t first = command.default_keys[0], second = command.default_keys[1];
        if (first && second)
            std::snprintf(keys, sizeof keys, "%s, %s", key_name(first), key_name(second));
        else if (first || second)
            std::snprintf(keys, sizeof keys, "%s", key_name(first ? first : second));
        else
            keys[0] = 0;
        // Pads the keys to 16 characters, so the label starts in the same column as the texts
        // above. Longer key names push it to the right.
        std::fprintf(out, "  %-16s %s, bound on the menu's Controls page\n", keys, command.label);
    }
}

// The order of the calls matters, as each part prints on from where the one before it stopped.
void sdl_options_help(FILE* out)
{
    help_disks(out);
    help_options(out);
    help_keys(out);
    std::fprintf(out,
                 "\n"
                 "Exit codes\n"
                 "  0 normal end, also by SIGINT, SIGTERM or SIGHUP; 1 fatal runtime error;\n"
                 "  2 usage, image or script error, or the preference folder unusable or\n"
                 "  in use by another run; 3 script timeout\n");
}
