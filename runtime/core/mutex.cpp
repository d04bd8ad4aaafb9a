#include "runtime/core/mutex.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// A token per thread: the address of a thread-local byte never changes while
// the thread lives and no two live threads share one.
thread_local char t_threadToken;

inline uintptr_t ThisThread() { return reinterpret_cast<uintptr_t>(&t_threadToken); }

constexpr int kSpinCount = 1024;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

// state: 0 free, 1 held, 2 held with waiters (so Unlock knows to wake one).
// owner and depth are written only by the holder; another thread reads owner
// only to learn that it is not the holder.
struct MutexState {
    std::atomic<int> state{0};
    std::atomic<uintptr_t> owner{0};
    int depth = 0;

    void Acquire() {
        int c = 0;
        if (state.compare_exchange_strong(c, 1, std::memory_order_acquire)) return;
        for (int i = 0; i < kSpinCount; ++i) {
            CpuRelax();
            c = 0;
            if (state.load(std::memory_order_relaxed) == 0 &&
                state.compare_exchange_weak(c, 1, std::memory_order_acquire))
                return;
        }
        c = state.exchange(2, std::memory_order_acquire);
        while (c != 0) {
            state.wait(2, std::memory_order_relaxed);
            c = state.exchange(2, std::memory_order_acquire);
        }
    }

    void Release() {
        if (state.exchange(0, std::memory_order_release) == 2) state.notify_one();
    }
};

Mutex::Mutex(const char* name) : m_state(nullptr) {
    // Without its state a lock cannot protect anything; going on would corrupt.
    if (!Init(name)) std::abort();
}

Mutex::~Mutex() {
    if (!m_state) return;
    m_state->~MutexState();
    std::free(m_state);
    m_state = nullptr;
}

bool Mutex::Init(const char*) {
    void* storage = std::malloc(sizeof(MutexState));
    if (!storage) return false;
    m_state = new (storage) MutexState;
    return true;
}

bool Mutex::Lock() {
    MutexState* s = m_state;
    uintptr_t self = ThisThread();
    if (s->owner.load(std::memory_order_relaxed) == self) {
        ++s->depth;
        return true;
    }
    s->Acquire();
    s->owner.store(self, std::memory_order_relaxed);
    s->depth = 1;
    return true;
}

void Mutex::Unlock() {
    MutexState* s = m_state;
    if (--s->depth > 0) return;
    s->owner.store(0, std::memory_order_relaxed);
    s->Release();
}

Mutex* Mutex_CreateOnce(std::atomic<Mutex*>& slot, const char* name) {
    Mutex* existing = slot.load(std::memory_order_acquire);
    if (existing) return existing;
    void* storage = std::malloc(sizeof(Mutex));
    if (!storage) std::abort();
    Mutex* made = new (storage) Mutex(name);
    if (slot.compare_exchange_strong(existing, made, std::memory_order_acq_rel)) return made;
    made->~Mutex();
    std::free(made);
    return existing;
}
