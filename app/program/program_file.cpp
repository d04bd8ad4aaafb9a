#include "app/program/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool Program_ReadFile(const std::string& path, uint64_t limit, std::string* text, std::string* problem) {
    // Non-blocking, so a pipe with no writer is refused below instead of
    // holding the open.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *problem = "cannot read " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (!ok) {
        *problem = "cannot read " + path + " (" + std::strerror(errno) + ")";
    } else if (!S_ISREG(info.st_mode)) {
        *problem = path + " is not a regular file";
        ok = false;
    } else if (uint64_t(info.st_size) > limit) {
        *problem = path + " is larger than " + std::to_string(limit) + " bytes";
        ok = false;
    }
    text->clear();
    // The size is read again as the bytes come: a file that grows while it
    // is read is refused all the same.
    char buffer[65536];
    while (ok) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *problem = "cannot read " + path + " (" + std::strerror(errno) + ")";
            ok = false;
        } else if (n == 0) {
            break;
        } else if (text->size() + uint64_t(n) > limit) {
            *problem = path + " is larger than " + std::to_string(limit) + " bytes";
            ok = false;
        } else {
            text->append(buffer, size_t(n));
        }
    }
    close(fd);
    if (!ok) text->clear();
    return ok;
}
