// Disk image files: the 901,120-byte images inside a raw ADF, a gzip
// compressed ADF (.adz, .gz) or a ZIP archive of those, and which of the
// game's disk roles an image fills.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sdl/dumps.h"

constexpr int IMAGE_MAX = 16; // images one file may hold

// One image taken from a file.
struct ExpandedImage {
    char name[256];    // the file's name, or archive:member for a ZIP member
    uint8_t* data;     // the 901,120-byte image (std::malloc), or none
    char message[128]; // why there is no image; empty otherwise
};

// Which role an image fills.
struct ImageIdentity {
    int32_t role;      // disk role (row of the game's disk table), -1 for none
    int32_t kind;      // DumpKind
    const char* name;  // the known dump's name, or none
    const char* set;   // the known dump's set note, or none
    char message[192]; // why there is no role; empty otherwise
};

// Turns the bytes of the file at path into images. Takes over bytes (a
// std::malloc buffer of size bytes): keeps it as an image or frees it.
// Returns the number of records filled (some may have no data and carry a
// message instead), or -1 with the reason in error.
int sdl_image_expand(const char* path, uint8_t* bytes, size_t size,
                     ExpandedImage images[IMAGE_MAX], char* error, size_t error_size);

// The first row of the known-dump table for the CRC-32 of a 901,120-byte
// image, or none.
const KnownDump* sdl_image_known_dump(const uint8_t* image);

// Identifies a 901,120-byte image: by the known-dump table, else by the
// identifier functions of the read-only roles.
void sdl_image_identify(const uint8_t* image, ImageIdentity& identity);
