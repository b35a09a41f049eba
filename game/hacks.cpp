// The game's hacks as the menu offers them. All three are on/off and on by
// default (the menu's "modern" side). keep_pointer and space_advance have no
// hooks yet, so switching them changes nothing in the game; system_cursor
// needs none, as the host reads its value.
#include "game/vorthane.h"

const GameHack vorthane_hack_keep_pointer = {
    .setting = {
        .id = "keep_pointer",
        .label = "Keep the pointer when Advance Time ends",
        .hint = "Original: the click that ends Advance Time moves the pointer right. "
                "Modern: the pointer stays where the player left it.",
        .has_choices = 0,
        .default_value = 1,
        .choices = nullptr,
    },
    .hooks = nullptr,
    .hook_count = 0,
    .per_frame = nullptr,
};

const GameHack vorthane_hack_space_advance = {
    .setting = {
        .id = "space_advance",
        .label = "Space starts and stops Advance Time",
        .hint = "On the main screen Space does what the top-left icon does; "
                "during Advance Time it stops it, like a click.",
        .has_choices = 0,
        .default_value = 1,
        .choices = nullptr,
    },
    .hooks = nullptr,
    .hook_count = 0,
    .per_frame = nullptr,
};

const GameHack vorthane_hack_system_cursor = {
    .setting = {
        .id = "system_cursor",
        .label = "Use the system cursor",
        .hint = "Original: the game draws its own pointer and hides it on some screens, "
                "such as during Advance Time. Modern: the system cursor stays shown over "
                "the game and the game's pointer is not drawn. With Capture the mouse on, "
                "the game's pointer is drawn as in the original.",
        .has_choices = 0,
        .default_value = 1,
        .choices = nullptr,
    },
    .hooks = nullptr,
    .hook_count = 0,
    .per_frame = nullptr,
};

const GameHack* const vorthane_hacks[3] = {
    &vorthane_hack_keep_pointer,
    &vorthane_hack_space_advance,
    &vorthane_hack_system_cursor,
};
