#include "runtime/core/timing.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <thread>

int g_SleepMargin = 10;

namespace {

constexpr int64_t kMaxSleep = 3000000;

// Written only by Timing_Init, before other threads read the clock; atomic so
// that a thread reading it early reads a whole value.
std::atomic<int64_t> g_startNs{0};
std::atomic<TimingMessagePump> g_pump{nullptr};
// Window messages belong to the thread that owns the window: the one that
// started the clock. Other threads' precise sleeps only spin.
std::atomic<std::thread::id> g_pumpThread{};
std::atomic<const TimingClock*> g_fakeClock{nullptr};
std::atomic<int64_t> g_modalWait{0};

// The fake clock's wait stands in for the main thread's sleeps only.
const TimingClock* FakeWaitHere() {
    const TimingClock* fake = g_fakeClock.load(std::memory_order_acquire);
    if (!fake || g_pumpThread.load(std::memory_order_relaxed) != std::this_thread::get_id()) return nullptr;
    return fake;
}

int64_t MonotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

// A relative sleep that resumes after signals until the whole time passed.
void SleepNs(int64_t ns) {
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    int64_t end = (int64_t)until.tv_sec * 1000000000 + until.tv_nsec + ns;
    until.tv_sec = end / 1000000000;
    until.tv_nsec = end % 1000000000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace

void Timing_Init() {
    g_startNs.store(MonotonicNs(), std::memory_order_relaxed);
    g_pumpThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

int64_t Timing_Now() {
    if (const TimingClock* fake = g_fakeClock.load(std::memory_order_acquire)) return fake->now();
    return (MonotonicNs() - g_startNs.load(std::memory_order_relaxed)) / 1000;
}

void Timing_AddModalWait(int64_t microseconds) {
    if (microseconds > 0) g_modalWait.fetch_add(microseconds, std::memory_order_relaxed);
}

int64_t Timing_ModalWaitTotal() { return g_modalWait.load(std::memory_order_relaxed); }

void Timing_SetClock(const TimingClock* clock) { g_fakeClock.store(clock, std::memory_order_release); }

TimingMessagePump Timing_SetMessagePump(TimingMessagePump pump) { return g_pump.exchange(pump); }

void Timing_Sleep(int64_t microseconds, bool precise) {
    if (microseconds <= 0) return;
    if (microseconds > kMaxSleep) microseconds = kMaxSleep;
    const TimingClock* fake = FakeWaitHere();
    if (!precise) {
        if (fake)
            fake->wait(microseconds);
        else
            SleepNs(microseconds * 1000);
        return;
    }
    int64_t start = Timing_Now();
    TimingMessagePump pump = g_pumpThread.load(std::memory_order_relaxed) == std::this_thread::get_id()
                                 ? g_pump.load(std::memory_order_relaxed)
                                 : nullptr;
    int64_t wholeMs = (microseconds - (int64_t)g_SleepMargin * 1000) / 1000;
    if (wholeMs > 0) {
        if (fake)
            fake->wait(wholeMs * 1000);
        else
            SleepNs(wholeMs * 1000000);
    }
    for (;;) {
        if (pump) pump();
        int64_t now = Timing_Now();
        if (now - start >= microseconds || now < start) return;
    }
}
