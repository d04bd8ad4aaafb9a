// Short tasks on worker threads ("Job Worker Thread"), and tasks that must run
// on the main thread in the frame's spare time.
//
// Tokens group tasks: a task may hold one token (a reference on it) and may
// wait for tokens to disappear. The usual group: create a token, submit the
// tasks holding it, submit a final task waiting for it, release your own
// reference; the final task then runs after every holder has run.
//
// Task functions on workers must touch only thread-safe state; they never run
// script code. Locks: a queue's "JobWorker" lock may be held while taking the
// "JobManager" lock, never the other way round.
#pragma once

#include <atomic>
#include <cstdint>
#include "runtime/core/hash_map.h"
#include "runtime/core/mutex.h"
#include "runtime/core/runner_thread.h"

using JobTaskFunction = void (*)(void* data);

struct JobTask {
    int64_t m_token;
    JobTaskFunction m_function;
    uint64_t m_userValue;    // kept with the task, not passed to it
    void* m_data;
    int32_t m_heldToken;     // -1 none
    int32_t* m_waitTokens;   // own copy, or null
    int32_t m_waitCount;
};

class JobManager;

// One task queue: a ring buffer whose pending part runs from the read to the
// write position; at least one entry always stays free, so read == write means empty.
struct JobWorker {
    RunnerThread* m_thread = nullptr;    // null for the main-thread queue
    JobTask** m_ring = nullptr;
    int32_t m_read = 0;
    int32_t m_write = 0;
    std::atomic<int32_t> m_pending{0};   // also read without the lock
    int32_t m_capacity = 8;
    int32_t m_peakPending = 0;
    int32_t m_index = -1;                // -1 for the main-thread queue
    std::atomic<int32_t> m_state{STATE_BUSY};
    std::atomic<int64_t> m_runningToken{-1};
    // Counts tasks added and quits asked for: an idle worker waits on it
    // instead of polling, so a pool with nothing to do takes no CPU time.
    std::atomic<uint32_t> m_wakeCount{0};
    Mutex m_lock{"JobWorker"};
    JobManager* m_manager = nullptr;
    // The worker's thread runs (set under the manager's start lock).
    std::atomic<bool> m_started{false};

    enum { STATE_BUSY = 1, STATE_IDLE = 2 };

    JobWorker(JobManager* manager, int32_t index, RunnerThread* thread);
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    int64_t AddTask(JobTaskFunction function, uint64_t userValue, void* data, int32_t heldToken,
                    const int32_t* waitTokens, int32_t waitCount);
    // Runs one runnable task. True when it ran one or nothing was pending.
    bool RunNextTask();
    // Wakes the worker's thread if it waits for work.
    void Wake();
    static int64_t ThreadLoop(RunnerThread* record);
};

class JobManager {
public:
    JobManager();
    // Stops and joins the workers, then frees the queues and any tasks left.
    ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // Makes max(hardware threads - 2, 1) worker queues and the main-thread queue.
    // A negative count asks the machine.
    void Init(int hardwareThreads = -1);
    // Lets the workers run. A worker's thread starts with the first task it
    // is given (at once for one that holds tasks already): a program that
    // never hands out a task makes no thread, and a process's start and end
    // pay only for the threads it used.
    void StartThreads();
    // Asks every running worker to quit and joins it. Tasks still queued stay
    // queued, and no task starts a thread until StartThreads is called again.
    void StopThreads();

    // The task's token, or -1 for a null function.
    int64_t SubmitTask(JobTaskFunction function, uint64_t userValue, void* data, int32_t heldToken,
                       const int32_t* waitTokens, int32_t waitCount, bool mainThread);
    int32_t CreateToken();
    void AcquireTaskToken(int32_t token);
    void ReleaseTaskToken(int32_t token);
    bool TokenExists(int32_t token);
    // Runs main-thread tasks within the budget; the time left, never negative.
    int64_t RunMainThreadTasks(int64_t budgetMicros);

    int32_t WorkerCount() const { return m_workerCount; }
    JobWorker* Worker(int32_t index) const { return m_workers[index]; }
    JobWorker* MainThreadQueue() const { return m_mainQueue; }

private:
    void StartWorker(JobWorker* worker);

    JobWorker** m_workers = nullptr;
    int32_t m_workerCount = 0;
    JobWorker* m_mainQueue = nullptr;
    int32_t m_tokenCounter = 0;
    CHashMapIntInt m_tokens{128};   // token -> reference count
    Mutex m_lock{"JobManager"};
    // Held while a worker's thread is started or stopped; never with a queue's lock.
    Mutex m_startLock{"JobManager start"};
    std::atomic<bool> m_threadsWanted{false};
    uint8_t m_flag = 0;
};

// max(hardware threads - 2, 1).
int JobManager_WorkerCountFor(int hardwareThreads);

// The process's job manager, made and torn down by start-up and shutdown.
extern JobManager* g_pJobManager;
