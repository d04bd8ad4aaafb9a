// Threads of the runtime over std::thread.
//
// The priority is accepted and not applied: the normal scheduling class has
// no per-thread priorities an unprivileged process may raise, and lowering
// one helps nothing the runtime relies on.
#include "runtime/core/runner_thread.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

thread_local void* t_RunnerThreadSlot = nullptr;

namespace {

// Records whose thread was started and not yet joined.
struct LiveThreads {
    std::mutex lock;
    std::vector<RunnerThread*> records;
};

void StopAllAtExit() { RunnerThread_StopAll(); }

LiveThreads& Live() {
    // Made before the exit handler is registered, so it outlives the handler.
    static LiveThreads& live = [] () -> LiveThreads& {
        static LiveThreads instance;
        std::atexit(StopAllAtExit);
        return instance;
    }();
    return live;
}

void Forget(RunnerThread* record) {
    LiveThreads& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    live.records.erase(std::remove(live.records.begin(), live.records.end(), record), live.records.end());
}

}  // namespace

RunnerThread::~RunnerThread() {
    if (m_thread.joinable()) Stop();
}

bool RunnerThread::Start(RunnerThread* record, RunnerThreadFunction function, void* userData,
                         const char* /*name*/, int /*priority*/) {
    // A thread that ended but was never joined is joined first: replacing a
    // joinable std::thread would end the process.
    if (record->m_thread.joinable()) {
        if (record->m_running.load()) {
            record->m_lastError = EBUSY;
            return false;
        }
        Wait(record);
    }
    record->m_userData = userData;
    record->m_function = function;
    record->m_running.store(true);
    {
        MutexScope guard(&record->m_termMutex);
        record->m_quitRequested = false;
    }
    LiveThreads& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    try {
        record->m_thread = std::thread(RunnerThread_EntryPoint, record);
    } catch (const std::system_error& error) {
        record->m_lastError = error.code().value();
        record->m_running.store(false);
        return false;
    }
    live.records.push_back(record);
    return true;
}

void RunnerThread::Wait(RunnerThread* record) {
    if (!record->m_thread.joinable()) return;
    if (record->m_thread.get_id() == std::this_thread::get_id()) return;  // a thread cannot join itself
    record->m_thread.join();
    Forget(record);
}

void RunnerThread::RequestQuit() {
    {
        MutexScope guard(&m_termMutex);
        m_quitRequested = true;
    }
    if (m_onQuit) m_onQuit(m_userData);
}

bool RunnerThread::QuitRequested() {
    MutexScope guard(&m_termMutex);
    return m_quitRequested;
}

void RunnerThread::Stop() {
    RequestQuit();
    Wait(this);
}

int64_t RunnerThread_EntryPoint(RunnerThread* record) {
    t_RunnerThreadSlot = nullptr;
    int64_t result = record->m_function ? record->m_function(record) : 0;
    record->m_running.store(false);
    return result;
}

void RunnerThread_StopAll() {
    std::vector<RunnerThread*> records;
    {
        LiveThreads& live = Live();
        std::lock_guard<std::mutex> guard(live.lock);
        records = live.records;
    }
    for (RunnerThread* record : records) record->RequestQuit();
    for (RunnerThread* record : records) RunnerThread::Wait(record);
}
