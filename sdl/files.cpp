// Whole-file reads and writes with POSIX calls.
#include "sdl/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int sdl_file_read(const char* path, size_t limit, uint8_t** data, size_t* size)
{
    *data = nullptr;
    *size = 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    // Only a regular file has a size to trust: a pipe or a device could
    // deliver without end.
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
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

int sdl_file_write(const char* path, const void* data, size_t size)
{
    std::string temporary = std::string(path) + ".tmp";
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
