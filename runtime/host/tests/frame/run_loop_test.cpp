/*
 * Checks the frame loop piece by piece: the game clock's arithmetic, the choice of a swap
 * interval, the sleep margin, and what one frame and one tick do in which order. The frame tests
 * replace the world's passes and hooks with recorders that append a name to g_worldLog, then
 * compare that log with the expected order. A few globals steer the recorders: which pass asks for
 * a room change, what the instance update reports, and whether the room has physics. The fixture
 * resets them and starts the run before each frame test, then clears the log, so a test sees only
 * what its own calls caused.
 */
#include <limits>
#include <vector>

#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/pointer_list.h"
#include "runtime/core/timing.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/tests/run_world_fake.h"
#include "runtime/script/game_variables.h"
#include "runtime/window/window_services.h"
#include "runtime/world/room.h"

namespace {

// ---- Game clock, frame pacing, timer resolution ---------------------------------------

TEST(GameClock, FixedRateAdvancesExactlyOneFramePerTick) {
    Timing_Init();
    GameClock clock;
    clock.SetFPS(60);
    int64_t start = clock.lastTick;
    // At a fixed rate a tick adds 1000000 / 60 = 16666 microseconds, the fraction dropped, however
    // much real time passed. That is why the sums can be compared exactly.
    for (int i = 0; i < 3; ++i) clock.Tick();
    EXPECT_EQ(clock.lastTick - start, 3 * 16666);
    EXPECT_EQ(clock.frameDuration, 16666);
    EXPECT_EQ(clock.elapsed, 3 * 16666);
    // A paused clock may still be ticked, but its elapsed time stays at 49998.
    clock.paused = true;
    clock.Tick();
    EXPECT_EQ(clock.elapsed, 3 * 16666);
    EXPECT_DOUBLE_EQ(clock.GetFPS(), 60);

    // A rate of 0 switches to measured time. It also clears the pause and the last tick, so
    // nothing of the fixed-rate period carries over.
    clock.SetFPS(0);
    EXPECT_EQ(clock.lastTick, 0);
    EXPECT_FALSE(clock.paused);
    EXPECT_DOUBLE_EQ(clock.GetFPS(), 30);  // no frame measured yet
    // With no fixed rate the reported one comes from the last frame: 1000000 / 20000 = 50.
    clock.frameDuration = 20000;
    EXPECT_DOUBLE_EQ(clock.GetFPS(), 50);
}

// Positive rates are clamped to 1 to 1000000, so a tick lasts between a second and one microsecond
// and never rounds down to nothing. Zero and negative rates are kept as given but mean real time,
// and GetFPS still has to return something positive for them, as callers may divide by it.
TEST(GameClock, RatesBeyondReasonAreHeldToWhatATickCanCarry) {
    Timing_Init();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double given;
        double kept;            // the clock's rate afterwards
        int64_t frame;          // microseconds a tick advances (-1: real time)
    } cases[] = {
        {1e-30, 1, 1000000},         {0.5, 1, 1000000},        {1e30, 1000000, 1},
        {inf, 1000000, 1},           {60, 60, 16666},          {0, 0, -1},
        {-5, -5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        GameClock clock;
        clock.SetFPS(c.given);
        EXPECT_EQ(clock.fps, c.kept);
        int64_t before = clock.lastTick;
        clock.Tick();
        // In real time the advance depends on the machine, so no exact value is expected.
        if (c.frame >= 0) {
            EXPECT_EQ(clock.lastTick - before, c.frame);
        }
        EXPECT_GT(clock.GetFPS(), 0);
    }
    GameClock clock;
    clock.SetFPS(nan);  // not a rate: real time
    clock.Tick();
    EXPECT_GE(clock.frameDuration, 0);
}

// Presenting can pace a rate only if the refresh divided by it lies close to a whole number below
// 5. 60 / 31 is about 1.94 and counts as 2, while 60 / 25 = 2.4 lies between two intervals and is
// refused. On a refusal the caller's interval stays as it was.
TEST(FramePacing, VerticalSyncPacesOnlyNearSmallWholeMultiples) {
    struct Case {
        float refresh;
        int rate, interval;  // the interval given in
        bool paces;
        int chosen;
    } cases[] = {
        {60, 60, 1, true, 1}, {60, 30, 1, true, 2}, {60, 25, 1, false, 1}, {144, 1, 1, false, 1},
        {60, 20, 0, true, 3}, {60, 12, 0, false, 0},  // q = 5 is not below 5
        {60, 59, 0, true, 1}, {60, 31, 2, true, 2},   // the current interval is never lowered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        int interval = c.interval;
        EXPECT_EQ(Run_ChooseVSyncInterval(c.refresh, c.rate, &interval), c.paces);
        EXPECT_EQ(interval, c.chosen);
    }
}

TEST_F(HostTest, SchedulerResolutionLowersTheSleepMarginWhileActive) {
    int savedMargin = g_SleepMargin;
    // A known margin, different from the resolution set next, makes both the lowering and the
    // return to the old value visible.
    g_SleepMargin = 10;
    Win32_SetSchedulerResolution(1);
    EXPECT_EQ(Run_SchedulerResolution(), 1);
    EXPECT_EQ(g_SleepMargin, 1);
    // Zero gives the resolution back: the margin returns to 10 and the resolution reads -1,
    // meaning none is set.
    Win32_SetSchedulerResolution(0);
    EXPECT_EQ(Run_SchedulerResolution(), -1);
    EXPECT_EQ(g_SleepMargin, 10);
    EXPECT_TRUE(Logged(HostConsole::Debug, "Setting scheduler resolution to 1\n"));
    EXPECT_TRUE(Logged(HostConsole::Debug, "Unsetting previous scheduler resolution of 1\n"));
    g_SleepMargin = savedMargin;
}

TEST(FramePacing, SpareTimeDestroysObjectsWaitingForReuse) {
    // Reclaimed structs go to their kind's free list instead of being destroyed, which gives the
    // call below something to work on.
    for (int i = 0; i < 20; ++i)
        QVObjectBase::Reclaim(QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false), false);
    ASSERT_NE(QVObjectBase::FreeListHead(OBJECT_KIND_STRUCT), nullptr);
    // The budget is large enough to empty the whole list in one call.
    EXPECT_GT(Run_DestroyFreeListObjects(1000000), 0);
    EXPECT_EQ(QVObjectBase::FreeListHead(OBJECT_KIND_STRUCT), nullptr);
}

// ---- The frame and the tick -----------------------------------------------------------

const char* const kPassNames[RUN_PASS_COUNT] = {
    "begin step", "async network", "timelines", "time sources", "alarms", "keyboard", "joystick", "mouse",
    "step", "motion", "outside", "async http", "collisions", "end step", "particles",
};
// The default of -1 matches no pass index, so no room change is requested.
inline int g_stopAfterPass = -1;  // the pass that requests a room change
inline RunInstanceSummary g_summary;
inline bool g_physicsWorld = false;

// The index is a template argument so that each pass slot gets a plain function of its own that
// knows its place without captured state.
template <int P>
void RecordPass() {
    WorldLog(kPassNames[P]);
    if (P == g_stopAfterPass) g_NewRoom = 1;
}

// Fills every slot from 0 to RUN_PASS_COUNT - 1, so kPassNames must list its names in the order of
// the pass indices.
template <int... P>
void InstallPasses(std::integer_sequence<int, P...>) {
    ((g_RunWorld.pass[P] = RecordPass<P>), ...);
}

class FrameTest : public RoomWorldTest {
protected:
    void SetUp() override {
        RoomWorldTest::SetUp();
        InstallPasses(std::make_integer_sequence<int, RUN_PASS_COUNT>());
        g_stopAfterPass = -1;
        g_summary = {};
        g_physicsWorld = false;
        // The hooks read the globals when they are called, so a test can still change g_summary or
        // g_physicsWorld after this set-up.
        g_RunWorld.updateInstances = [] {
            WorldLog("instances");
            return g_summary;
        };
        g_RunWorld.roomHasPhysicsWorld = [](const CRoom*) { return g_physicsWorld; };
        g_RunWorld.drawRoom = [](CRoom*) { WorldLog("draw"); };
        g_RunWorld.audioHousekeeping = [] { WorldLog("flush"); };
        MakeRooms(2, {0, 1});
        Run_Start();
        // Starting the run may log entries too; without this clearing they would come before the
        // frame's own.
        g_worldLog.clear();
    }
    // Keeps the pass names in the order they ran and drops the other entries, such as flushes and
    // drawing.
    static std::vector<std::string> Passes() {
        std::vector<std::string> passes;
        for (const std::string& entry : g_worldLog)
            for (const char* name : kPassNames)
                if (entry == name) passes.push_back(entry);
        return passes;
    }
};

// The default summary reports no running timeline, so the timelines pass is absent from the
// expected order.
TEST_F(FrameTest, UpdatePassesRunInOrderWithAFlushAfterEach) {
    int32_t frames = g_FrameCounter;
    Run_Frame();
    EXPECT_EQ(Passes(), (std::vector<std::string>{"begin step", "async network", "time sources", "alarms",
                                                  "keyboard", "joystick", "mouse", "step", "motion", "outside",
                                                  "async http", "collisions", "end step", "particles"}));
    EXPECT_EQ(g_worldLog.front(), "instances");
    // A flush after each pass but the particles', whose update ends; two in the draw part.
    EXPECT_EQ(std::count(g_worldLog.begin(), g_worldLog.end(), "flush"), 14 + 2);
    EXPECT_TRUE(WorldLogged("draw"));
    EXPECT_EQ(g_FrameCounter, frames + 1);
}

TEST_F(FrameTest, TimelinesRunOnlyWhenOneIsRunningAndCollisionsOnlyWithoutPhysics) {
    g_summary.anyTimelineRunning = true;
    g_physicsWorld = true;
    Run_Update();
    std::vector<std::string> passes = Passes();
    EXPECT_NE(std::find(passes.begin(), passes.end(), "timelines"), passes.end());
    EXPECT_EQ(std::find(passes.begin(), passes.end(), "collisions"), passes.end());
    EXPECT_EQ(std::count(g_worldLog.begin(), g_worldLog.end(), "flush"), 13);
}

// The step pass sets g_NewRoom to 1. The frame then skips its later passes and the drawing and is
// not counted, but leaves the request standing for the tick to carry out.
TEST_F(FrameTest, RoomChangeInAPassEndsTheFrameBeforeDrawing) {
    g_stopAfterPass = RUN_PASS_STEP;
    int32_t frames = g_FrameCounter;
    Run_Frame();
    EXPECT_EQ(Passes().back(), "step");
    EXPECT_FALSE(WorldLogged("end step"));
    EXPECT_FALSE(WorldLogged("draw"));
    EXPECT_EQ(g_FrameCounter, frames);
    EXPECT_EQ(g_NewRoom, 1);
}

TEST_F(FrameTest, PreparingTheGameResetsItsCountersAndTheCursor) {
    g_GameVariables.score = 40;
    g_GameVariables.lives = 3;
    g_TransitionKind = 2;
    g_GameVariables.cursorSprite = 5;
    g_FrameCounter = 9;
    for (bool shown : {true, false}) {
        g_Options.showCursor = shown;
        // Neither expected result is -3, so a cursor left untouched by Game_Prepare fails the
        // check in both rounds.
        Window_SetCursor(-3);
        Game_Prepare();
        EXPECT_EQ(g_GameVariables.score, 0);
        EXPECT_EQ(g_GameVariables.lives, -1);
        EXPECT_EQ(g_TransitionKind, 0);
        EXPECT_EQ(g_GameVariables.cursorSprite, -1);
        EXPECT_EQ(g_FrameCounter, 0);
        EXPECT_EQ(Window_GetCursor(), shown ? 0 : -1) << "the default arrow, or none";
    }
    g_Options.showCursor = true;
}

TEST_F(FrameTest, FlushCompletesObjectChangesAndEmptiesEveryList) {
    // One instance waits in two lists at once. The flush must clear its flag and drop it from both
    // but not delete it, since the test still reads and deletes it afterwards.
    CInstance* changed = new CInstance(0, 0, 100001, 0, false);
    changed->m_instanceFlags |= INSTANCE_OBJECT_CHANGED;
    PointerList_AddUnique(&g_PendingObjectChange, changed);
    PointerList_AddUnique(&g_PendingActivation, changed);
    Run_AddPendingParticleRemoval(7);
    // Static because the hook below is a lambda without captures; it is cleared in case the test
    // runs more than once in a process.
    static std::vector<int32_t> destroyed;
    destroyed.clear();
    g_RunWorld.destroyParticleSystem = [](int32_t id) { destroyed.push_back(id); };
    g_RunWorld.completeObjectChange = [](CInstance*) { WorldLog("object change"); };
    Run_FlushPending();
    EXPECT_TRUE(WorldLogged("object change"));
    EXPECT_EQ(changed->m_instanceFlags & INSTANCE_OBJECT_CHANGED, 0u);
    EXPECT_EQ(g_PendingObjectChange.count, 0);
    EXPECT_EQ(g_PendingActivation.count, 0);
    EXPECT_EQ(destroyed, (std::vector<int32_t>{7}));
    g_worldLog.clear();
    // A second flush finds nothing to do, which shows that the first one did not leave the change
    // queued.
    Run_FlushPending();
    EXPECT_FALSE(WorldLogged("object change"));
    delete changed;
}

TEST_F(FrameTest, TickRunsAFramePresentsItAndActsOnTheRoomChange) {
    static std::vector<bool> presented;
    presented.clear();
    g_RunWorld.endFrame = [](bool present) { presented.push_back(present); };
    bool pacing = g_FramePacing;
    // Without pacing the ticks do not wait for their frame's time.
    g_FramePacing = false;
    Run_Tick();
    EXPECT_EQ(g_CurrentRoomIndex, 0);
    // The first pass now requests room 1, so this tick withholds its present and switches rooms
    // before it returns.
    g_stopAfterPass = RUN_PASS_BEGIN_STEP;
    Run_Tick();
    EXPECT_EQ(presented, (std::vector<bool>{true, false}));
    EXPECT_EQ(g_CurrentRoomIndex, 1);  // the change happened right after the frame
    EXPECT_EQ(g_NewRoom, ROOM_CHANGE_NONE);

    // The recorder must stop requesting room 1 first, or it would overwrite the end-of-game
    // request during the frame.
    g_stopAfterPass = -1;
    g_NewRoom = ROOM_CHANGE_END_GAME;  // a builtin asked for the end between frames
    Run_Tick();
    EXPECT_FALSE(g_Running);
    // Only a switch to a room index withholds the present.
    EXPECT_EQ(presented.size(), 3u);
    EXPECT_TRUE(presented.back());
    g_FramePacing = pacing;
}

// In the old model the tick takes its rate from the room. A speed of 0 would give no usable frame
// time, so the tick raises it to 1 in the room itself and paces to that.
TEST_F(FrameTest, OldModelRepairsARoomSpeedBelowOneAndPacesToIt) {
    bool model = g_NewGameModel;
    g_NewGameModel = false;
    g_pCurrentRoom->m_speed = 0;
    bool pacing = g_FramePacing;
    g_FramePacing = false;
    Run_Tick();
    EXPECT_EQ(g_pCurrentRoom->m_speed, 1);
    EXPECT_EQ(g_TargetFrameRate, 1);

    // A fixed 25-frame clock on a 60 Hz display cannot be paced by presenting:
    // the tick sleeps out the frame. The clock moves one microsecond per read
    // and by each wait, so what the tick slept is seen without time passing.
    static int64_t now = 0;
    static std::vector<int64_t> waits;
    // Static because the timing code is given only a pointer to it, and the captureless lambdas
    // can reach only static variables.
    static const TimingClock fake{[] { return ++now; },
                                  [](int64_t microseconds) {
                                      waits.push_back(microseconds);
                                      now += microseconds;
                                  }};
    Timing_Init();
    Timing_SetClock(&fake);
    g_NewGameModel = true;
    g_FramePacing = true;
    g_GameClock.SetFPS(25);
    Run_Tick();  // the frame start is now behind
    waits.clear();
    int64_t start = now;
    Run_Tick();
    EXPECT_FALSE(waits.empty());
    // A frame at 25 a second lasts 1000000 / 25 = 40000 microseconds, and nearly all of it must
    // show up as waiting.
    EXPECT_GE(now - start, 40000 - 100);  // the frame, less the few reads before the tick measured it
    EXPECT_EQ(g_TargetFrameRate, 25);
    // At 60 on a 60 Hz display presenting paces the frame: no sleep.
    g_RunWorld.framesPresented = [] { return true; };
    g_GameClock.SetFPS(60);
    // This tick takes up the new rate; only the next one is measured.
    Run_Tick();
    waits.clear();
    start = now;
    Run_Tick();
    EXPECT_TRUE(waits.empty());
    EXPECT_LT(now - start, 1000);  // only the reads of the clock moved it
    EXPECT_EQ(g_VSyncInterval, 1);
    // The fake clock and the fixed rate would otherwise stay in force for the tests that follow.
    Timing_SetClock(nullptr);
    g_GameClock.SetFPS(0);
    g_FramePacing = pacing;
    g_NewGameModel = model;
}

}  // namespace
