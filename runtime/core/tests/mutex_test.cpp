#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/mutex.h"

namespace {

// Made during static initialisation, before anything has set up the memory manager.
Mutex g_earlyMutex("EarlyMutex");

// Whether the thread sleeps in the kernel, as one waiting for a lock does
// once its spin is over.
bool Sleeping(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t name = line.rfind(')');
    return name != std::string::npos && line.compare(name + 1, 3, " S ") == 0;
}

TEST(Mutex, RecursiveLockIsFreeAfterMatchingUnlocks) {
    Mutex mutex("Test");
    EXPECT_TRUE(mutex.Lock());
    EXPECT_TRUE(mutex.Lock());
    mutex.Unlock();
    std::atomic<bool> taken{false};
    std::atomic<pid_t> waiting{0};
    std::thread waiter([&] {
        waiting = pid_t(syscall(SYS_gettid));
        mutex.Lock();
        taken = true;
        mutex.Unlock();
    });
    // The other thread has gone to sleep in its Lock, or took the mutex.
    while (!taken.load() && !(waiting.load() && Sleeping(waiting.load()))) std::this_thread::yield();
    EXPECT_FALSE(taken.load()) << "still held once by this thread";
    mutex.Unlock();
    waiter.join();
    EXPECT_TRUE(taken.load());
}

// The mutex made before the memory manager locks, again from the thread
// that holds it, and excludes other threads as any other does.
TEST(Mutex, StaticMutexWorks) {
    EXPECT_TRUE(g_earlyMutex.Lock());
    EXPECT_TRUE(g_earlyMutex.Lock());
    g_earlyMutex.Unlock();
    g_earlyMutex.Unlock();
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                MutexScope hold(&g_earlyMutex);
                MutexScope again(&g_earlyMutex);
                counter = counter + 1;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 4 * 20000);
}

TEST(Mutex, ExcludesUnderContention) {
    Mutex mutex("Counter");
    int64_t counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                MutexScope outer(&mutex);
                MutexScope inner(&mutex);
                counter = counter + 1;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 8 * 20000);
}

TEST(Mutex, CreateOnceGivesOneMutexToRacingThreads) {
    std::atomic<Mutex*> slot{nullptr};
    std::vector<Mutex*> seen(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) threads.emplace_back([&, t] { seen[t] = Mutex_CreateOnce(slot, "Once"); });
    for (auto& t : threads) t.join();
    for (Mutex* m : seen) EXPECT_EQ(m, slot.load());
    slot.load()->~Mutex();
    std::free(slot.load());
}

}  // namespace
