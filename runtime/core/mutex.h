// Mutex: the one lock type the runtime's subsystems share (the frame lock, the
// memory manager's locks, the job manager's, the data-structure, texture,
// HTTP, socket and video locks).
//
// Recursive per thread: the owner may lock again, and each Lock is matched by
// one Unlock on the same thread. An uncontended lock is one atomic exchange;
// a contended one spins a while before it waits in the kernel, so short
// contention (memory pools, string counts) stays out of the kernel.
//
// Its storage comes from the C library, never from the memory manager, because
// the memory manager itself is built on mutexes. The name is for the reader of
// the code only; it is not stored.
#pragma once

#include <atomic>

struct MutexState;

class Mutex {
public:
    explicit Mutex(const char* name = nullptr);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // For a Mutex record that was not constructed (embedded in a zero-filled
    // static record): makes its state. True when the state could be made.
    bool Init(const char* name);

    bool Lock();
    void Unlock();

private:
    MutexState* m_state;
};

// Holds a mutex for a scope, so an error that unwinds releases it.
class MutexScope {
public:
    explicit MutexScope(Mutex* mutex) : m_mutex(mutex) { m_mutex->Lock(); }
    ~MutexScope() { m_mutex->Unlock(); }
    MutexScope(const MutexScope&) = delete;
    MutexScope& operator=(const MutexScope&) = delete;

private:
    Mutex* m_mutex;
};

// A Mutex made on first use by whichever thread gets there first; safe to use
// from static constructors and from several threads at once. The slot is a
// zero-initialised static, so it is valid before any constructor has run.
Mutex* Mutex_CreateOnce(std::atomic<Mutex*>& slot, const char* name);
