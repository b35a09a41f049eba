// Whole-file reads and writes with POSIX calls.
#include "sdl/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

// Only a regular file has a size to trust and an end: a pipe or a device
// could wait or deliver without end.
static bool regular_file(const struct stat& info)
{
    if (S_ISREG(info.st_mode))
        return true;
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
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

// Creates a file of a name no one else can foresee beside path, for writing
// only, refusing a name that exists in any form (a file, a folder, a
// symbolic link, which is never followed). Its mode is the umask's, as a
// new file's would be; the descriptor, or -1 with errno set.
static int temporary_create(const std::string& path, std::string& temporary)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // Another local user may have planted names beside a file kept in a
    // shared folder; a taken name is only a reason to draw another one.
    for (int tries = 0; tries < 100; tries++) {
        unsigned char random[8];
        if (getrandom(random, sizeof random, 0) != (ssize_t)sizeof random)
            return -1;
        temporary = path + ".";
        for (unsigned char byte : random)
            temporary += digits[byte % 36];
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes all of data to fd and brings it to the disk.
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
    // Flushed to the disk before the rename, so that a crash cannot leave
    // the name pointing at a file whose bytes never arrived.
    return fsync(fd) == 0;
}

// A change of owner that this user may not make (EPERM), or to an owner
// that a user namespace has no name for (EINVAL).
static bool owner_out_of_reach(int error)
{
    return error == EPERM || error == EINVAL;
}

// The owner, group and mode of the file being replaced go to its successor.
// Only root may give a file away, and a user only to a group of theirs:
// what this user may not give stays theirs.
static bool keep_owner_and_mode(int fd, const struct stat& old)
{
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (!owner_out_of_reach(errno))
            return false;
        if (fchown(fd, (uid_t)-1, old.st_gid) != 0 && !owner_out_of_reach(errno))
            return false;
    }
    // After the owner: a change of owner clears the set-user and set-group
    // bits.
    return fchmod(fd, old.st_mode & 07777) == 0;
}

// Brings the folder that holds path to the disk, so that a power cut cannot
// undo the rename that gave the new file its name. A folder that this user
// may not read cannot be opened for that, and some file systems cannot sync
// a folder: the new name then stands as it is. A sync that fails otherwise
// fails the write.
static bool folder_sync(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0                ? "/"
                                                     : path.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    bool ok = fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    int saved = errno;
    close(fd);
    errno = saved;
    return ok;
}

int sdl_file_write(const char* path, const void* data, size_t size)
{
    std::string target;
    if (!link_target(path, target))
        return -1;
    // The folder may let this user put a new file in place of one that they
    // may not write, a file they made read-only to keep it: that file is
    // refused as a direct write would refuse it, for the same reason.
    struct stat old;
    bool replacing = stat(target.c_str(), &old) == 0;
    if (!replacing && errno != ENOENT)
        return -1;
    if (replacing && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return -1;
    std::string temporary;
    int fd = temporary_create(target, temporary);
    if (fd < 0)
        return -1;
    bool ok = !replacing || keep_owner_and_mode(fd, old);
    ok = ok && write_all(fd, data, size);
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && std::rename(temporary.c_str(), target.c_str()) == 0)
        return folder_sync(target) ? 0 : -1;
    if (ok)
        saved = errno;
    unlink(temporary.c_str());
    errno = saved;
    return -1;
}
