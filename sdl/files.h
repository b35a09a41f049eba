// Whole-file reads and writes for the host: a bounded read into one heap
// buffer, and a write that replaces a file whole where the replacement is
// the same file in all but its bytes, and only a file that this user may
// write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Largest file read whole: far above any disk image or archive of a few,
// far below what would exhaust memory.
constexpr size_t SDL_FILE_LIMIT = 64u << 20;

// errno for something that is neither a regular file nor a folder (a pipe,
// a device, a socket): a value that no system call gives, so that no other
// failure is taken for it.
constexpr int SDL_FILE_NOT_REGULAR = 4096;

// Opens the regular file at path for reading; gives the descriptor, or -1
// with errno set: EISDIR or SDL_FILE_NOT_REGULAR for something that is not
// a regular file, which is refused before it is opened, since opening a pipe
// waits for a writer.
int sdl_file_open_read(const char* path);

// Reads the whole regular file at path into a new heap buffer (std::malloc;
// one byte for an empty file) and gives it and its size. Returns 0, or -1
// with errno set and nothing allocated: ENOENT when there is no such file,
// EFBIG when it holds more than limit bytes (found before anything is read),
// EISDIR or SDL_FILE_NOT_REGULAR for something that is not a regular file,
// EIO when fewer bytes arrive than its size.
int sdl_file_read(const char* path, size_t limit, uint8_t** data, size_t* size);

// Writes size bytes to path, so that the file stays what it was: its owner
// and group, its mode, its access ACL, its inode flags (chattr's) and its
// other names. Where a new file beside it can be made so (always, for a path
// where no file stands yet, but in a folder that keeps every name made in
// it), the bytes go into one, created under a name that no link or file held
// before, within the folder's longest name, and flushed to the disk, which is
// then renamed over path, and the folder flushed too: the old file or the new
// one stands after a crash, never a part of either. Elsewhere (a file of more
// than one name, one whose owner, group, mode, ACL or flags this user cannot
// give a new file, a folder that takes no new file from this user or keeps
// every name made in it, append-only or immutable, a file mounted on its own
// name) the file is written in place from its start, cut to size and flushed,
// as a direct write would write it: a crash can leave it partly written, and
// a write by anyone but root clears its set-user and set-group bits. A new
// file in an append-only folder gets its bytes, reserved and flushed to the
// disk, before it takes its name, so that a failure leaves nothing at path
// (but for a flush of the folder that fails after the name is taken); where
// the file system makes no file without a name, there is no /proc, or the
// link that names it is refused where a direct create could still succeed (a
// security module, a FUSE server), it is made at its own name, as a direct
// write makes it, and a failure can leave it there, empty or partly written;
// a link refused for want of room, by a failing or read-only disk or for a
// name too long fails the write. An immutable folder refuses a new file
// (EPERM). A write in place first reserves the room its bytes need, so that a
// full disk or quota refuses it with the file as it was and none of that room
// kept, and a failure after that (a file-size limit, a failing disk) keeps
// none of it past the file's end either; where the file system reserves no
// room, or writes each overwrite to new room (copy on write: btrfs, ZFS; also
// for a file whose blocks it shares with a copy, as cp --reflink makes on XFS
// too), a full disk can leave it partly written. Where the disk or the quota
// has no file or no room for the new file, the file is written in place only
// where that room can be reserved, and is otherwise left as it was (ENOSPC,
// EDQUOT); a file mounted on its own name from another file system is written
// in place all the same, as the room its folder lacks is not its own. When
// path is a symbolic link, the file it points to is written and the link
// stays. An existing file that this user may not write is refused as a direct
// write would be (EACCES, EROFS), although the folder may let a new file take
// its name; one that is not a regular file is refused (EISDIR for a folder,
// SDL_FILE_NOT_REGULAR for anything else) without being opened. Returns 0, or
// -1 with errno set; after a failure of the replacement the old file at path
// is as it was and the temporary file is gone, unless only the flush of the
// folder failed, after the rename, or a folder whose flags could not be read
// keeps every name made in it.
int sdl_file_write(const char* path, const void* data, size_t size);

// The reason for a failed read or write of these functions, for the user.
const char* sdl_file_reason(int error);

// Opens path to write a stream of bytes into (the chip RAM dump, a
// screenshot), as fopen's "wb" does. A named pipe takes them once it has a
// reader; waiting for one ends, with nullptr and ENXIO, as soon as a signal
// asks the run to end (sdl_signals_stop), also one that came before.
FILE* sdl_file_open_stream(const char* path);
