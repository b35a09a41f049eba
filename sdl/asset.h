// Files compiled into the program as named byte arrays.
#pragma once
#include <cstdint>

// One named byte array. A table of them ends with a row whose name is none
// (its data none and its size 0).
struct SdlAsset {
    const char* name;          // file name without any directory, e.g. "menu.rml"
    const unsigned char* data; // the file's bytes, unchanged
    uint32_t size;             // bytes at data
};

// The game's own menu files, found before the shared files of the same name.
extern const SdlAsset sdl_menu_game[];
// The video output's shaders; row 0 is the CRT fragment shader crt-vennel,
// without its version line.
extern const SdlAsset sdl_video_shaders[];
