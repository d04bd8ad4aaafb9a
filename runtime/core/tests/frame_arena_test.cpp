/*
 * These tests check that arena blocks are aligned and do not overlap, and that the base block
 * grows at a reset to suit what earlier frames used. The arena is shared by the whole process, so
 * the fixture frees it before and after each test, which makes every test start with a base
 * capacity of 0.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/frame_arena.h"

namespace {

class Arena : public ::testing::Test {
protected:
    void SetUp() override { FrameArena_Free(); }
    void TearDown() override { FrameArena_Free(); }
};

TEST_F(Arena, BlocksStayIntactAlignedAndApartWithinAFrame) {
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (size_t n : {1, 15, 16, 17, 100, 3, 1000, 40, 5000, 7}) {
        auto* block = static_cast<unsigned char*>(FrameArena_Alloc(n));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << n;
        // Each block is filled with its own number, from 1 to 10, and checked only after the last
        // allocation, so an overlap shows up as a foreign byte.
        std::memset(block, (int)blocks.size() + 1, n);
        blocks.emplace_back(block, n);
    }
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t k = 0; k < blocks[i].second; ++k) ASSERT_EQ(blocks[i].first[k], i + 1) << i;
}

TEST_F(Arena, BaseGrowsToWhatTheBusiestFrameNeeded) {
    EXPECT_EQ(FrameArena_BaseCapacity(), 0u);
    for (int i = 0; i < 50; ++i) FrameArena_Alloc(64);  // 3200 bytes through overflow chunks
    FrameArena_Reset();
    size_t grown = FrameArena_BaseCapacity();
    EXPECT_GE(grown, 3200u / 2);

    // A frame that fits is served from the base block, first byte first.
    void* first = FrameArena_Alloc(64);
    // Counting starts at 64 because `first` already took that much, so the loop fills the base
    // without outgrowing it.
    for (size_t used = 64; used + 64 <= grown; used += 64) FrameArena_Alloc(64);
    FrameArena_Reset();
    EXPECT_EQ(FrameArena_BaseCapacity(), grown);
    EXPECT_EQ(FrameArena_Alloc(64), first);

    // A quiet frame keeps the base; it never shrinks.
    FrameArena_Reset();
    FrameArena_Reset();
    EXPECT_EQ(FrameArena_BaseCapacity(), grown);

    // Outgrowing it again makes it larger.
    for (size_t used = 0; used <= grown * 2; used += 64) FrameArena_Alloc(64);
    FrameArena_Reset();
    EXPECT_GT(FrameArena_BaseCapacity(), grown);
}

TEST_F(Arena, RequestLargerThanAChunkStep) {
    FrameArena_Alloc(32);
    auto* big = static_cast<char*>(FrameArena_Alloc(1 << 20));
    std::memset(big, 'x', 1 << 20);
    FrameArena_Reset();
    EXPECT_GE(FrameArena_BaseCapacity(), (size_t)1 << 20);
}

}  // namespace
