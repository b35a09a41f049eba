// system_cursor: no hooks; the host reads its value to show its own cursor
// and hide the game's pointer sprites.
#include "game/vorthane.h"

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
