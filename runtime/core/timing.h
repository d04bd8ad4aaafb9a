// The runtime's clock and sleep. Timing_Now counts microseconds from
// Timing_Init on the monotonic clock; any thread may read it.
// Timing_Sleep sleeps at most 3 seconds. The precise form sleeps whole
// milliseconds until the sleep margin is left, then spends the rest pumping
// the window's messages through a hook that the host installs; only the
// thread that called Timing_Init (the main thread) runs the hook.
#pragma once

#include <cstdint>

void Timing_Init();
int64_t Timing_Now();
void Timing_Sleep(int64_t microseconds, bool precise);

// Milliseconds left to the precise sleep's spinning; 10 unless changed.
extern int g_SleepMargin;

// A fake clock for tests. Timing_Now answers its `now` on every thread; the
// sleeps of the thread that started the clock (the main thread) call its
// `wait` for each coarse wait instead of sleeping, so pacing is seen without
// time passing; other threads go on sleeping for real. Null puts the
// monotonic clock back.
struct TimingClock {
    int64_t (*now)();
    void (*wait)(int64_t microseconds);
};
void Timing_SetClock(const TimingClock* clock);

// Time the main thread has waited on modal dialogs, on this clock: code
// that limits its own length leaves the user's reading time out of it.
void Timing_AddModalWait(int64_t microseconds);
int64_t Timing_ModalWaitTotal();

using TimingMessagePump = void (*)();
// Returns the previous pump; null installs none.
TimingMessagePump Timing_SetMessagePump(TimingMessagePump pump);
