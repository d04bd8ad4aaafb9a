// fps_real in a packed game run by the real start-up: the overlay's measure
// of the previous frame's work, on a test clock that only the steps move, so
// an 80 ms step reads as 12.5 frames a second in the frame after it.
#include <atomic>
#include <vector>

#include "runtime/core/timing.h"
#include "runtime/host/room_change.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/script.h"

namespace {

std::atomic<int64_t> g_now{0};
const TimingClock kClock{[] { return g_now.load(); }, [](int64_t us) { g_now += us; }};

std::vector<double> g_rates;  // fps_real as each step read it

void RateStep(CInstance*, CInstance*, CCode*, RValue*) {
    g_rates.push_back(g_FramesPerSecondReal);
    // Ordinary steps take 2 ms; the third one 80 ms.
    g_now += g_rates.size() == 3 ? 80000 : 2000;
    if (g_rates.size() == 6) g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_rate_Step_0", Code_EventAsEntry(RateStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 1, kNoRecords, kNoRecords, kEntries, nullptr};

class FrameRateRunTest : public ProgramRunTest {
protected:
    FrameRateRunTest() : ProgramRunTest("frame_rate_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_rates.clear();
        g_now = 1000000;
        Timing_SetClock(&kClock);
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        ProgramRunTest::TearDown();
    }
};

TEST_F(FrameRateRunTest, FpsRealIsTheRateThePreviousFramesWorkAllows) {
    GameSpec game;
    game.name = "rate";
    game.room = "rm_rate";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_rate", {{3, 0, 0}}}};
    ASSERT_EQ(RunGame(PackOneRoomGame(game)), 0);

    ASSERT_EQ(g_rates.size(), 6u);
    // Before any frame was measured no frame has been slow.
    EXPECT_GE(g_rates[0], 1000.0);
    for (size_t i : {1u, 2u, 4u, 5u}) EXPECT_GE(g_rates[i], 15.0) << "step " << i;
    EXPECT_DOUBLE_EQ(g_rates[3], 12.5) << "the frame after the 80 ms step";
}

}  // namespace
