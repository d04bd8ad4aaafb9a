#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/chash.h"
#include "runtime/core/random.h"
#include "runtime/core/runtime_globals.h"
#include "runtime/core/tests/gc_leftovers.h"

namespace {

std::vector<std::string> g_steps;

// Three stand-in globals; the second also queues an extra teardown.
void BuildClock() { g_steps.push_back("build clock"); }
void FreeClock() { g_steps.push_back("free clock"); }
void BuildGenerations() { g_steps.push_back("build generations"); }
void FreeGenerations() { g_steps.push_back("free generations"); }
void FreeExtra() { g_steps.push_back("free extra"); }
void BuildNetwork() {
    g_steps.push_back("build network");
    RuntimeGlobals_AtExit(FreeExtra);
}
void FreeNetwork() { g_steps.push_back("free network"); }

int g_deleted;
// Only counts and never frees, because the test hands in addresses of local ints.
void CountDeleted(void*) { ++g_deleted; }

class Globals : public ::testing::Test {
protected:
    void SetUp() override {
        TakeLeftoverObjects(true);
        RuntimeGlobals_Teardown();
        // Cleared after the teardown above, so steps it may record don't leak into the test.
        g_steps.clear();
    }
    void TearDown() override {
        RuntimeGlobals_Teardown();
        for (RuntimeGlobal slot : {RUNTIME_GLOBAL_GAME_CLOCK, RUNTIME_GLOBAL_GC_GENERATIONS, RUNTIME_GLOBAL_NETWORK})
            RuntimeGlobals_Install(slot, nullptr, nullptr);
        RuntimeGlobals_SetInstanceDeleter(nullptr);
    }
};

TEST_F(Globals, BuiltInSlotOrderTornDownInReverse) {
    // Installed out of order: construction follows the slots.
    RuntimeGlobals_Install(RUNTIME_GLOBAL_NETWORK, BuildNetwork, FreeNetwork);
    RuntimeGlobals_Install(RUNTIME_GLOBAL_GAME_CLOCK, BuildClock, FreeClock);
    RuntimeGlobals_Install(RUNTIME_GLOBAL_GC_GENERATIONS, BuildGenerations, FreeGenerations);
    RuntimeGlobals_Construct();
    RuntimeGlobals_Construct();  // once only
    EXPECT_TRUE(RuntimeGlobals_Constructed());
    RuntimeGlobals_Teardown();
    EXPECT_FALSE(RuntimeGlobals_Constructed());
    // Network is last to be built and first to be freed. FreeExtra was queued while BuildNetwork
    // was still running, yet runs after FreeNetwork, so a slot's own free function joins the exit
    // list only once its builder has returned.
    EXPECT_EQ(g_steps, (std::vector<std::string>{"build generations", "build clock", "build network", "free network",
                                                 "free extra", "free clock", "free generations"}));
    g_steps.clear();
    RuntimeGlobals_Teardown();
    EXPECT_TRUE(g_steps.empty()) << "the exit list runs once";
}

TEST_F(Globals, RandomAndInstanceTableStartingState) {
    // Leaves the generator away from seed 0, so the match below proves that construction reseeds
    // it.
    Random_SetSeed(77);
    Random_Next32();
    RuntimeGlobals_Construct();
    RandomStateRecord built;
    Random_GetState(&built);
    Random_SetSeed(0);
    RandomStateRecord seeded;
    Random_GetState(&seeded);
    EXPECT_EQ(std::vector<uint32_t>(built.m_state, built.m_state + 16),
              std::vector<uint32_t>(seeded.m_state, seeded.m_state + 16));
    EXPECT_EQ(built.m_index, 0u);
    EXPECT_EQ(built.m_seed, 0u);

    ASSERT_NE(g_InstanceHash, nullptr);
    EXPECT_EQ(g_InstanceHash->m_mask, 511);
    EXPECT_EQ(g_InstanceHash->m_count, 0);
    int a = 1, b = 2;
    g_InstanceHash->Insert(100001, &a);
    // The keys differ by 512, the table size under mask 511, and both mask to 161; teardown must
    // therefore follow a chain of two.
    g_InstanceHash->Insert(100513, &b);  // same bucket
    g_deleted = 0;
    RuntimeGlobals_SetInstanceDeleter(CountDeleted);
    RuntimeGlobals_Teardown();
    EXPECT_EQ(g_deleted, 2) << "remaining instances are deleted with the table";
    EXPECT_EQ(g_InstanceHash, nullptr);
}

TEST(RuntimeGlobalsBitCount, HalvingsPlusOne) {
    struct Row {
        uint32_t n;
        int bits;
    } rows[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {250, 8}, {500, 9}, {16000, 14}, {0xffffffffu, 32}};
    // 250 halves seven times before reaching 1, giving 8; 0 needs no halving and gives 1, like 1
    // itself.
    for (const Row& row : rows) EXPECT_EQ(RuntimeGlobals_BitCount(row.n), row.bits) << row.n;
}

}  // namespace
