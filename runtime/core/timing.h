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

using TimingMessagePump = void (*)();
// Returns the previous pump; null installs none.
TimingMessagePump Timing_SetMessagePump(TimingMessagePump pump);
