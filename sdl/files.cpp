// Whole-file reads and writes with POSIX calls.
#include "sdl/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include "sdl/signals.h"

// Only a regular file has a size to trust and an end: a pipe or a device
// could wait or deliver without end.
static bool regular_file(const struct stat& info)
{
    if (S_ISREG(info.st_mode))
        return true;
    errno = S_ISDIR(info.st_mode) ? EISDIR : SDL_FILE_NOT_REGULAR;
    return false;
}

int sdl_file_open_read(const char* path)
{
    struct stat info;
    if (stat(path, &info) != 0 || !regular_file(info))
        return -1;
    // Should a pipe take the file's place before the open, the open does not
    // wait for its writer; the check below then refuses it. Reads of a
    // regular file never wait, whatever the flag.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fstat(fd, &info) != 0 || !regular_file(info)) {
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

int sdl_file_read(const char* path, size_t limit, uint8_t** data, size_t* size)
{
    *data = nullptr;
    *size = 0;
    int fd = sdl_file_open_read(path);
    if (fd < 0)
        return -1;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    if (info.st_size < 0 || (uint64_t)info.st_size > limit) {
        close(fd);
        errno = EFBIG;
        return -1;
    }
    size_t length = (size_t)info.st_size;
    auto* buffer = static_cast<uint8_t*>(std::malloc(length ? length : 1));
    if (!buffer) {
        close(fd);
        errno = ENOMEM;
        return -1;
    }
    size_t got = 0;
    while (got < length) {
        ssize_t n = read(fd, buffer + got, length - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int saved = n < 0 ? errno : EIO;
            std::free(buffer);
            close(fd);
            errno = saved;
            return -1;
        }
        got += (size_t)n;
    }
    close(fd);
    *data = buffer;
    *size = length;
    return 0;
}

// The file a write to path lands in: path itself, or, when path is a
// symbolic link, the file at the end of its chain of links (which need not
// exist yet). A rename over the link itself would put a file in its place
// and leave the file it points to unchanged. False with errno set when a
// link cannot be read or the chain is too long.
static bool link_target(const char* path, std::string& target)
{
    target = path;
    // As many links as the system follows in one path before it gives up.
    for (int links = 0; links < 40; links++) {
        struct stat info;
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        std::string link(4096, '\0');
        ssize_t length = readlink(target.c_str(), link.data(), link.size());
        if (length < 0)
            return false;
        if ((size_t)length == link.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        link.resize((size_t)length);
        // A relative link is read from the folder that holds it.
        size_t slash = target.rfind('/');
        if (link[0] != '/' && slash != std::string::npos)
            link = target.substr(0, slash + 1) + link;
        target = link;
    }
    errno = ELOOP;
    return false;
}

// The folder that holds path, and where in path the file's own name starts.
static std::string folder_of(const std::string& path, size_t* name_at = nullptr)
{
    size_t slash = path.rfind('/');
    if (name_at)
        *name_at = slash == std::string::npos ? 0 : slash + 1;
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a file of a name no one else can foresee beside path, for writing
// only, refusing a name that exists in any form (a file, a folder, a
// symbolic link, which is never followed). Its mode is mode less the
// umask; the descriptor, or -1 with errno set.
static int temporary_create(const std::string& path, mode_t mode, std::string& temporary)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // The name is the file's own, a dot and eight random characters; a name
    // near the folder's limit gives up its end to them, though never a part
    // of a UTF-8 character, which a file system may refuse.
    const size_t added = 9;
    size_t name_at;
    long limit = pathconf(folder_of(path, &name_at).c_str(), _PC_NAME_MAX);
    size_t longest = limit > 0 ? (size_t)limit : NAME_MAX;
    size_t kept = path.size() - name_at;
    if (kept + added > longest) {
        kept = longest > added ? longest - added : 0;
        while (kept && ((unsigned char)path[name_at + kept] & 0xC0) == 0x80)
            kept--;
    }
    std::string stem = path.substr(0, name_at + kept) + ".";
    // Another local user may have planted names beside a file kept in a
    // shared folder; a taken name is only a reason to draw another one.
    for (int tries = 0; tries < 100; tries++) {
        unsigned char random[8];
        if (getrandom(random, sizeof random, 0) != (ssize_t)sizeof random)
            return -1;
        temporary = stem;
        for (unsigned char byte : random)
            temporary += digits[byte % 36];
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes all of data to fd from where it stands.
static bool write_all(int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const uint8_t*>(data);
    while (size) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes += n;
        size -= (size_t)n;
    }
    return true;
}

// Closes fd; false with errno set when the close or an earlier step failed,
// the earlier step's errno winning.
static bool close_after(int fd, bool ok)
{
    int saved = errno;
    if (close(fd) != 0 && ok)
        return false;
    errno = saved;
    return ok;
}

// The access ACL is kept as the extended attribute below; its mask shows
// as the mode's group bits.
static const char acl_access[] = "system.posix_acl_access";

// Gives fd the access ACL of the file at path, or none where it has none;
// false where that cannot be done or the old one cannot be read.
static bool keep_acl(int fd, const std::string& path)
{
    std::string acl;
    ssize_t length = lgetxattr(path.c_str(), acl_access, nullptr, 0);
    if (length > 0) {
        acl.resize((size_t)length);
        length = lgetxattr(path.c_str(), acl_access, acl.data(), acl.size());
    }
    if (length > 0)
        return fsetxattr(fd, acl_access, acl.data(), (size_t)length, 0) == 0;
    if (length < 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    // None to copy. A new file takes the default ACL of its folder, which
    // the old one may have been made without.
    return fgetxattr(fd, acl_access, nullptr, 0) < 0 || fremovexattr(fd, acl_access) == 0;
}

// Makes the new file at fd what the old one was: its owner and group, its
// access ACL and its mode. A change of owner is asked for only where the
// new file's differs, so that a file system without one still takes the
// common case, a user's own file. False, with nothing changed that matters,
// where the new file cannot be made the same in every respect: only root
// may give a file away, and a user only to a group of theirs.
static bool made_alike(int fd, const std::string& path, const struct stat& old)
{
    struct stat now;
    if (fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid)
        && fchown(fd, now.st_uid != old.st_uid ? old.st_uid : (uid_t)-1,
                  now.st_gid != old.st_gid ? old.st_gid : (gid_t)-1) != 0)
        return false;
    // The mode after the ACL, which sets the group bits to its mask, and
    // after the owner, whose change clears the set-user and set-group bits.
    if (!keep_acl(fd, path) || fchmod(fd, old.st_mode & 07777) != 0 || fstat(fd, &now) != 0)
        return false;
    // The system may still have dropped a set-group bit that this user may
    // not give.
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid
           && (now.st_mode & 07777) == (old.st_mode & 07777);
}

// Brings the folder that holds path to the disk, so that a power cut cannot
// undo the rename that gave the new file its name. A folder that this user
// may not read cannot be opened for that, and some file systems cannot sync
// a folder: the new name then stands as it is. A sync that fails otherwise
// fails the write.
static bool folder_sync(const std::string& path)
{
    int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    bool ok = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    return close_after(fd, ok);
}

// The answers of a file system that has no inode flags to give; a FUSE
// server may answer a request it does not know with either of the last two.
static bool no_flags(int error)
{
    return error == ENOTTY || error == ENOTSUP || error == EINVAL || error == ENOSYS;
}

// The inode flags of the file at path, those that chattr shows, in flags:
// 0 where the file system keeps none. False where they cannot be read: the
// file cannot be opened for reading, or is no longer the file old.
static bool flags_of(const std::string& path, const struct stat& old, int& flags)
{
    flags = 0;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat now;
    bool ok = fstat(fd, &now) == 0 && now.st_dev == old.st_dev && now.st_ino == old.st_ino;
    if (ok && ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        ok = no_flags(errno);
        flags = 0;
    }
    return close_after(fd, ok);
}

// The inode flags that a file system sets itself, after how it keeps each
// file's bytes (chattr may ask for a few of them, but for a folder, or in
// its own way); every other flag is the user's to keep.
constexpr int FLAGS_OWN = FS_DIRTY_FL | FS_COMPRBLK_FL | FS_ENCRYPT_FL | FS_INDEX_FL | FS_IMAGIC_FL
                          | FS_HUGE_FILE_FL | FS_EXTENT_FL | FS_VERITY_FL | FS_EA_INODE_FL
                          | FS_EOFBLOCKS_FL | FS_INLINE_DATA_FL | FS_CASEFOLD_FL | FS_RESERVED_FL;

// Gives the new file at fd the inode flags of the old one that chattr sets
// (no dump, no access times, no copy on write, direct access), also where it
// took others from its folder; false where it cannot have them. The flags
// the file system sets itself stay as it set them on the new file. An
// append-only or immutable file could not be removed again should the write
// fail.
static bool flags_kept(int fd, int flags)
{
    if (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL))
        return false;
    const int settable = ~FLAGS_OWN;
    int now = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &now) != 0 && !no_flags(errno))
        return false;
    if ((now & settable) == (flags & settable))
        return true;
    int wanted = (now & ~settable) | (flags & settable);
    return ioctl(fd, FS_IOC_SETFLAGS, &wanted) == 0 && ioctl(fd, FS_IOC_GETFLAGS, &now) == 0
           && (now & settable) == (flags & settable);
}

// Whether the folder that holds path keeps every name made in it: an
// append-only or immutable folder lets none be renamed or removed, so a new
// file beside path could neither take its name nor go again. Its attributes
// show that also to a user who may not read the folder; where they do not
// show these two (FUSE, an old kernel), its inode flags are read, and a
// folder whose flags cannot be read is taken to let names go.
static bool folder_keeps_names(const std::string& path)
{
    std::string folder = folder_of(path);
    const uint64_t keeping = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
    struct statx attributes;
    if (statx(AT_FDCWD, folder.c_str(), 0, 0, &attributes) == 0
        && (attributes.stx_attributes_mask & keeping) == keeping)
        return (attributes.stx_attributes & keeping) != 0;
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool keeps = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
                 && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
    close(fd);
    return keeps;
}

enum Replaced { REPLACED, NOT_ALIKE, NO_ROOM, FAILED };

// The answers of a disk or a quota that has no room or no file left.
static bool out_of_room(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

// The answers of a folder that takes no new file where a direct write of
// the file already in it would still succeed.
static bool folder_refuses(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENAMETOOLONG:
        return true;
    default:
        return false;
    }
}

// The answer for a new file beside path, made for the file old, that found
// no file or no room (errno, which is kept): NO_ROOM, the file's own want
// too; or NOT_ALIKE where old is mounted on its own name from another file
// system, whose room the folder's want says nothing of: such a file goes
// in place, as a file mounted on its own name always does.
static Replaced without_room(const std::string& path, const struct stat& old)
{
    int want = errno;
    struct stat folder;
    bool elsewhere = stat(folder_of(path).c_str(), &folder) == 0 && folder.st_dev != old.st_dev;
    // Every file of an overlay whose layers lie on other file systems shows
    // its layer's device, and every folder the overlay's: only a file that
    // is the root of a mount is mounted on its name. Where the system does
    // not tell, the devices alone decide.
    struct statx file;
    if (elsewhere
        && statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &file) == 0
        && (file.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        elsewhere = (file.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    errno = want;
    return elsewhere ? NOT_ALIKE : NO_ROOM;
}

// Removes the new file beside path that a replacement gave up, keeping
// errno.
static void temporary_remove(int fd, const std::string& temporary)
{
    int saved = errno;
    close(fd);
    unlink(temporary.c_str());
    errno = saved;
}

// Writes the bytes into a new file beside path, flushed to the disk, and
// renames it over path. Where a file stands at path (old), the new one is
// made like it before the rename; NOT_ALIKE, with nothing left beside path,
// where it cannot be, where the folder takes no new file from this user
// (closed to them, read-only under a file mounted from elsewhere), or where
// it cannot take the name of a file mounted on its own name: a direct write
// passes by all of these. NOT_ALIKE too, with nothing made, where the folder
// keeps every name made in it, whether a file stands at path or not. NO_ROOM,
// with errno set and nothing left beside path, where the disk or the quota
// has no file or no room for the new one, but for a file mounted on its own
// name from another file system: NOT_ALIKE.
static Replaced replace_whole(const std::string& path, const struct stat* old,
                              const void* data, size_t size)
{
    if (folder_keeps_names(path))
        return NOT_ALIKE;
    int flags = 0;
    if (old && !flags_of(path, *old, flags))
        return NOT_ALIKE;
    std::string temporary;
    // Only this user may read a successor until it has the old file's mode.
    int fd = temporary_create(path, old ? 0600 : 0666, temporary);
    if (fd < 0 && old && out_of_room(errno))
        return without_room(path, *old);
    if (fd < 0)
        return old && folder_refuses(errno) ? NOT_ALIKE : FAILED;
    // The flags before the bytes, so that those that decide how a file keeps
    // its bytes (no copy on write, compression) hold for these too.
    if (old && !flags_kept(fd, flags)) {
        temporary_remove(fd, temporary);
        return NOT_ALIKE;
    }
    // Made alike after the bytes are in: a write by anyone but root clears
    // the set-user and set-group bits.
    bool filled = write_all(fd, data, size);
    if (filled && old && !made_alike(fd, path, *old)) {
        temporary_remove(fd, temporary);
        return NOT_ALIKE;
    }
    // Flushed to the disk before the rename, so that a crash cannot leave
    // the name pointing at a file whose bytes never arrived. A file system
    // that gives room only as it flushes says only here that it has none.
    filled = close_after(fd, filled && fsync(fd) == 0);
    if (filled && std::rename(temporary.c_str(), path.c_str()) == 0)
        return folder_sync(path) ? REPLACED : FAILED;
    int saved = errno;
    unlink(temporary.c_str());
    errno = saved;
    if (!old)
        return FAILED;
    if (!filled)
        return out_of_room(saved) ? without_room(path, *old) : FAILED;
    return saved == EBUSY ? NOT_ALIKE : FAILED;
}

// The answers of a file system that cannot reserve room, or of a sandbox
// or a FUSE server that passes no reservation on.
static bool cannot_reserve(int error)
{
    return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// Gives back the room that fd holds past its end, the disk's last, with a
// cut to its length, where it holds more than before shows: a reservation
// took it, and a failure kept it. Only then: a cut touches the file's
// times, and a full disk is asked again at every frame that changes the
// save disk. Keeps errno, the failure's.
static void room_given_back(int fd, const struct stat& before)
{
    int failure = errno;
    struct stat after;
    if (fstat(fd, &after) == 0 && after.st_blocks > before.st_blocks
        && ftruncate(fd, after.st_size) != 0) {
        // The room stays taken; the failure is still the reason to give.
    }
    errno = failure;
}

// Takes from the disk the room that size bytes of fd (as before shows it)
// need, leaving its bytes and its size alone, so that a disk or a quota
// without that room refuses the write before it changes anything. Where the
// file system cannot reserve room, a write for which no new file had room
// is refused with that answer (room_error), and any other goes on, as a
// direct write would.
static bool room_reserved(int fd, size_t size, const struct stat& before, int room_error)
{
    // An empty range is no range to fallocate; cutting needs no room.
    if (size == 0)
        return true;
    int result;
    do
        result = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, (off_t)size);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return true;
    if (!cannot_reserve(errno)) {
        // A refusal part way keeps the room taken until then.
        room_given_back(fd, before);
        return false;
    }
    if (room_error)
        errno = room_error;
    return room_error == 0;
}

// Writes the bytes over the regular file at path from its start, once room
// for them is reserved, cuts it to their length and flushes it, as a direct
// write would: the file stays the same file, with its owner, ACL, inode
// flags and other names, and its mode but for the set-user and set-group
// bits that a write by anyone but root clears. With create, a file is made
// at path where none stands, as a direct write makes it.
static bool write_in_place(const std::string& path, const void* data, size_t size, int room_error,
                           bool create = false)
{
    // No waiting for a reader, should a pipe have taken the file's place.
    int fd = open(path.c_str(),
                  O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0),
                  0666);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !regular_file(info) || !room_reserved(fd, size, info, room_error))
        return close_after(fd, false);
    // A write that fails once its room is reserved (a file-size limit, a
    // failing disk) gives that room back too.
    bool ok = write_all(fd, data, size) && ftruncate(fd, (off_t)size) == 0 && fsync(fd) == 0;
    if (!ok)
        room_given_back(fd, info);
    return close_after(fd, ok);
}

// The process's umask, from the kernel's account of it; false where that
// cannot be read.
static bool process_umask(mode_t& mask)
{
    FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return false;
    char line[256];
    unsigned value = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status))
        found = std::sscanf(line, "Umask: %o", &value) == 1;
    std::fclose(status);
    mask = (mode_t)value;
    return found;
}

// Gives the unnamed file at fd (info), made in folder with the mode 0666,
// the mode a direct create gives it there. A kernel before Linux 6.0 leaves
// out the umask for an unnamed file on a file system without ACLs, which
// leaves it 0666; any other mode is the umask's or the folder's default
// ACL's, as is 0666 where the folder has such an ACL. Where the umask cannot
// be read, only this user may read and write the file.
static bool umask_applied(int fd, const struct stat& info, const std::string& folder)
{
    if ((info.st_mode & 07777) != 0666 ||
        getxattr(folder.c_str(), "system.posix_acl_default", nullptr, 0) >= 0)
        return true;
    mode_t mask = 0;
    mode_t mode = process_umask(mask) ? 0666 & ~mask : 0600;
    return mode == 0666 || fchmod(fd, mode) == 0;
}

// Makes the file at path, where none stands, in a folder that keeps every
// name made in it: the bytes go into an unnamed file in the folder, with
// their room reserved, and reach the disk before it takes the name, so that
// a failure leaves no file at path that could never go again. Its mode is
// the one a direct create gives it (umask_applied). Where the file system
// makes no unnamed file, there is no /proc to name one by, or the link is
// refused where a direct create could still succeed, the file is made at
// its own name as a direct write makes it; one that has taken the name
// meanwhile is written in place as a direct write would write it.
static bool create_named_last(const std::string& path, const void* data, size_t size)
{
    std::string folder = folder_of(path);
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // A kernel that knows no unnamed files opens the folder itself.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))
        return write_in_place(path, data, size, 0, true);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !umask_applied(fd, info, folder) || !room_reserved(fd, size, info, 0)
        || !write_all(fd, data, size) || fsync(fd) != 0)
        return close_after(fd, false);
    std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
    bool named = linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
    // The bytes are on the disk already, so that the close has nothing left
    // to tell; the link's answer is kept.
    close_after(fd, false);
    if (named)
        return folder_sync(path);
    // A disk that cannot take the name fails the write; any other refusal
    // of the link (a security module's, a FUSE server's), where the folder
    // took the file itself, leaves the direct create.
    if (out_of_room(errno) || errno == EIO || errno == ENAMETOOLONG || errno == EROFS)
        return false;
    return write_in_place(path, data, size, 0, true);
}

int sdl_file_write(const char* path, const void* data, size_t size)
{
    std::string target;
    if (!link_target(path, target))
        return -1;
    struct stat old;
    if (lstat(target.c_str(), &old) != 0) {
        if (errno != ENOENT)
            return -1;
        // An append-only folder still takes this one; an immutable one
        // refuses it.
        Replaced made = replace_whole(target, nullptr, data, size);
        if (made == NOT_ALIKE)
            return create_named_last(target, data, size) ? 0 : -1;
        return made == REPLACED ? 0 : -1;
    }
    // A pipe or a device is never opened, so nothing waits on it, and never
    // replaced by a regular file.
    if (!regular_file(old))
        return -1;
    // The folder may let this user put a new file in place of one that they
    // may not write, a file they made read-only to keep it: that file is
    // refused as a direct write would refuse it, for the same reason.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return -1;
    // A file of more than one name stays one file for all of them.
    Replaced replaced = old.st_nlink == 1 ? replace_whole(target, &old, data, size) : NOT_ALIKE;
    if (replaced == NOT_ALIKE || replaced == NO_ROOM)
        return write_in_place(target, data, size, replaced == NO_ROOM ? errno : 0) ? 0 : -1;
    return replaced == REPLACED ? 0 : -1;
}

const char* sdl_file_reason(int error)
{
    return error == SDL_FILE_NOT_REGULAR ? "not a regular file" : std::strerror(error);
}

FILE* sdl_file_open_stream(const char* path)
{
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISFIFO(info.st_mode))
        return std::fopen(path, "wb");
    // Opened for writing, a pipe without a reader waits for one, and the
    // run's signal handlers let that wait go on after them: the open is
    // tried again instead, until a reader comes or a signal does.
    for (;;) {
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, 0666);
        if (fd >= 0) {
            // The reader is there: the writes wait for it as fopen's would.
            int flags = fcntl(fd, F_GETFL);
            FILE* file = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0
                             ? fdopen(fd, "wb")
                             : nullptr;
            if (!file)
                close_after(fd, false);
            return file;
        }
        if (errno != ENXIO || sdl_signals_stop())
            return nullptr;
        // A signal cuts the pause short.
        struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}
