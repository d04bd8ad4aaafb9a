#include "runtime/core/timing.h"

#include <algorithm>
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
std::atomic<TimingInputWait> g_inputWait{nullptr};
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

void SleepUntilNs(int64_t ns) {
    timespec until;
    until.tv_sec = ns / 1000000000;
    until.tv_nsec = ns % 1000000000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// A relative sleep that resumes after signals until the whole time passed.
void SleepNs(int64_t ns) { SleepUntilNs(MonotonicNs() + ns); }

// What a wake-up is expected to be late by, learnt per thread from its own
// sleeps: the mean of the recent latenesses (each new one weighs an eighth).
// A wake-up later than that is late by the difference; the pacing carries
// such errors into the next frame's deadline, so the frames keep their mean
// period. It never grows past kMaxOvershoot: on a machine so loaded that its
// wake-ups come later than that, spinning longer would only take a core from
// the work that delays them.
constexpr int64_t kInitialOvershoot = 100;
constexpr int64_t kMaxOvershoot = 500;
thread_local int64_t t_overshoot = kInitialOvershoot;

void LearnOvershoot(int64_t late) {
    late = std::clamp<int64_t>(late, 0, kMaxOvershoot);
    t_overshoot += (late - t_overshoot) / 8;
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

TimingInputWait Timing_SetInputWait(TimingInputWait wait) { return g_inputWait.exchange(wait); }

TimingWaitPlan Timing_PlanWait(int64_t now, int64_t deadline, int32_t marginMs, int64_t overshoot) {
    const int64_t wait = std::max<int64_t>(deadline - now, 0);
    const int64_t spin = std::min({std::max<int64_t>(overshoot, 0), int64_t(std::max(marginMs, 0)) * 1000, wait});
    return TimingWaitPlan{deadline - spin, spin};
}

int64_t Timing_WakeOvershoot() { return t_overshoot; }

namespace {

bool OnPumpThread() { return g_pumpThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

void Pump() {
    if (!OnPumpThread()) return;
    if (TimingMessagePump pump = g_pump.load(std::memory_order_relaxed)) pump();
}

// The wait of a precise sleep from `start`, without the pump after it: a
// coarse sleep (or, where one is given, a wait that input may end) to the
// planned wake-up, then the spin. True when input ended it.
bool WaitUntil(int64_t start, int64_t deadline, TimingInputWait input) {
    int64_t now = start;
    const TimingClock* fake = FakeWaitHere();
    const TimingWaitPlan plan = Timing_PlanWait(now, deadline, g_SleepMargin, fake ? fake->overshoot : t_overshoot);
    if (input) {
        // The wait may return before the wake-up without input (a signal, a
        // wait's own granularity): it is asked again for what is left.
        while (now < plan.wakeAt) {
            if (input(plan.wakeAt - now)) return true;
            const int64_t after = Timing_Now();
            if (after < start) return false;  // the clock was put back
            now = after;
        }
        if (!fake) LearnOvershoot(now - plan.wakeAt);
    } else if (plan.wakeAt > now) {
        if (fake) {
            fake->wait(plan.wakeAt - now);
        } else if (g_fakeClock.load(std::memory_order_acquire)) {
            // Another thread under a fake clock: its times are not the monotonic clock's.
            SleepNs((plan.wakeAt - now) * 1000);
        } else {
            SleepUntilNs(g_startNs.load(std::memory_order_relaxed) + plan.wakeAt * 1000);
            LearnOvershoot(Timing_Now() - plan.wakeAt);
        }
    }
    // The spin reads the clock only: a message pumped in here would cost
    // system calls a round and could run long past the deadline. A clock
    // that reads earlier than the start was put back: nothing to wait for.
    for (;;) {
        now = Timing_Now();
        if (now >= deadline || now < start) break;
    }
    return false;
}

}  // namespace

void Timing_SleepUntil(int64_t deadline) {
    const int64_t start = Timing_Now();
    if (deadline <= start) return;
    if (deadline - start > kMaxSleep) deadline = start + kMaxSleep;
    WaitUntil(start, deadline, nullptr);
    Pump();
}

bool Timing_SleepUntilInput(int64_t deadline, int64_t inputFrom) {
    int64_t start = Timing_Now();
    if (deadline <= start) return false;
    if (deadline - start > kMaxSleep) deadline = start + kMaxSleep;
    TimingInputWait input = nullptr;
    if (OnPumpThread()) {
        const TimingClock* fake = g_fakeClock.load(std::memory_order_acquire);
        input = fake ? fake->waitForInput : g_inputWait.load(std::memory_order_relaxed);
    }
    // Until `inputFrom` the input only waits: what a frame's input may cut
    // is the rest of the wait.
    if (input && inputFrom > start) {
        WaitUntil(start, std::min(inputFrom, deadline), nullptr);
        start = Timing_Now();
    }
    const bool cut = start < deadline && WaitUntil(start, deadline, input);
    Pump();
    return cut;
}

void Timing_Sleep(int64_t microseconds, bool precise) {
    if (microseconds <= 0) return;
    if (microseconds > kMaxSleep) microseconds = kMaxSleep;
    if (precise) {
        Timing_SleepUntil(Timing_Now() + microseconds);
        return;
    }
    if (const TimingClock* fake = FakeWaitHere())
        fake->wait(microseconds);
    else
        SleepNs(microseconds * 1000);
}
