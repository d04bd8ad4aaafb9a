// The runtime's thread record. Job workers, the collector thread and the
// debugger thread each run on one. A thread stops only when asked: its loop
// reads the quit request under the record's "TermMutex" and returns.
//
// Every started thread is also listed process-wide, so a process that exits
// without stopping its threads still asks them to quit and joins them before
// the runtime's statics go away.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "runtime/core/mutex.h"

struct RunnerThread;
using RunnerThreadFunction = int64_t (*)(RunnerThread* record);

struct RunnerThread {
    std::thread m_thread;
    int32_t m_lastError = 0;                // system error code when creation failed
    bool m_quitRequested = false;           // guarded by m_termMutex
    std::atomic<bool> m_running{false};
    uint8_t m_spare = 0;
    void* m_userData = nullptr;
    RunnerThreadFunction m_function = nullptr;
    // Called with the user data after a quit request: a thread that sleeps
    // until it has work is woken by it to see the request (null: none).
    void (*m_onQuit)(void* userData) = nullptr;
    Mutex m_termMutex{"TermMutex"};

    RunnerThread() = default;
    // A record that still has a thread asks it to quit and joins it.
    ~RunnerThread();
    RunnerThread(const RunnerThread&) = delete;
    RunnerThread& operator=(const RunnerThread&) = delete;

    enum Priority { PRIORITY_BELOW_NORMAL = 0, PRIORITY_NORMAL = 1, PRIORITY_TIME_CRITICAL = 2 };

    // The name labels the call site only. False (error kept) when the thread
    // cannot be made, or while the record's thread still runs.
    static bool Start(RunnerThread* record, RunnerThreadFunction function, void* userData,
                      const char* name, int priority);
    // Waits without limit until the thread ends.
    static void Wait(RunnerThread* record);

    // Sets the quit request under "TermMutex"; the thread notices it on its next pass.
    void RequestQuit();
    bool QuitRequested();
    // RequestQuit, then Wait.
    void Stop();
};

int64_t RunnerThread_EntryPoint(RunnerThread* record);

// The runtime's per-thread slot: null on every thread that RunnerThread starts.
extern thread_local void* t_RunnerThreadSlot;

// Stops and joins every thread still running; also runs at process exit.
void RunnerThread_StopAll();
