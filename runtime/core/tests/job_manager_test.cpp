#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/error_report.h"
#include "runtime/core/gc.h"
#include "runtime/core/job_manager.h"

namespace {

std::vector<std::string> g_reports;
void RecordReport(const char* message) { g_reports.push_back(message); }

struct ReportCapture {
    ErrorRaiseHandler previous;
    ReportCapture() : previous(Error_SetRaiseHandler(RecordReport)) { g_reports.clear(); }
    ~ReportCapture() { Error_SetRaiseHandler(previous); }
};

// Tasks append their number to a shared log.
struct Log {
    std::mutex lock;
    std::vector<int> order;
    std::thread::id lastThread;
};
struct Entry {
    Log* log;
    int number;
};
void Append(void* data) {
    Entry* entry = static_cast<Entry*>(data);
    std::lock_guard<std::mutex> guard(entry->log->lock);
    entry->log->order.push_back(entry->number);
    entry->log->lastThread = std::this_thread::get_id();
}

// Waits up to a minute: only a guard against a hang, since a loaded machine
// may keep the workers from running for a long while.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 60000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

TEST(JobManager, WorkerCountFollowsHardwareThreads) {
    const struct {
        int hardware, workers;
    } rows[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {16, 14}, {0, 1}};
    for (const auto& row : rows) {
        JobManager manager;
        manager.Init(row.hardware);
        EXPECT_EQ(manager.WorkerCount(), row.workers) << row.hardware;
        EXPECT_EQ(manager.MainThreadQueue()->m_thread, nullptr);
        EXPECT_EQ(manager.MainThreadQueue()->m_index, -1);
    }
}

TEST(JobManager, RingGrowthKeepsSubmissionOrder) {
    // Without started threads the worker's queue can be drained by hand,
    // and a read position moved past the start makes the pending part wrap.
    JobManager manager;
    manager.Init(3);
    JobWorker* worker = manager.Worker(0);
    Log log;
    std::vector<Entry> entries(40);
    for (int i = 0; i < 40; ++i) entries[i] = {&log, i};
    for (int i = 0; i < 5; ++i) worker->AddTask(Append, 0, &entries[i], -1, nullptr, 0);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(worker->RunNextTask());
    for (int i = 5; i < 40; ++i) worker->AddTask(Append, 0, &entries[i], -1, nullptr, 0);
    EXPECT_EQ(worker->m_capacity, 64);
    EXPECT_EQ(worker->m_peakPending, 35);
    while (worker->m_pending.load() > 0) ASSERT_TRUE(worker->RunNextTask());
    ASSERT_EQ(log.order.size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(log.order[i], i);
}

TEST(JobManager, NullFunctionIsRefused) {
    JobManager manager;
    manager.Init(4);
    EXPECT_EQ(manager.SubmitTask(nullptr, 0, nullptr, -1, nullptr, 0, false), -1);
    EXPECT_EQ(manager.SubmitTask(nullptr, 0, nullptr, -1, nullptr, 0, true), -1);
    EXPECT_EQ(manager.MainThreadQueue()->m_pending.load(), 0);
}

TEST(JobManager, MainThreadTasksRunOnlyInTheirBudget) {
    JobManager manager;
    manager.Init(4);
    manager.StartThreads();
    Log log;
    Entry entries[3] = {{&log, 0}, {&log, 1}, {&log, 2}};
    for (Entry& entry : entries) manager.SubmitTask(Append, 0, &entry, -1, nullptr, 0, true);
    // A worker's task submitted after them has run: the workers were free to
    // take them, and took none.
    std::atomic<int> workerDone{0};
    manager.SubmitTask([](void* done) { static_cast<std::atomic<int>*>(done)->store(1); }, 0, &workerDone, -1, nullptr,
                       0, false);
    ASSERT_TRUE(WaitFor([&] { return workerDone.load() == 1; }));
    EXPECT_TRUE(log.order.empty());
    EXPECT_EQ(manager.RunMainThreadTasks(-5), 0);
    EXPECT_GT(manager.RunMainThreadTasks(100000), 0);
    EXPECT_EQ(log.order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(log.lastThread, std::this_thread::get_id());
    EXPECT_EQ(manager.RunMainThreadTasks(1234), 1234);  // nothing pending: the whole budget
}

struct Slow {
    std::atomic<int>* done;
    std::atomic<bool>* open = nullptr;  // when given, each task waits for it
};
void SlowIncrement(void* data) {
    Slow* slow = static_cast<Slow*>(data);
    while (slow->open && !slow->open->load()) std::this_thread::yield();
    slow->done->fetch_add(1);
}
struct Final {
    std::atomic<int>* done;
    std::atomic<int> seen{-1};
};
void RecordDone(void* data) {
    Final* final = static_cast<Final*>(data);
    final->seen.store(final->done->load());
}

TEST(JobManager, TokenGroupCompletesBeforeItsWaiter) {
    JobManager manager;
    manager.Init(6);
    manager.StartThreads();
    std::atomic<int> done{0};
    Slow slow{&done};
    Final final;
    final.done = &done;
    const int32_t group = manager.CreateToken();
    for (int i = 0; i < 12; ++i) manager.SubmitTask(SlowIncrement, 0, &slow, group, nullptr, 0, false);
    manager.SubmitTask(RecordDone, 0, &final, -1, &group, 1, false);
    // Every task of the group has run, yet the waiter waits: the creator
    // still holds the token.
    ASSERT_TRUE(WaitFor([&] { return done.load() == 12; }));
    EXPECT_EQ(final.seen.load(), -1);
    manager.ReleaseTaskToken(group);
    ASSERT_TRUE(WaitFor([&] { return final.seen.load() >= 0; }));
    EXPECT_EQ(final.seen.load(), 12);
    EXPECT_FALSE(manager.TokenExists(group));
}

TEST(JobManager, MainThreadWaiterRunsAfterWorkerGroup) {
    JobManager manager;
    manager.Init(4);
    manager.StartThreads();
    std::atomic<int> done{0};
    std::atomic<bool> open{false};
    Slow slow{&done, &open};
    Final final;
    final.done = &done;
    const int32_t group = manager.CreateToken();
    for (int i = 0; i < 4; ++i) manager.SubmitTask(SlowIncrement, 0, &slow, group, nullptr, 0, false);
    manager.SubmitTask(RecordDone, 0, &final, -1, &group, 1, true);
    manager.ReleaseTaskToken(group);
    // The group's tasks are held: the main thread's turns leave the waiter.
    for (int turn = 0; turn < 3; ++turn) manager.RunMainThreadTasks(1000);
    EXPECT_EQ(final.seen.load(), -1);
    open = true;
    ASSERT_TRUE(WaitFor([&] {
        manager.RunMainThreadTasks(1000);
        return final.seen.load() >= 0;
    }));
    EXPECT_EQ(final.seen.load(), 4);
}

TEST(JobManager, TokenMisuseIsReportedAndLeavesOthersAlone) {
    ReportCapture capture;
    JobManager manager;
    manager.Init(2);
    const int32_t kept = manager.CreateToken();
    const int32_t misused = manager.CreateToken();
    EXPECT_NE(kept, misused);
    manager.ReleaseTaskToken(misused);  // its last reference: gone
    manager.ReleaseTaskToken(misused);
    manager.AcquireTaskToken(misused);
    manager.ReleaseTaskToken(kept + 1000);
    const std::vector<std::string> expected = {
        "JobManager::ReleaseTaskToken() - token " + std::to_string(misused) + " doesn't exist\n",
        "JobManager::AcquireTaskToken() - token " + std::to_string(misused) + " doesn't exist\n",
        "JobManager::ReleaseTaskToken() - token " + std::to_string(kept + 1000) + " doesn't exist\n",
    };
    EXPECT_EQ(g_reports, expected);
    EXPECT_TRUE(manager.TokenExists(kept));
    manager.AcquireTaskToken(kept);
    manager.ReleaseTaskToken(kept);
    EXPECT_TRUE(manager.TokenExists(kept));
    manager.ReleaseTaskToken(kept);
    EXPECT_FALSE(manager.TokenExists(kept));
}

TEST(JobManager, ManyTasksAllRunAndWorkersStop) {
    JobManager manager;
    manager.Init(8);
    manager.StartThreads();
    std::atomic<int> done{0};
    Slow slow{&done};
    auto quick = [](void* data) { static_cast<Slow*>(data)->done->fetch_add(1); };
    for (int i = 0; i < 2000; ++i) manager.SubmitTask(quick, 0, &slow, -1, nullptr, 0, false);
    ASSERT_TRUE(WaitFor([&] { return done.load() == 2000; }));
    manager.StopThreads();
    for (int i = 0; i < manager.WorkerCount(); ++i) EXPECT_FALSE(manager.Worker(i)->m_thread->m_running.load());
}

// A worker's thread starts with its first task: a pool given no task runs no
// thread, and one task starts the one worker it went to. Stopped, a worker
// given a task starts again only when the pool is started again.
TEST(JobManager, AWorkersThreadStartsWithItsFirstTask) {
    JobManager manager;
    manager.Init(8);
    auto running = [&] {
        int count = 0;
        for (int i = 0; i < manager.WorkerCount(); ++i) count += manager.Worker(i)->m_thread->m_running.load();
        return count;
    };
    manager.StartThreads();
    EXPECT_EQ(running(), 0);
    Log log;
    Entry first{&log, 1}, second{&log, 2};
    manager.SubmitTask(Append, 0, &first, -1, nullptr, 0, false);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> guard(log.lock);
        return log.order.size() == 1;
    }));
    EXPECT_EQ(running(), 1);
    EXPECT_NE(log.lastThread, std::this_thread::get_id());
    manager.StopThreads();
    EXPECT_EQ(running(), 0);
    manager.SubmitTask(Append, 0, &second, -1, nullptr, 0, false);
    EXPECT_EQ(running(), 0);
    manager.StartThreads();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> guard(log.lock);
        return log.order.size() == 2;
    }));
    EXPECT_EQ(running(), 1);
    manager.StopThreads();
}

int64_t CountUntilQuit(RunnerThread* record) {
    auto* passes = static_cast<std::atomic<int>*>(record->m_userData);
    while (!record->QuitRequested()) {
        passes->fetch_add(1);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return 7;
}

TEST(RunnerThread, StartsRunsAndStopsOnRequest) {
    RunnerThread record;
    std::atomic<int> passes{0};
    ASSERT_TRUE(RunnerThread::Start(&record, CountUntilQuit, &passes, "test", RunnerThread::PRIORITY_NORMAL));
    EXPECT_TRUE(record.m_running.load());
    ASSERT_TRUE(WaitFor([&] { return passes.load() > 3; }));
    record.Stop();
    EXPECT_FALSE(record.m_running.load());
    EXPECT_FALSE(record.m_thread.joinable());
    // A record can be started again after it stopped, but not while it runs.
    ASSERT_TRUE(RunnerThread::Start(&record, CountUntilQuit, &passes, "test", RunnerThread::PRIORITY_BELOW_NORMAL));
    EXPECT_FALSE(RunnerThread::Start(&record, CountUntilQuit, &passes, "test", RunnerThread::PRIORITY_NORMAL));
    RunnerThread_StopAll();
    EXPECT_FALSE(record.m_running.load());
}

int64_t ReturnAtOnce(RunnerThread*) { return 0; }

TEST(RunnerThread, ThreadThatEndedUnjoinedCanBeStartedAgain) {
    RunnerThread record;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(RunnerThread::Start(&record, ReturnAtOnce, nullptr, "test", RunnerThread::PRIORITY_NORMAL));
        ASSERT_TRUE(WaitFor([&] { return !record.m_running.load(); }));
    }
}

}  // namespace

namespace {

void Busy(void*) { std::this_thread::sleep_for(std::chrono::microseconds(50)); }

// A process that exits with the workers, the collector thread and a thread
// record still running exits cleanly: every thread is asked to quit and joined first.
TEST(RunnerThreadDeathTest, ProcessExitsCleanlyWithThreadsRunning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto* manager = new JobManager;
            manager->Init(6);
            manager->StartThreads();
            for (int i = 0; i < 100; ++i) manager->SubmitTask(Busy, 0, nullptr, -1, nullptr, 0, false);
            static RunnerThread extra;
            static std::atomic<int> passes{0};
            RunnerThread::Start(&extra, CountUntilQuit, &passes, "test", RunnerThread::PRIORITY_NORMAL);
            GC_StartThread();
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
