#include "runtime/core/refcount_lock.h"

#include "runtime/core/mutex.h"

namespace {
// A second lock named "MemoryManagerMutex", apart from the memory manager's own.
constinit std::atomic<Mutex*> g_refCountLock{nullptr};

Mutex* Lock() {
    Mutex* lock = g_refCountLock.load(std::memory_order_acquire);
    return lock ? lock : Mutex_CreateOnce(g_refCountLock, "MemoryManagerMutex");
}
}  // namespace

void RefCountLock_Init() { Lock(); }
void RefCountLock_Enter() { Lock()->Lock(); }
void RefCountLock_Leave() { Lock()->Unlock(); }
