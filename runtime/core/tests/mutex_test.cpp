#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/mutex.h"

namespace {

// Made during static initialisation, before anything has set up the memory manager.
Mutex g_earlyMutex("EarlyMutex");

TEST(Mutex, RecursiveLockIsFreeAfterMatchingUnlocks) {
    Mutex mutex("Test");
    EXPECT_TRUE(mutex.Lock());
    EXPECT_TRUE(mutex.Lock());
    mutex.Unlock();
    std::atomic<bool> taken{false};
    std::thread waiter([&] {
        mutex.Lock();
        taken = true;
        mutex.Unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
