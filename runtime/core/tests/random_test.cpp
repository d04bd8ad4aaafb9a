/*
 * Pins the generator to exact outputs, so a change to its seeding, its stepping or its reductions
 * shows as a wrong number. The tests share the module's single global state, which is why each one
 * seeds it before drawing. The bounded integer and real draws are checked against the raw outputs
 * for seed 0.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "runtime/core/random.h"

namespace {

// The first outputs after seeding with 0, worked out apart from this code.
const uint32_t kSeedZero[] = {3473694700u, 3873705934u, 1301109006u, 3997463045u, 2359719656u, 1407885186u};

// Read before any test runs: the state the program starts with.
const RandomStateRecord kAtStart = [] {
    RandomStateRecord record;
    Random_GetState(&record);
    return record;
}();

TEST(Random, SeedZeroSequenceAndProgramStartAgree) {
    Random_SetSeed(0);
    RandomStateRecord seeded;
    Random_GetState(&seeded);
    EXPECT_EQ(std::memcmp(&kAtStart, &seeded, sizeof seeded), 0);
    EXPECT_EQ(seeded.m_state[0], 0x26u);
    EXPECT_EQ(seeded.m_state[1], 0xa2u);
    EXPECT_EQ(seeded.m_index, 0u);
    for (uint32_t expected : kSeedZero) EXPECT_EQ(Random_Next32(), expected);
}

TEST(Random, SavedStateReplaysDrawsAndSeed) {
    Random_SetSeed(12345);
    for (int i = 0; i < 7; ++i) Random_Next32();  // an index away from 0
    RandomStateRecord saved;
    Random_GetState(&saved);
    uint32_t draws[20];
    for (uint32_t& draw : draws) draw = Random_Next32();
    // Moves both seed and state away, so the replay below can only pass if the restore brings back
    // both.
    Random_SetSeed(99);
    Random_SetState(&saved);
    EXPECT_EQ(Random_GetSeed(), 12345u);
    for (uint32_t draw : draws) EXPECT_EQ(Random_Next32(), draw);
}

TEST(Random, IntBelowRangesAndZeroBound) {
    Random_SetSeed(0);
    // The seed-zero outputs modulo 6: 3473694700 % 6 is 4. A negative bound counts by its
    // magnitude.
    const uint32_t expectedMod6[] = {4, 4, 0, 5, 2, 0};
    for (uint32_t expected : expectedMod6) EXPECT_EQ(Random_IntBelow(-6), expected);
    Random_SetSeed(0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Random_IntBelow(6), expectedMod6[i]);
    for (int i = 0; i < 1000; ++i) EXPECT_LT(Random_IntBelow(INT32_MIN), 0x80000000u);
    EXPECT_EQ(Random_IntBelow(0), 0u);
    EXPECT_EQ(Random_IntBelow(1), 0u);
}

TEST(Random, RealStaysBelowItsBound) {
    Random_SetSeed(0);
    EXPECT_DOUBLE_EQ(Random_Real(1.0), kSeedZero[0] / 4294967296.0);
    // Uses the second output, since each real draw consumes exactly one 32-bit value.
    EXPECT_DOUBLE_EQ(Random_Real(10.0), kSeedZero[1] / 4294967296.0 * 10.0);
    for (int i = 0; i < 10000; ++i) {
        double r = Random_Real(1.0);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

}  // namespace
