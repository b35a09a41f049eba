// Whole-file reads and writes with POSIX calls.
#include "sdl/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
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

int sdl_file_write(const char* path, const void* data, size_t size)
{
    std::string target;
    if (!link_target(path, target))
        return -1;
    path = target.c_str();
    std::string temporary = target + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return -1;
    bool ok = std::fwrite(data, 1, size, file) == size;
    // Flushed to the disk before the rename, so that a crash cannot leave
    // the name pointing at a file whose bytes never arrived.
    ok = ok && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    int saved = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && std::rename(temporary.c_str(), path) == 0)
        return 0;
    if (ok)
        saved = errno;
    std::remove(temporary.c_str());
    errno = saved;
    return -1;
}
