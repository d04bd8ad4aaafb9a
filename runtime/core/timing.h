// The runtime's clock and sleep. Timing_Now counts microseconds from
// Timing_Init on the monotonic clock; any thread may read it.
//
// Timing_Sleep sleeps at most 3 seconds. The precise form (and
// Timing_SleepUntil) sleeps to an absolute deadline on the monotonic clock,
// waking a little early by how late the system's sleeps have been seen to
// wake, and spins only that last stretch: a wait costs a wake-up, not a
// core. The sleep margin caps the stretch that may be spun. Nothing is polled
// inside the wait; once the deadline is reached, the thread that called
// Timing_Init (the main thread) pumps the window's messages once through a
// hook that the host installs, so input that came during the wait is seen by
// the frame that follows it. A frame's wait may instead sleep on the window's
// input (a second hook of the host's), so that input ends it when it comes.
#pragma once

#include <cstdint>

void Timing_Init();
int64_t Timing_Now();
void Timing_Sleep(int64_t microseconds, bool precise);
// A precise sleep until Timing_Now reads `deadline` (at most 3 seconds ahead);
// returns at once for a deadline already passed.
void Timing_SleepUntil(int64_t deadline);
// The same sleep, ended early by the window's input (a key, a button, a
// wheel, a touch, a close) that comes once the clock reads `inputFrom`: the
// frame after a wait then begins when the user acts, not at its deadline.
// Input that came before `inputFrom` waits for it; so does the whole wait on
// a thread other than the main one, or with no input wait installed. The
// messages are pumped once at the end either way. True when input ended it.
bool Timing_SleepUntilInput(int64_t deadline, int64_t inputFrom);

// Milliseconds of a precise wait that may be spun at most; 10 unless changed.
extern int g_SleepMargin;

// How a precise wait from `now` to `deadline` is spent: a sleep until
// `wakeAt`, then a spin to the deadline. The spin is the expected lateness of
// a wake-up (`overshoot`, microseconds), never more than the margin
// (milliseconds) nor the wait itself.
struct TimingWaitPlan {
    int64_t wakeAt;  // sleep until this time; no sleep when it is not after now
    int64_t spin;    // microseconds spun before the deadline
};
TimingWaitPlan Timing_PlanWait(int64_t now, int64_t deadline, int32_t marginMs, int64_t overshoot);
// The lateness of the main thread's wake-ups as measured so far (microseconds).
int64_t Timing_WakeOvershoot();

// A fake clock for tests. Timing_Now answers its `now` on every thread; the
// sleeps of the thread that started the clock (the main thread) call its
// `wait` for each coarse wait instead of sleeping, so pacing is seen without
// time passing; other threads go on sleeping for real. A fake clock's
// wake-ups are late by its `overshoot`, which its precise waits then spin.
// Null puts the monotonic clock back.
// A fake clock may stand in for the window's input too: its `waitForInput`
// is the wait that input may end (see TimingInputWait); without one its
// waits see no input.
struct TimingClock {
    int64_t (*now)();
    void (*wait)(int64_t microseconds);
    int64_t overshoot = 0;
    bool (*waitForInput)(int64_t microseconds) = nullptr;
};
void Timing_SetClock(const TimingClock* clock);

// Time the main thread has waited on modal dialogs for their answers, on
// this clock: code that limits its own length leaves the user's reading time
// out of it (a box answered at once kept no one waiting, and adds nothing).
void Timing_AddModalWait(int64_t microseconds);
int64_t Timing_ModalWaitTotal();

// Waits at most `microseconds` for the window's input, less when it comes;
// true when it came (it stays queued for the pump). Main thread only.
using TimingInputWait = bool (*)(int64_t microseconds);
// Returns the previous wait; null installs none.
TimingInputWait Timing_SetInputWait(TimingInputWait wait);

using TimingMessagePump = void (*)();
// Returns the previous pump; null installs none.
TimingMessagePump Timing_SetMessagePump(TimingMessagePump pump);
