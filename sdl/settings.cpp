// The settings table, settings.ini and the host and hack values taken from it.
#include "sdl/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "core/machine/amiga.h"
#include "sdl/escape.h"
#include "sdl/files.h"

static constexpr const char* bools[] = {"0", "1", nullptr};
static constexpr const char* sdl_scale_choices[] = {"integer", "float", nullptr};
static constexpr const char* sdl_stereo_choices[] = {"original", "modern", nullptr};

constexpr GameSetting sdl_settings[SETTING_COUNT] = {
    {"mouse_capture", "Capture the mouse",
     "Off: the system cursor moves the game's pointer and can leave the window.", 0, 0, bools},
    {"scale", "Scale",
     "integer: the largest whole multiple of the Amiga screen that fits the window. "
     "float: the screen fills the window as far as its shape allows.",
     1, 1, sdl_scale_choices},
    {"fullscreen", "Fullscreen",
     "On: the window fills its display, borderless, without changing the video mode. "
     "Alt+Enter switches it too.",
     0, 0, bools},
    {"crt", "CRT screen",
     "On: the crt-vennel shader draws the picture as on a curved CRT monitor, with "
     "scanlines, a shadow mask and glow. Screenshots stay plain.",
     0, 0, bools},
    {"stereo", "Stereo",
     "original: channels 0 and 3 play only on the left, 1 and 2 only on the right, as on "
     "the Amiga. modern: each side also hears the other's sound, softer and a fraction of "
     "a millisecond later, as from two speakers.",
     1, 1, sdl_stereo_choices},
};

// A setting numbered in SdlSettingNo without its row here leaves a row of
// zeros; every row needs its texts and a default among its values.
static constexpr bool settings_rows_complete()
{
    for (const GameSetting& s : sdl_settings) {
        if (!s.id || !s.label || !s.hint || (s.has_choices && !s.choices))
            return false;
        uint32_t values = 2;
        if (s.has_choices) {
            values = 0;
            while (s.choices[values])
                values++;
        }
        if (s.default_value >= values)
            return false;
    }
    return true;
}
static_assert(settings_rows_complete(), "every host setting needs its complete row in sdl_settings");

static IniEntry settings_table[SETTINGS_MAX];
static int settings_count;
static char settings_path[SETTINGS_PATH];
static int sdl_setting_values[SETTING_COUNT];
static int sdl_setting_ready;
static int sdl_scale_n;
static LogFn settings_note;

// Copies at most size - 1 bytes of text (stopping at its NUL) and ends the
// copy with a NUL.
static void copy_cut(char* out, size_t size, const char* text, size_t length)
{
    size_t n = 0;
    while (n < length && n + 1 < size && text[n])
        n++;
    std::memcpy(out, text, n);
    out[n] = 0;
}

static IniEntry* find_entry(const char* key)
{
    for (int i = 0; i < settings_count; i++)
        if (std::strcmp(settings_table[i].key, key) == 0)
            return &settings_table[i];
    return nullptr;
}

static void values_ready()
{
    if (sdl_setting_ready)
        return;
    for (int i = 0; i < SETTING_COUNT; i++)
        sdl_setting_values[i] = (int)sdl_settings[i].default_value;
    sdl_setting_ready = 1;
}

// Stores one key and value, both given with their lengths; the key is cut
// before it is looked up, so a long key always finds its stored form.
static int settings_store(const char* key, size_t key_length, const char* value,
                          size_t value_length)
{
    char cut_key[SETTINGS_KEY];
    char cut_value[SETTINGS_VALUE];
    copy_cut(cut_key, sizeof cut_key, key, key_length);
    copy_cut(cut_value, sizeof cut_value, value, value_length);
    IniEntry* entry = find_entry(cut_key);
    if (entry) {
        if (std::strcmp(entry->value, cut_value) == 0)
            return 0;
        std::memcpy(entry->value, cut_value, sizeof cut_value);
        return 1;
    }
    if (settings_count >= SETTINGS_MAX) {
        std::fprintf(stderr, "settings.ini: more than %d keys\n", SETTINGS_MAX);
        return 0;
    }
    entry = &settings_table[settings_count++];
    std::memcpy(entry->key, cut_key, sizeof cut_key);
    std::memcpy(entry->value, cut_value, sizeof cut_value);
    return 1;
}

int sdl_settings_set(const char* key, const char* value)
{
    return settings_store(key, std::strlen(key), value, std::strlen(value));
}

const char* sdl_settings_get(const char* key)
{
    char cut_key[SETTINGS_KEY];
    copy_cut(cut_key, sizeof cut_key, key, std::strlen(key));
    const IniEntry* entry = find_entry(cut_key);
    return entry ? entry->value : nullptr;
}

static void parse_line(const char* line, size_t length)
{
    if (length && line[length - 1] == '\r')
        length--;
    if (length == 0 || line[0] == '#')
        return;
    const char* equals = static_cast<const char*>(std::memchr(line, '=', length));
    if (!equals || equals == line)
        return;
    size_t key_length = (size_t)(equals - line);
    settings_store(line, key_length, equals + 1, length - key_length - 1);
}

int sdl_settings_load(const char* path)
{
    settings_count = 0;
    settings_path[0] = 0;
    // A cut path would name another file, which the next save would write.
    if (std::strlen(path) >= sizeof settings_path) {
        std::fprintf(stderr, "cannot read %s: %s\n", sdl_escaped(path).c_str(),
                     std::strerror(ENAMETOOLONG));
        return -1;
    }
    std::strcpy(settings_path, path);
    struct stat info;
    if (stat(path, &info) != 0)
        return 0;
    uint8_t* bytes;
    size_t size;
    if (sdl_file_read(path, SDL_FILE_LIMIT, &bytes, &size) != 0) {
        std::fprintf(stderr, "cannot read %s: %s\n", sdl_escaped(path).c_str(),
                     sdl_file_reason(errno));
        return -1;
    }
    const char* text = reinterpret_cast<const char*>(bytes);
    size_t start = 0;
    while (start < size) {
        const char* lf = static_cast<const char*>(std::memchr(text + start, '\n', size - start));
        size_t end = lf ? (size_t)(lf - text) : size;
        parse_line(text + start, end - start);
        start = end + 1;
    }
    std::free(bytes);
    return 0;
}

int sdl_settings_save()
{
    std::string text;
    text.reserve((size_t)settings_count * 80);
    for (int i = 0; i < settings_count; i++) {
        text += settings_table[i].key;
        text += '=';
        text += settings_table[i].value;
        text += '\n';
    }
    if (settings_path[0] == 0 || sdl_file_write(settings_path, text.data(), text.size()) != 0) {
        int error = settings_path[0] ? errno : ENOENT;
        std::fprintf(stderr, "cannot write %s\n", sdl_escaped(settings_path).c_str());
        if (settings_note) {
            char line[128];
            std::snprintf(line, sizeof line, "Settings not saved: %s", sdl_file_reason(error));
            settings_note(line);
        }
        return -1;
    }
    return 0;
}

void sdl_settings_note(LogFn note)
{
    settings_note = note;
}

void sdl_settings_ignoring(const char* key, const char* value)
{
    std::fprintf(stderr, "settings.ini: ignoring %s=%s\n", sdl_escaped(key).c_str(),
                 sdl_escaped(value).c_str());
}

// The value of one setting as the table gives it under key; a text that is
// no value of the setting leaves the default and stays in the table.
static uint32_t setting_read(const GameSetting& setting, const char* key)
{
    const char* text = sdl_settings_get(key);
    if (!text)
        return setting.default_value;
    if (setting.has_choices) {
        for (uint32_t i = 0; i < game_setting_choices(setting); i++)
            if (std::strcmp(setting.choices[i], text) == 0)
                return i;
    } else if (std::strcmp(text, "0") == 0 || std::strcmp(text, "1") == 0) {
        return (uint32_t)(text[0] - '0');
    }
    sdl_settings_ignoring(key, text);
    return setting.default_value;
}

int sdl_setting(int no)
{
    values_ready();
    return no >= 0 && no < SETTING_COUNT ? sdl_setting_values[no] : 0;
}

void sdl_setting_override(int no, int value)
{
    values_ready();
    if (no >= 0 && no < SETTING_COUNT)
        sdl_setting_values[no] = value;
}

void sdl_scale_force(int n)
{
    sdl_scale_n = n;
}

int sdl_scale_forced()
{
    return sdl_scale_n;
}

static uint32_t hack_count()
{
    return game_def.hack_count < MAX_HACKS ? game_def.hack_count : MAX_HACKS;
}

static void hack_key(char* key, size_t size, const GameHack& hack)
{
    std::snprintf(key, size, "hack.%s", hack.setting.id);
}

void sdl_settings_apply(Machine& m, int with_hacks)
{
    values_ready();
    for (int i = 0; i < SETTING_COUNT; i++)
        sdl_setting_values[i] = (int)setting_read(sdl_settings[i], sdl_settings[i].id);
    if (!with_hacks)
        return;
    for (uint32_t i = 0; i < hack_count(); i++) {
        const GameHack& hack = *game_def.hacks[i];
        char key[SETTINGS_KEY + 16];
        hack_key(key, sizeof key, hack);
        game_hack_set(m, i, setting_read(hack.setting, key));
    }
}

void sdl_settings_choose(Machine& m, int is_hack, int no, int value)
{
    values_ready();
    if (no < 0 || (is_hack ? (uint32_t)no >= hack_count() : no >= SETTING_COUNT))
        return;
    const GameSetting& setting = is_hack ? game_def.hacks[no]->setting : sdl_settings[no];
    if (value < 0)
        return;
    const char* text;
    if (setting.has_choices) {
        if ((uint32_t)value >= game_setting_choices(setting))
            return;
        text = setting.choices[value];
    } else {
        if (value > 1)
            return;
        text = bools[value];
    }
    char key[SETTINGS_KEY + 16];
    if (is_hack) {
        if (game_hack_set(m, (uint32_t)no, (uint32_t)value) != 0)
            return;
        hack_key(key, sizeof key, *game_def.hacks[no]);
    } else {
        sdl_setting_values[no] = value;
        if (no == SETTING_SCALE)
            sdl_scale_n = 0;
        std::snprintf(key, sizeof key, "%s", setting.id);
    }
    if (sdl_settings_set(key, text))
        sdl_settings_save();
}

uint32_t sdl_hack_value(Machine& m, int no)
{
    return no >= 0 && (uint32_t)no < hack_count() ? m.hack_values[no] : 0;
}

void sdl_settings_push(Machine& m, int mouse_captured)
{
    m.hide_pointer = game_system_cursor(m) && !mouse_captured ? 1 : 0;
}
