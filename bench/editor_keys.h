// What the benchmarks that type into the editor share: a test clock that moves
// only when the runtime waits (so a frame's wall time is its work), the
// clocks of bench_clock.h, and the cycle of keys they type.
#pragma once

#include <atomic>
#include <cstdint>

#include "bench/bench_clock.h"
#include "platform/tests/pushed_events.h"
#include "runtime/core/timing.h"
#include "runtime/window/game_window.h"

inline std::atomic<int64_t> g_benchNow{0};
inline const TimingClock kBenchClock{[] { return g_benchNow.fetch_add(10) + 10; }, [](int64_t us) { g_benchNow += us; }};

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
