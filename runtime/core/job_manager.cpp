// Job manager: worker queues, tokens and main-thread tasks.
#include "runtime/core/job_manager.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#include "runtime/core/error_report.h"
#include "runtime/core/timing.h"

// Spreads short tasks over worker queues and runs main-thread tasks inside a time budget.
// SubmitTask picks a queue, AddTask puts the request in that queue's ring and wakes its thread,
// and RunNextTask later takes out the first task whose wait tokens are all gone. Tokens are
// reference counts kept by the JobManager: queuing a holder adds a reference, finishing it drops
// one, and the last drop removes the token, which lets its waiters run. A worker's thread starts
// only once it has a task and StartThreads has been called. The main-thread queue is a JobWorker
// without a thread, drained by RunMainThreadTasks.
JobManager* g_pJobManager = nullptr;

namespace {

// Numbers tasks across all queues, starting at 1. These numbers are separate from the group tokens
// of CreateToken, which are the ones a task can hold or wait for.
std::atomic<int64_t> g_taskCounter{0};

constexpr int32_t kInitialCapacity = 8;
constexpr int32_t kMaxProbes = 8;
// Tasks that wait for tokens held elsewhere are tried again this often; a
// worker with no task at all sleeps until one is added.
constexpr int64_t kBlockedPollMicros = 250;

// Frees the task and its copy of the wait list. m_data is left alone and stays the business of the
// submitter or the task function.
void FreeTask(JobTask* task) {
    delete[] task->m_waitTokens;
    delete task;
}

}  // namespace

// 8 hardware threads give 6 workers; 3, 2 or 0 give 1.
int JobManager_WorkerCountFor(int hardwareThreads) {
    return hardwareThreads - 2 > 1 ? hardwareThreads - 2 : 1;
}

// ---------------------------------------------------------------- JobWorker

JobWorker::JobWorker(JobManager* manager, int32_t index, RunnerThread* thread)
    : m_thread(thread), m_ring(new JobTask*[kInitialCapacity]), m_capacity(kInitialCapacity),
      m_index(index), m_manager(manager) {}

// Tasks still in the ring are freed without being run. The worker's thread must have been joined
// before this, since it uses the ring.
JobWorker::~JobWorker() {
    for (int32_t i = m_read; i != m_write; i = (i + 1) % m_capacity) FreeTask(m_ring[i]);
    delete[] m_ring;
    delete m_thread;
}

int64_t JobWorker::AddTask(JobTaskFunction function, uint64_t userValue, void* data, int32_t heldToken,
                           const int32_t* waitTokens, int32_t waitCount) {
    if (!function) return -1;
    JobTask* task = new JobTask{};
    task->m_token = g_taskCounter.fetch_add(1) + 1;
    task->m_function = function;
    task->m_userValue = userValue;
    task->m_data = data;
    task->m_heldToken = -1;
    if (heldToken >= 0) {
        task->m_heldToken = heldToken;
        // Taken before the task is queued, so the submitter may drop its own reference as soon as
        // this call returns without the token vanishing under the waiters.
        m_manager->AcquireTaskToken(heldToken);
    }
    if (waitTokens && waitCount > 0) {
        task->m_waitTokens = new int32_t[waitCount];
        std::memcpy(task->m_waitTokens, waitTokens, sizeof(int32_t) * waitCount);
        task->m_waitCount = waitCount;
    }
    const int64_t token = task->m_token;

    MutexScope guard(&m_lock);
    const int32_t pending = m_pending.load();
    // One slot stays free, so a ring of 8 grows when the eighth pending task arrives. With read 5
    // and write 4, the entries 0 to 3 are copied to 8 to 11 and write becomes 12, leaving the
    // seven pending tasks in slots 5 to 11.
    if (pending >= m_capacity - 1) {
        const int32_t oldCapacity = m_capacity;
        m_capacity = oldCapacity ? oldCapacity * 2 : 2;
        JobTask** grown = new JobTask*[m_capacity];
        if (oldCapacity) std::memcpy(grown, m_ring, sizeof(JobTask*) * oldCapacity);
        delete[] m_ring;
        m_ring = grown;
        // The pending part wraps: move the entries before the write position
        // behind the old end so the part is contiguous again.
        if (m_write < m_read) {
            std::memcpy(m_ring + oldCapacity, m_ring, sizeof(JobTask*) * m_write);
            m_write += oldCapacity;
        }
    }
    m_ring[m_write] = task;
    m_write = (m_write + 1) % m_capacity;
    const int32_t now = m_pending.fetch_add(1) + 1;
    if (now > m_peakPending) m_peakPending = now;
    // Comes after m_pending is raised, so a thread woken by the new count also finds the task.
    Wake();
    return token;
}

void JobWorker::Wake() {
    m_wakeCount.fetch_add(1);
    m_wakeCount.notify_one();
}

// False means that tasks are pending but all of them wait for tokens; ThreadLoop uses this to
// pause before another try.
bool JobWorker::RunNextTask() {
    if (m_pending.load() == 0) return true;
    JobTask* task = nullptr;
    {
        MutexScope guard(&m_lock);
        int32_t found = -1;
        for (int32_t i = m_read; i != m_write; i = (i + 1) % m_capacity) {
            const JobTask* candidate = m_ring[i];
            bool runnable = true;
            for (int32_t w = 0; w < candidate->m_waitCount && runnable; ++w)
                runnable = !m_manager->TokenExists(candidate->m_waitTokens[w]);
            if (runnable) {
                found = i;
                break;
            }
        }
        if (found < 0) return false;
        task = m_ring[found];
        // The front task moves into the freed slot so that the pending part has no hole. Order can
        // change: with A and B blocked and C runnable, C is taken and the queue becomes B, A.
        if (found != m_read) m_ring[found] = m_ring[m_read];
        m_read = (m_read + 1) % m_capacity;
        m_pending.fetch_sub(1);
    }
    m_runningToken.exchange(task->m_token);
    task->m_function(task->m_data);
    // Released only after the function has returned, so a task waiting for this token sees the
    // finished work. The queue lock is no longer held here, and the function may submit tasks
    // itself.
    if (task->m_heldToken >= 0) m_manager->ReleaseTaskToken(task->m_heldToken);
    m_runningToken.exchange(-1);
    FreeTask(task);
    return true;
}

int64_t JobWorker::ThreadLoop(RunnerThread* record) {
    JobWorker* worker = static_cast<JobWorker*>(record->m_userData);
    while (!record->QuitRequested()) {
        // Read before the queue is looked at: a task added after this read
        // changes the count, so the wait below returns at once.
        const uint32_t seen = worker->m_wakeCount.load();
        if (worker->m_pending.load() > 0) {
            worker->m_state.exchange(STATE_BUSY);
            if (worker->RunNextTask()) continue;
            // Every pending task waits for a token: try again shortly.
            Timing_Sleep(kBlockedPollMicros, false);
            continue;
        }
        worker->m_state.exchange(STATE_IDLE);
        // A quit that arrives after the loop's test but before the count was read is already
        // included in seen, so the wait would not notice it. This second test does.
        if (record->QuitRequested()) break;
        worker->m_wakeCount.wait(seen);
    }
    return 0;
}

// ---------------------------------------------------------------- JobManager

JobManager::JobManager() = default;

// The threads are joined first because they still use the queues freed below.
JobManager::~JobManager() {
    StopThreads();
    for (int32_t i = 0; i < m_workerCount; ++i) delete m_workers[i];
    delete[] m_workers;
    delete m_mainQueue;
}

void JobManager::Init(int hardwareThreads) {
    if (hardwareThreads < 0) hardwareThreads = (int)std::thread::hardware_concurrency();
    m_workerCount = JobManager_WorkerCountFor(hardwareThreads);
    m_workers = new JobWorker*[m_workerCount];
    for (int32_t i = 0; i < m_workerCount; ++i) m_workers[i] = new JobWorker(this, i, new RunnerThread);
    m_mainQueue = new JobWorker(this, -1, nullptr);
    m_tokenCounter = 0;
}

// The flag is raised before the queues are looked at. A task submitted at the same moment is then
// either seen here as pending or finds the flag set in its own StartWorker call.
void JobManager::StartThreads() {
    m_threadsWanted.store(true);
    for (int32_t i = 0; i < m_workerCount; ++i)
        if (m_workers[i]->m_pending.load() > 0) StartWorker(m_workers[i]);
}

void JobManager::StartWorker(JobWorker* worker) {
    if (!worker->m_thread || worker->m_started.load()) return;
    MutexScope guard(&m_startLock);
    // Tested again under the lock, since another submitter may have started the thread or
    // StopThreads may have cleared the flag in the meantime. If the start fails, m_started stays
    // false and the next task given to this worker tries again.
    if (!m_threadsWanted.load() || worker->m_started.load()) return;
    // An idle thread sleeps on m_wakeCount and would not notice a quit request without this wake.
    worker->m_thread->m_onQuit = [](void* data) { static_cast<JobWorker*>(data)->Wake(); };
    if (RunnerThread::Start(worker->m_thread, JobWorker::ThreadLoop, worker, "Job Worker Thread",
                            RunnerThread::PRIORITY_NORMAL))
        worker->m_started.store(true);
}

void JobManager::StopThreads() {
    // Not held while joining: a task that hands out a task of its own may be
    // waiting for it.
    {
        MutexScope guard(&m_startLock);
        m_threadsWanted.store(false);
    }
    // All workers are asked to quit before the first join, so they wind down side by side. Each
    // finishes the task it is running.
    for (int32_t i = 0; i < m_workerCount; ++i)
        if (m_workers[i]->m_started.load()) m_workers[i]->m_thread->RequestQuit();
    for (int32_t i = 0; i < m_workerCount; ++i)
        if (m_workers[i]->m_started.load()) {
            RunnerThread::Wait(m_workers[i]->m_thread);
            m_workers[i]->m_started.store(false);
        }
}

int64_t JobManager::SubmitTask(JobTaskFunction function, uint64_t userValue, void* data, int32_t heldToken,
                               const int32_t* waitTokens, int32_t waitCount, bool mainThread) {
    if (m_workerCount == 0 || mainThread)
        return m_mainQueue->AddTask(function, userValue, data, heldToken, waitTokens, waitCount);
    // With up to 8 workers each is looked at in turn; with more, 8 random picks are made, possibly
    // repeating. The first empty queue wins, otherwise the shortest: counts 3, 1, 2 choose the
    // second. A running task is no longer counted as pending, so an empty queue may belong to a
    // busy worker.
    const int32_t probes = m_workerCount < kMaxProbes ? m_workerCount : kMaxProbes;
    JobWorker* best = nullptr;
    for (int32_t p = 0; p < probes; ++p) {
        JobWorker* worker = m_workerCount <= kMaxProbes ? m_workers[p] : m_workers[std::rand() % m_workerCount];
        const int32_t pending = worker->m_pending.load();
        if (pending == 0) {
            best = worker;
            break;
        }
        if (!best || pending < best->m_pending.load()) best = worker;
    }
    const int64_t token = best->AddTask(function, userValue, data, heldToken, waitTokens, waitCount);
    if (token >= 0) StartWorker(best);
    return token;
}

int32_t JobManager::CreateToken() {
    MutexScope guard(&m_lock);
    const int32_t token = m_tokenCounter;
    m_tokenCounter = token + 1 < 0 ? 0 : token + 1;
    // The count starts at 1, the creator's own reference, so the token lasts until the creator
    // releases it as well.
    m_tokens.Insert(token, 1);
    return token;
}

void JobManager::AcquireTaskToken(int32_t token) {
    {
        MutexScope guard(&m_lock);
        if (CHashMapIntInt::Entry* entry = m_tokens.Find(token)) {
            ++entry->value;
            return;
        }
    }
    Error_Report("JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
}

// A token created and then held by two tasks stands at 3; the creator's release and the two
// finished tasks bring it to 0 by removing the entry. INT32_MIN marks a token that was not found,
// apart from a bad count.
void JobManager::ReleaseTaskToken(int32_t token) {
    int32_t invalidCount = 0;
    {
        MutexScope guard(&m_lock);
        CHashMapIntInt::Entry* entry = m_tokens.Find(token);
        if (!entry) {
            invalidCount = INT32_MIN;
        } else if (entry->value == 1) {
            m_tokens.Remove(token);
            return;
        } else if (entry->value <= 0) {
            invalidCount = entry->value - 1;
        } else {
            --entry->value;
            return;
        }
    }
    // Reported outside the lock: a raising report must not leave it held.
    if (invalidCount == INT32_MIN)
        Error_Report("JobManager::ReleaseTaskToken() - token %d doesn't exist\n", token);
    else
        Error_Report("JobManager::ReleaseTaskToken() - token %d has invalid refcount %d - have you missed an acquire?\n",
                     token, invalidCount);
}

bool JobManager::TokenExists(int32_t token) {
    MutexScope guard(&m_lock);
    return m_tokens.Find(token) != nullptr;
}

// The budget is checked between tasks, not during one, so a long task can overrun it and the
// result is then 0. An empty queue hands the whole budget back, and a budget of 0 runs nothing.
int64_t JobManager::RunMainThreadTasks(int64_t budgetMicros) {
    if (m_mainQueue->m_pending.load() == 0) return budgetMicros < 0 ? 0 : budgetMicros;
    const int64_t deadline = Timing_Now() + budgetMicros;
    while (m_mainQueue->m_pending.load() > 0 && Timing_Now() < deadline) {
        m_mainQueue->m_state.exchange(JobWorker::STATE_BUSY);
        m_mainQueue->RunNextTask();  // nothing runnable: try again, a worker may release the token
    }
    const int64_t left = deadline - Timing_Now();
    return left < 0 ? 0 : left;
}
