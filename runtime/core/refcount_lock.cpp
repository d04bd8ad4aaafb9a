#include "runtime/core/refcount_lock.h"

#include <mutex>

namespace {
std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
}
}  // namespace

void RefCountLock_Init() { Lock(); }
void RefCountLock_Enter() { Lock().lock(); }
void RefCountLock_Leave() { Lock().unlock(); }
