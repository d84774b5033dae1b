#include "common/regular_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* RegularFileOpen(const char* path, const char* mode) {
    if (!path || !mode || mode[0] != 'r') {
        errno = EINVAL;
        return nullptr;
    }
    const int access = std::strchr(mode, '+') ? O_RDWR : O_RDONLY;
    // Without O_NONBLOCK the open of a FIFO waits for a writer, and some devices wait for their line.
    const int fd = open(path, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    int refused = 0;
    if (fstat(fd, &info) != 0)
        refused = errno;
    else if (!S_ISREG(info.st_mode))
        refused = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
    if (!refused) {
        // A regular file never blocks; the flag is cleared only so that the descriptor reads as usual.
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) refused = errno;
    }
    std::FILE* file = refused ? nullptr : fdopen(fd, mode);
    if (!file) {
        if (!refused) refused = errno;
        close(fd);
        errno = refused;
    }
    return file;
}
