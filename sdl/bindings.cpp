// The binding table, its defaults, settings.ini's bind and bind_pad, the
// menu's edits and the held keys.
#include "sdl/bindings.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_keyboard.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/hooks/game.h"
#include "sdl/settings.h"

constexpr int BIND_NAME = 32; // bytes of an input name in a stored item, with its NUL

static const char* const bind_ids[BIND_JOY_COMMANDS] = {
    "joy_up", "joy_down", "joy_left", "joy_right", "joy_fire", "joy_fire2",
};
static const char* const bind_labels[BIND_JOY_COMMANDS] = {
    "Joystick up", "Joystick down", "Joystick left", "Joystick right", "Joystick fire",
    "Joystick button 2",
};
static const uint8_t bind_joy[BIND_JOY_COMMANDS] = {1, 2, 4, 8, 16, 32};

// The defaults of a game with a joystick port: keys, then controller buttons.
static const Binding bind_defaults[] = {
    {82, 0},             // up arrow
    {81, 1},             // down arrow
    {80, 2},             // left arrow
    {79, 3},             // right arrow
    {228, 4},            // right Ctrl
    {224, 4},            // left Ctrl
    {44, 5},             // space
    {BIND_PAD + 0, 4},   // south (A)
    {BIND_PAD + 1, 5},   // east (B)
    {BIND_PAD + 2, 4},   // west (X)
    {BIND_PAD + 3, 4},   // north (Y)
};

static Binding bind_table[BIND_MAX];
static int bind_count = -1; // -1 until the table has been built
static uint8_t bind_held[BIND_KEYS]; // by scancode: the key of a joystick binding is down

int sdl_commands_first()
{
    return game_def.joysticks ? 0 : BIND_JOY_COMMANDS;
}

int sdl_commands_end()
{
    return BIND_JOY_COMMANDS + (int)game_def.command_count;
}

static bool command_valid(int command)
{
    return command >= sdl_commands_first() && command < sdl_commands_end();
}

static const char* command_id(int command)
{
    return command < BIND_JOY_COMMANDS ? bind_ids[command]
                                       : game_def.commands[command - BIND_JOY_COMMANDS].id;
}

const char* sdl_command_label(int command)
{
    if (command >= 0 && command < BIND_JOY_COMMANDS)
        return bind_labels[command];
    if (command >= BIND_JOY_COMMANDS && command < sdl_commands_end())
        return game_def.commands[command - BIND_JOY_COMMANDS].label;
    return "";
}

int sdl_command_pad(int command)
{
    return command >= 0 && command < BIND_JOY_COMMANDS;
}

int sdl_bindings_pad_button(int button)
{
    return button >= 0 && button < BIND_PAD_BUTTONS && button != SDL_GAMEPAD_BUTTON_GUIDE &&
           (button < SDL_GAMEPAD_BUTTON_DPAD_UP || button > SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
}

int sdl_menu_key()
{
    return game_def.menu_key ? (int)game_def.menu_key : (int)SDL_SCANCODE_F1;
}

static bool is_pad(int input)
{
    return input >= BIND_PAD;
}

// Whether the input may be bound to the command.
static bool binding_valid(int input, int command)
{
    if (!command_valid(command))
        return false;
    if (is_pad(input))
        return sdl_bindings_pad_button(input - BIND_PAD) && sdl_command_pad(command);
    return input >= 1 && input < BIND_KEYS;
}

static int find_input(const Binding* table, int count, int input)
{
    for (int i = 0; i < count; i++)
        if (table[i].input == input)
            return i;
    return -1;
}

// Appends unless the input is bound already or the table is full.
static void table_add(Binding* table, int& count, int input, int command)
{
    if (count < BIND_MAX && find_input(table, count, input) < 0)
        table[count++] = {input, command};
}

// The keyboard defaults: the joystick keys, then each command's two keys.
static void defaults_keys(Binding* table, int& count)
{
    if (game_def.joysticks)
        for (const Binding& b : bind_defaults)
            if (!is_pad(b.input))
                table_add(table, count, b.input, b.command);
    for (uint32_t i = 0; i < game_def.command_count; i++)
        for (uint16_t key : game_def.commands[i].default_keys)
            if (key >= 1 && key < BIND_KEYS)
                table_add(table, count, key, BIND_JOY_COMMANDS + (int)i);
}

static void defaults_pad(Binding* table, int& count)
{
    if (game_def.joysticks)
        for (const Binding& b : bind_defaults)
            if (is_pad(b.input))
                table_add(table, count, b.input, b.command);
}

static void bind_defaults_all()
{
    bind_count = 0;
    defaults_keys(bind_table, bind_count);
    defaults_pad(bind_table, bind_count);
}

static void bind_ready()
{
    if (bind_count < 0)
        bind_defaults_all();
}

// The input an item's name gives: for a key a decimal scancode 1-511, for
// a controller a bindable button's SDL name; -1 for anything else.
static int item_input(const char* name, bool pad)
{
    if (pad) {
        SDL_GamepadButton button = SDL_GetGamepadButtonFromString(name);
        return sdl_bindings_pad_button(button) ? BIND_PAD + button : -1;
    }
    if (!std::isdigit((unsigned char)name[0]))
        return -1;
    int value = 0;
    for (const char* p = name; *p; p++) {
        if (!std::isdigit((unsigned char)*p))
            return -1;
        value = value * 10 + (*p - '0');
        if (value >= BIND_KEYS)
            return -1;
    }
    return value >= 1 ? value : -1;
}

static int item_command(const char* id, size_t length)
{
    for (int c = sdl_commands_first(); c < sdl_commands_end(); c++)
        if (std::strlen(command_id(c)) == length && std::memcmp(command_id(c), id, length) == 0)
            return c;
    return -1;
}

// Adds the items of one stored value; false at the first item that cannot
// be used (the items read so far stay in the table for the caller to drop).
static bool parse_value(const char* value, bool pad, Binding* table, int& count)
{
    int first = count;
    const char* p = value;
    for (;;) {
        while (*p == ' ')
            p++;
        if (!*p)
            return true;
        const char* name = p;
        while (*p && *p != ':' && *p != ' ')
            p++;
        if (*p != ':' || p - name >= BIND_NAME || count >= BIND_MAX)
            return false;
        char name_text[BIND_NAME];
        std::memcpy(name_text, name, (size_t)(p - name));
        name_text[p - name] = 0;
        const char* id = ++p;
        while (*p && *p != ' ')
            p++;
        int input = item_input(name_text, pad);
        int command = item_command(id, (size_t)(p - id));
        if (input < 0 || command < 0 || (pad && !sdl_command_pad(command)) ||
            find_input(table + first, count - first, input) >= 0)
            return false;
        table[count++] = {input, command};
    }
}

// Reads one key into the table: its items, or its kind's defaults when it
// is absent or holds an item that cannot be used.
static void load_key(const char* key, bool pad, Binding* table, int& count)
{
    const char* value = sdl_settings_get(key);
    if (value) {
        int first = count;
        if (parse_value(value, pad, table, count))
            return;
        sdl_settings_ignoring(key, value);
        count = first;
    }
    if (pad)
        defaults_pad(table, count);
    else
        defaults_keys(table, count);
}

void sdl_bindings_apply()
{
    Binding table[BIND_MAX];
    int count = 0;
    load_key("bind", false, table, count);
    load_key("bind_pad", true, table, count);
    std::memcpy(bind_table, table, sizeof table);
    bind_count = count;
}

// The stored text of one kind of binding; false when an item did not fit
// (the text then ends before it).
static bool bind_text(const Binding* table, int count, bool pad, char* out, size_t size)
{
    size_t length = 0;
    out[0] = 0;
    for (int i = 0; i < count; i++) {
        if (is_pad(table[i].input) != pad)
            continue;
        const char* separator = length ? " " : "";
        int n;
        if (pad)
            n = std::snprintf(out + length, size - length, "%s%s:%s", separator,
                              SDL_GetGamepadStringForButton(
                                  (SDL_GamepadButton)(table[i].input - BIND_PAD)),
                              command_id(table[i].command));
        else
            n = std::snprintf(out + length, size - length, "%s%d:%s", separator, table[i].input,
                              command_id(table[i].command));
        if (n < 0 || (size_t)n >= size - length) {
            out[length] = 0;
            return false;
        }
        length += (size_t)n;
    }
    return true;
}

static bool table_fits(const Binding* table, int count)
{
    char text[BIND_TEXT];
    return bind_text(table, count, false, text, sizeof text) &&
           bind_text(table, count, true, text, sizeof text);
}

static void bind_store()
{
    char keys[BIND_TEXT];
    char pads[BIND_TEXT];
    bind_text(bind_table, bind_count, false, keys, sizeof keys);
    bind_text(bind_table, bind_count, true, pads, sizeof pads);
    int changed = sdl_settings_set("bind", keys);
    changed |= sdl_settings_set("bind_pad", pads);
    if (changed)
        sdl_settings_save();
}

int sdl_bindings_count()
{
    bind_ready();
    return bind_count;
}

const Binding* sdl_bindings_get(int i)
{
    bind_ready();
    return i >= 0 && i < bind_count ? &bind_table[i] : nullptr;
}

int sdl_bindings_add(int input, int command)
{
    bind_ready();
    if (!binding_valid(input, command))
        return -1;
    Binding table[BIND_MAX];
    std::memcpy(table, bind_table, sizeof table);
    int count = bind_count;
    int at = find_input(table, count, input);
    if (at >= 0)
        table[at].command = command;
    else if (count < BIND_MAX)
        table[count++] = {input, command};
    else
        return -1;
    // Many long command ids could outgrow the stored text; such a binding
    // would be lost at the next start, so it is not made.
    if (!table_fits(table, count))
        return -1;
    std::memcpy(bind_table, table, sizeof table);
    bind_count = count;
    bind_store();
    return 0;
}

void sdl_bindings_remove(int input)
{
    bind_ready();
    int at = find_input(bind_table, bind_count, input);
    if (at < 0)
        return;
    std::memmove(&bind_table[at], &bind_table[at + 1], (size_t)(bind_count - at - 1) * sizeof(Binding));
    bind_count--;
    if (input >= 1 && input < BIND_KEYS)
        bind_held[input] = 0;
    bind_store();
}

void sdl_bindings_reset()
{
    bind_defaults_all();
    bind_store();
}

void sdl_bindings_name(int input, char* buffer, size_t size)
{
    if (!size)
        return;
    if (is_pad(input)) {
        const char* name = input - BIND_PAD < BIND_PAD_BUTTONS
                               ? SDL_GetGamepadStringForButton((SDL_GamepadButton)(input - BIND_PAD))
                               : nullptr;
        if (!name)
            name = "?";
        std::snprintf(buffer, size, "Pad %s", name);
        if (std::strlen(name) == 1 && size > 5)
            buffer[4] = (char)std::toupper((unsigned char)buffer[4]);
        return;
    }
    const char* name = input >= 1 ? SDL_GetScancodeName((SDL_Scancode)input) : "";
    if (name && name[0])
        std::snprintf(buffer, size, "%s", name);
    else
        std::snprintf(buffer, size, "Key %d", input);
}

int sdl_bindings_key(int scancode, int down)
{
    bind_ready();
    if (scancode < 1 || scancode >= BIND_KEYS)
        return 0;
    int at = find_input(bind_table, bind_count, scancode);
    if (at < 0 || bind_table[at].command >= BIND_JOY_COMMANDS)
        return 0;
    bind_held[scancode] = down ? 1 : 0;
    return 1;
}

int sdl_bindings_amiga_key(int scancode)
{
    bind_ready();
    int at = find_input(bind_table, bind_count, scancode);
    if (at < 0 || bind_table[at].command < BIND_JOY_COMMANDS)
        return -1;
    return game_def.commands[bind_table[at].command - BIND_JOY_COMMANDS].raw_key;
}

void sdl_bindings_release()
{
    std::memset(bind_held, 0, sizeof bind_held);
}

uint32_t sdl_bindings_joystick()
{
    bind_ready();
    uint32_t bits = 0;
    for (int i = 0; i < bind_count; i++) {
        const Binding& b = bind_table[i];
        if (!is_pad(b.input) && b.command < BIND_JOY_COMMANDS && bind_held[b.input])
            bits |= bind_joy[b.command];
    }
    return bits;
}

uint32_t sdl_bindings_gamepad(SDL_Gamepad* gamepad)
{
    bind_ready();
    uint32_t bits = 0;
    for (int i = 0; i < bind_count; i++) {
        const Binding& b = bind_table[i];
        if (is_pad(b.input) && b.command < BIND_JOY_COMMANDS &&
            SDL_GetGamepadButton(gamepad, (SDL_GamepadButton)(b.input - BIND_PAD)))
            bits |= bind_joy[b.command];
    }
    return bits;
}
