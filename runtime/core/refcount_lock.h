// The string-count lock: it guards only the lowering of string counts, because
// the collector thread releases the members of the objects it frees.
// Raising a count is an atomic increment and takes no lock.
#pragma once

void RefCountLock_Init();
void RefCountLock_Enter();
void RefCountLock_Leave();

struct RefCountLockScope {
    RefCountLockScope() { RefCountLock_Enter(); }
    ~RefCountLockScope() { RefCountLock_Leave(); }
    RefCountLockScope(const RefCountLockScope&) = delete;
    RefCountLockScope& operator=(const RefCountLockScope&) = delete;
};
