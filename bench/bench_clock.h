// The wall clock and processor time in milliseconds, and percentiles: what
// every benchmark that times frames or keys reads.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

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
