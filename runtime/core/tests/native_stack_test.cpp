#include <pthread.h>

#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>

#include "runtime/core/native_stack.h"

namespace {

constexpr size_t kStackSize = 512 * 1024;

struct Seen {
    size_t atStart = 0;
    size_t belowABlock = 0;
};

// What is left under a frame that holds a 64 KB block.
__attribute__((noinline)) size_t LeftUnderABlock() {
    volatile char block[64 * 1024];
    std::memset(const_cast<char*>(block), 1, sizeof block);
    const size_t left = NativeStack_Left();
    return left + block[0] - 1;
}

void* Measure(void* seen) {
    static_cast<Seen*>(seen)->atStart = NativeStack_Left();
    static_cast<Seen*>(seen)->belowABlock = LeftUnderABlock();
    return nullptr;
}

// A thread of a known stack size: what is left is under that size from its
// first frame, and a frame that takes 64 KB leaves at least that much less.
TEST(NativeStack, WhatIsLeftIsMeasuredOnTheThreadsOwnStack) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kStackSize), 0);
    Seen seen;
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, Measure, &seen), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_LT(seen.atStart, kStackSize);
    EXPECT_GT(seen.atStart, kStackSize - 64 * 1024) << "the thread's first frames take little";
    EXPECT_LE(seen.belowABlock + 64 * 1024, seen.atStart);
    EXPECT_GT(seen.belowABlock + 128 * 1024, seen.atStart);
}

}  // namespace
