// While a WaitOnlyClock lives the runtime's clock moves only when the program
// waits: each frame lasts exactly its budget however slow the machine (a
// sanitizer build, a loaded one), so a count of frames is a time, no frame is
// slow enough for the slow-frame warning to draw over the picture, and a
// frame's ten seconds are never near.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/core/timing.h"

inline std::atomic<int64_t> g_waitedNow{0};
inline const TimingClock kWaitOnlyClock{[] { return g_waitedNow.load(); },
                                        [](int64_t microseconds) { g_waitedNow += microseconds; }};

struct WaitOnlyClock {
    WaitOnlyClock() { Timing_SetClock(&kWaitOnlyClock); }
    ~WaitOnlyClock() { Timing_SetClock(nullptr); }
    WaitOnlyClock(const WaitOnlyClock&) = delete;
    WaitOnlyClock& operator=(const WaitOnlyClock&) = delete;
};
