// What the benchmarks that type into the editor share: a test clock that moves
// only when the runtime waits (so a frame's wall time is its work), the wall
// clock and processor time in milliseconds, percentiles, and the cycle of
// keys they type.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/tests/pushed_events.h"
#include "runtime/core/timing.h"
#include "runtime/window/game_window.h"

inline std::atomic<int64_t> g_benchNow{0};
inline const TimingClock kBenchClock{[] { return g_benchNow.fetch_add(10) + 10; }, [](int64_t us) { g_benchNow += us; }};

inline double Bench_Ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time in milliseconds, user and system: of the calling thread, or
// of every thread of the process (the renderer's among them).
inline double Bench_CpuMs(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
}
inline double Bench_ThreadMs() { return Bench_CpuMs(RUSAGE_THREAD); }
inline double Bench_ProcessMs() { return Bench_CpuMs(RUSAGE_SELF); }

inline double Bench_Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// One frame of a cycle of 8: the letter down with its text, up, two idle
// frames; Backspace down, up, two idle frames. The frame after a key's push
// takes it. Returns what the next frame is: 1 one that takes a key, 2 an
// idle one, 0 neither.
inline int Bench_TypeAndErase(int phase) {
    if (phase == 0) {
        PushedEvents_Key(g_hWnd, SDL_SCANCODE_A, true);
        PushedEvents_Text(g_hWnd, "a");
    }
    if (phase == 2) PushedEvents_Key(g_hWnd, SDL_SCANCODE_A, false);
    if (phase == 4) PushedEvents_Key(g_hWnd, SDL_SCANCODE_BACKSPACE, true);
    if (phase == 6) PushedEvents_Key(g_hWnd, SDL_SCANCODE_BACKSPACE, false);
    if (phase == 1 || phase == 5) return 1;
    if (phase == 3) return 2;
    return 0;
}
