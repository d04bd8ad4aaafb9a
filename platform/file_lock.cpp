/*
 * Takes a flock without waiting and hands out the open descriptor itself as the handle, so it must
 * stay open while the lock is held.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int PlatLock_TryExclusive(const char* path) {
    if (!path || !*path) return PLATLOCK_UNOPENED;
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return PLATLOCK_UNOPENED;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void PlatLock_Release(int handle) {
    if (handle < 0) return;
    ::flock(handle, LOCK_UN);
    ::close(handle);
}
