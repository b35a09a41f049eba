// Whole-file reads and writes for the host: a bounded read into one heap
// buffer, and a write that replaces a file only once the new bytes are all
// on disk, and only a file that this user may write.
#pragma once
#include <cstddef>
#include <cstdint>

// Largest file read whole: far above any disk image or archive of a few,
// far below what would exhaust memory.
constexpr size_t SDL_FILE_LIMIT = 64u << 20;

// Opens the regular file at path for reading; gives the descriptor, or -1
// with errno set: EISDIR or EINVAL for something that is not a regular file
// (a pipe, a device), which is refused before it is opened, since opening a
// pipe waits for a writer.
int sdl_file_open_read(const char* path);

// Reads the whole regular file at path into a new heap buffer (std::malloc;
// one byte for an empty file) and gives it and its size. Returns 0, or -1
// with errno set and nothing allocated: ENOENT when there is no such file,
// EFBIG when it holds more than limit bytes (found before anything is read),
// EISDIR or EINVAL for something that is not a regular file, EIO when fewer
// bytes arrive than its size.
int sdl_file_read(const char* path, size_t limit, uint8_t** data, size_t* size);

// Writes size bytes to path: into a temporary file beside it, created
// under a new name that no link or file held before, given the old file's
// mode, owner and group (as far as this user may give them) and flushed to
// the disk, which is then renamed over path, and the folder flushed too.
// When path is a symbolic link, the file it points to is written that way
// and the link stays. An existing file that this user may not write is
// refused as a direct write would be (EACCES, EROFS), although the folder
// may let a new file take its name. Returns 0, or -1 with errno set; after
// a failure the old file at path is as it was and the temporary file is
// gone, unless only the flush of the folder failed, after the rename.
int sdl_file_write(const char* path, const void* data, size_t size);
