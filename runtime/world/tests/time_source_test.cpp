/*
 * These tests drive the time sources through both their C++ methods and their script builtins, and
 * check what fires, when, and which messages come out. A native callback records each call in
 * g_calls and then runs an optional hook, so firing is measured by counting entries and a test can
 * act in the middle of an update pass. Time moves only when a test says so: TimeSource_Update ends
 * a pass with frame time in microseconds, and TimeSource_AddRealTime gathers real time for the
 * next pass. Debug lines go to g_debugLines and raised errors to g_capturedErrors, both shared
 * globals that SetUp empties.
 */
#include "runtime/world/time_source.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/tests/js_fixture.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/world/tests/world_test_support.h"

namespace {

// What each callback call saw: its first argument (or -1).
std::vector<double> g_calls;
// Runs inside the callback when set. Tests fill it with a lambda that captures their locals by
// reference, so TearDown clears it before anything else could call it.
std::function<void()> g_duringCall;

// Adds exactly one entry per call, so g_calls.size() is the number of firings so far; -1 marks a
// call that came without arguments.
void Callback(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_calls.push_back(argc > 0 ? args[0].val : -1);
    // The call is recorded before the hook runs, so a hook that reads g_calls already sees the
    // current call.
    if (g_duringCall) g_duringCall();
    result = 0.0;
}

// Lines pile up until a test clears them, so a check for a text that was logged earlier in the
// same test needs a clear first.
std::vector<std::string> g_debugLines;
void CaptureDebug(const char* text) {
    g_debugLines.push_back(text);
}

class TimeSourceTest : public WorldTest {
protected:
    void SetUp() override {
        // The base goes first so that its error handler is in place for the rest of the setup.
        WorldTest::SetUp();
        // Opened before the callback object is created below, and closed in TearDown only after
        // the sources that were given that callback are destroyed.
        m_scope = std::make_unique<JSObjectScope>();
        // Sources are process-wide, so whatever an earlier test left, including gathered real
        // time, is dropped here.
        TimeSource_DestroyAll();
        g_calls.clear();
        g_duringCall = nullptr;
        g_debugLines.clear();
        m_previousDebug = Debug_SetOutputSink(CaptureDebug);
        m_callback.pObj = JS_NewNativeFunction(Callback, 1, false);
        // The function object is put into the value by hand: the pointer and the kind have to be
        // set together.
        m_callback.kind = VALUE_STRUCT;
        // The builtin table is emptied before registering and again in TearDown, so one test's
        // registrations do not carry over to the next.
        Code_Function_Free();
        TimeSource_RegisterBuiltins();
    }
    void TearDown() override {
        g_duringCall = nullptr;
        TimeSource_DestroyAll();
        Code_Function_Free();
        Debug_SetOutputSink(m_previousDebug);
        m_scope.reset();
        WorldTest::TearDown();
    }

    // Passes no callback arguments and an expiry of 1. A source made this way therefore records -1
    // in g_calls.
    CConfigurableTimeSource* Make(CTimeSource* parent, double period, int32_t units, int64_t reps = 1) {
        CConfigurableTimeSource* source = parent->CreateChild(period, units, m_callback, nullptr, reps, 1);
        EXPECT_NE(source, nullptr);
        return source;
    }

    // Goes through the builtin table by name, as a script call would, with null for both
    // instances. The arguments are taken by value because the builtin wants a mutable array.
    RValue Call(const char* name, std::vector<RValue> args) {
        int index = Code_Function_FindBuiltin(name);
        EXPECT_GE(index, 0) << name;
        RValue result;
        Builtin_Call(index, result, nullptr, nullptr, int(args.size()), args.data());
        return result;
    }
    // Compares whole lines, so an expected text must include its trailing newline.
    bool DebugSaid(const std::string& text) const {
        for (const std::string& line : g_debugLines)
            if (line == text) return true;
        return false;
    }

    std::unique_ptr<JSObjectScope> m_scope;
    RValue m_callback;
    DebugOutputSink m_previousDebug = nullptr;
};

// The period of 0.5 s is 500000 microseconds: the first 250000 leave 0.25 s and the second
// completes it.
TEST_F(TimeSourceTest, SecondsSourceFiresAfterItsPeriodOfFrameTime) {
    CConfigurableTimeSource* source = Make(TimeSource_Game(), 0.5, TIME_SOURCE_SECONDS);
    EXPECT_EQ(source->State(), TIME_SOURCE_INITIAL);
    source->Start();
    TimeSource_Update(250000);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_DOUBLE_EQ(source->TimeRemaining(), 0.25);
    TimeSource_AddRealTime(10000000);  // real time does not reach the game source's children
    TimeSource_Update(250000);
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(source->State(), TIME_SOURCE_STOPPED);
    EXPECT_EQ(source->TimeRemaining(), 0.0);
    EXPECT_EQ(source->m_repetitionsCompleted, 1);
    // A source that has used up its one repetition stays stopped, however much time follows.
    TimeSource_Update(1000000);
    EXPECT_EQ(g_calls.size(), 1u);
    source->Start();  // starts over with all its repetitions
    EXPECT_EQ(source->m_repetitionsRemaining, 1);
    EXPECT_EQ(source->m_elapsed, 0);
}

// The counterpart of the test above, with the two clocks swapped.
TEST_F(TimeSourceTest, RealTimeReachesTheGlobalSourcesChildren) {
    TimeSource_AddRealTime(400000);
    TimeSource_DestroyAll();  // time gathered before a new game is dropped
    CConfigurableTimeSource* source = Make(TimeSource_Global(), 0.5, TIME_SOURCE_SECONDS);
    source->Start();
    TimeSource_AddRealTime(300000);
    TimeSource_Update(10000000);  // frame time does not reach the global source's children
    EXPECT_TRUE(g_calls.empty());
    // Neither the dropped 400000 nor the 10000000 of frame time is in the count.
    EXPECT_EQ(source->m_elapsed, 300000);
    TimeSource_AddRealTime(200000);
    // Real time is only handed out by an update, so a pass with no frame time is still needed:
    // 300000 + 200000 reaches the 500000 of the period.
    TimeSource_Update(0);
    EXPECT_EQ(g_calls.size(), 1u);
}

// A frame period of 2.5 becomes 2, so the source fires on the second update.
TEST_F(TimeSourceTest, FramePeriodsAreWarnedAboutAndCut) {
    CConfigurableTimeSource* source = Make(TimeSource_Game(), 2.5, TIME_SOURCE_FRAMES);
    EXPECT_TRUE(DebugSaid(
        "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n"));
    EXPECT_EQ(source->PeriodValue(), 2.0);
    source->Start();
    // Each update counts as one frame for a frame-based source, even with zero microseconds.
    TimeSource_Update(0);
    EXPECT_TRUE(g_calls.empty());
    TimeSource_Update(0);
    EXPECT_EQ(g_calls.size(), 1u);

    g_debugLines.clear();
    EXPECT_EQ(Make(TimeSource_Game(), 0, TIME_SOURCE_FRAMES)->PeriodValue(), 1.0);
    EXPECT_TRUE(
        DebugSaid("Warning: Frame-based time source period was too low and will be clipped (min: 1).\n"));
    // The lowest period in seconds is one microsecond, the unit in which elapsed time is kept.
    EXPECT_EQ(Make(TimeSource_Game(), 0, TIME_SOURCE_SECONDS)->PeriodValue(), 0.000001);
    EXPECT_TRUE(
        DebugSaid("Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n"));
    // The expected value is 2^63 - 1024, the largest double that still fits an int64_t, so a huge
    // period is capped instead of overflowing.
    EXPECT_EQ(Make(TimeSource_Game(), 1e300, TIME_SOURCE_FRAMES)->m_period, 0x7FFFFFFFFFFFFC00);
}

// The parent's 100 frames are far more than the updates made here, so every recorded call comes
// from the child.
TEST_F(TimeSourceTest, PausingTheParentStopsAForeverSourceUntilResumed) {
    CConfigurableTimeSource* parent = Make(TimeSource_Game(), 100, TIME_SOURCE_FRAMES);
    CConfigurableTimeSource* child = Make(parent, 1, TIME_SOURCE_FRAMES, -1);
    // Only the parent is started; the child's calls below show that its state changes are passed
    // down.
    parent->Start();
    for (int i = 0; i < 3; ++i) TimeSource_Update(0);
    EXPECT_EQ(g_calls.size(), 3u);
    // A count of -1 means no end and is not decremented by firing.
    EXPECT_EQ(child->m_repetitionsRemaining, -1);
    parent->Pause();
    EXPECT_EQ(child->State(), TIME_SOURCE_PAUSED);
    TimeSource_Update(0);
    EXPECT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(parent->m_elapsed, 3);
    parent->Resume();
    TimeSource_Update(0);
    EXPECT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(parent->m_elapsed, 4);  // its count went on where it stopped
    parent->Stop();
    EXPECT_EQ(child->State(), TIME_SOURCE_STOPPED);
    parent->Reset();
    EXPECT_EQ(child->State(), TIME_SOURCE_INITIAL);
    EXPECT_EQ(parent->m_elapsed, 0);
}

// 3250000 microseconds cover three periods of 1000000, yet one pass fires once; 3250000 mod
// 1000000 = 250000 stays as a head start on the next period.
TEST_F(TimeSourceTest, LongStallFiresOnceAndKeepsTheRemainder) {
    CConfigurableTimeSource* source = Make(TimeSource_Game(), 1, TIME_SOURCE_SECONDS, -1);
    source->Start();
    TimeSource_Update(3250000);
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(source->m_elapsed, 250000);
}

// Covers changes to the list of children while a pass is walking it: removal waits until the
// callback has returned, and additions wait for the next pass.
TEST_F(TimeSourceTest, CallbackDestroyingItsOwnSourceAndCreatingAnother) {
    CConfigurableTimeSource* source = Make(TimeSource_Game(), 1, TIME_SOURCE_FRAMES, -1);
    int32_t id = source->Id();
    source->Start();
    int32_t madeId = -1;
    bool done = false;
    g_duringCall = [&] {
        // The new source shares this callback, so without the flag its own firing would run the
        // hook a second time.
        if (done) return;
        done = true;
        Call("time_source_destroy", {RValue{double(id)}});
        // During the pass the object is still there for the C++ side, marked for removal, while
        // scripts are already told that it no longer exists.
        EXPECT_TRUE(static_cast<CConfigurableTimeSource*>(TimeSource_Game()->FindById(id))->m_destroyPending);
        EXPECT_FALSE(Call("time_source_exists", {RValue{double(id)}}).val);
        CConfigurableTimeSource* made = Make(TimeSource_Game(), 1, TIME_SOURCE_FRAMES);
        made->Start();
        made->m_elapsed = 5;  // due, but made during this pass
        madeId = made->Id();
    };
    TimeSource_Update(0);
    // One call only: the new source had 5 frames elapsed against a period of 1, but was skipped in
    // the pass that made it.
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(TimeSource_Game()->FindById(id), nullptr);  // gone in the same pass
    ASSERT_NE(TimeSource_Game()->FindById(madeId), nullptr);
    TimeSource_Update(0);
    EXPECT_EQ(g_calls.size(), 2u);  // the new one, one pass later
}

// The arguments are the period, the units, the callback and an optional loop flag; here 2 frames,
// so the second update fires it.
TEST_F(TimeSourceTest, CallLaterSourcesRunAndRemoveThemselves) {
    RValue made = Call("call_later", {RValue{2.0}, RValue{1.0}, m_callback});
    int32_t id = int32_t(made.val);
    // Created sources get ids from 3 up; lower ids are kept for the built-in ones.
    EXPECT_GE(id, 3);
    // time_source_exists denies a call_later source although TimeSource_CountAll includes it.
    EXPECT_FALSE(Call("time_source_exists", {RValue{double(id)}}).val);
    EXPECT_EQ(TimeSource_CountAll(), 1);
    TimeSource_Update(0);
    TimeSource_Update(0);
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(TimeSource_CountAll(), 0);

    RValue looping = Call("call_later", {RValue{1.0}, RValue{1.0}, m_callback, RValue{true}});
    for (int i = 0; i < 3; ++i) TimeSource_Update(0);
    // One call from the first source plus three from the looping one.
    EXPECT_EQ(g_calls.size(), 4u);
    Call("call_cancel", {looping});
    EXPECT_EQ(TimeSource_CountAll(), 0);
    Call("call_cancel", {RValue{2.0}});
    EXPECT_TRUE(DebugSaid("Error: Cannot destroy a built-in time source\n"));
}

// Each row breaks one setting and keeps the others valid, so the error can come only from the
// check under test.
TEST_F(TimeSourceTest, SettingsThatAreRefused) {
    RValue numbers;
    RValue one{1.0};
    // Writing element 0 turns the empty value into an array, which is the kind of argument list
    // CreateChild accepts.
    RValue_SetArrayElement(&numbers, &one, nullptr, 0);
    // The error text doubles as the trace label. When callable is false, a string is passed in
    // place of the callback.
    struct Case {
        const char* error;
        double period;
        int32_t units;
        bool callable;
        const RValue* args;
        int64_t reps;
        int32_t expiry;
    } cases[] = {
        {"Illegal time source unit type: 2", 1, 2, true, nullptr, 1, 1},
        {"Time source callback must be a method or function", 1, 0, false, nullptr, 1, 1},
        {"Time source callback arguments must be an array", 1, 0, true, &one, 1, 1},
        {"Illegal time source repetition value: 0", 1, 0, true, nullptr, 0, 1},
        {"Illegal time source repetition value: -2", 1, 0, true, nullptr, -2, 1},
        {"Illegal time source expiry type: 2", 1, 0, true, &numbers, 1, 2},
    };
    RValue text;
    RValue_SetString(&text, "not callable");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        g_capturedErrors.clear();
        EXPECT_EQ(TimeSource_Game()->CreateChild(c.period, c.units, c.callable ? m_callback : text, c.args,
                                                 c.reps, c.expiry),
                  nullptr);
        // An ASSERT, because the next line reads element 0.
        ASSERT_EQ(g_capturedErrors.size(), 1u);
        EXPECT_EQ(g_capturedErrors[0], c.error);
    }
    // A refused source leaves nothing behind.
    EXPECT_EQ(TimeSource_CountAll(), 0);
}

// The arguments are parent 1, period 1, units 1, the callback, its argument list, 2 repetitions
// and expiry 0.
TEST_F(TimeSourceTest, ArgumentsReachTheCallbackFromAPrivateCopy) {
    RValue list;
    RValue seven{7.0};
    RValue_SetArrayElement(&list, &seven, nullptr, 0);
    RValue id = Call("time_source_create",
                     {RValue{1.0}, RValue{1.0}, RValue{1.0}, m_callback, list, RValue{2.0}, RValue{0.0}});
    ASSERT_GE(id.val, 3);
    RValue eight{8.0};
    RValue_SetArrayElement(&list, &eight, nullptr, 0);  // the source keeps its own copy
    Call("time_source_start", {id});
    TimeSource_Update(0);
    // The list held 8 by the time the source started, so a 7 proves that the copy was taken at
    // creation.
    EXPECT_EQ(g_calls, std::vector<double>{7});
    // One of the two repetitions has run, which leaves one on each side.
    EXPECT_EQ(Call("time_source_get_reps_remaining", {id}).val, 1);
    EXPECT_EQ(Call("time_source_get_reps_completed", {id}).val, 1);
    EXPECT_EQ(Call("time_source_get_units", {id}).val, 1);
    EXPECT_EQ(Call("time_source_get_parent", {id}).val, 1);
    EXPECT_EQ(Call("time_source_get_period", {id}).val, 1);
}

TEST_F(TimeSourceTest, BuiltinsOnBuiltInSourcesAndMissingIds) {
    // The counts just outside the accepted range of 4 to 7.
    for (size_t count : {3u, 8u}) {
        SCOPED_TRACE(count);
        g_capturedErrors.clear();
        std::vector<RValue> args(count, RValue{1.0});
        EXPECT_EQ(Call("time_source_create", args).val, -1);
        EXPECT_EQ(g_capturedErrors,
                  std::vector<std::string>{"time_source_create: 4-7 arguments are required"});
    }
    // Source 1 has a state but no period; source 0 has neither, and both absences read as
    // undefined.
    EXPECT_EQ(Call("time_source_get_state", {RValue{1.0}}).val, TIME_SOURCE_ACTIVE);
    EXPECT_EQ(Call("time_source_get_state", {RValue{0.0}}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("time_source_get_period", {RValue{1.0}}).Kind(), VALUE_UNDEFINED);

    Call("time_source_pause", {RValue{0.0}});
    EXPECT_TRUE(DebugSaid("Error: Cannot change the state of a stateless built-in time source\n"));
    // Every argument of the call is filled with id, so argc only serves to meet the builtin's
    // argument count.
    struct Refusal {
        const char* builtin;
        double id;  // 0: the stateless root; 1: a built-in stateful source
        int argc;
        const char* said;
    } refusals[] = {
        {"time_source_start", 0, 1, "Error: Cannot change the state of a stateless built-in time source\n"},
        {"time_source_stop", 1, 1, "Error: Cannot stop a built-in time source\n"},
        {"time_source_reset", 1, 1, "Error: Cannot reset a built-in time source\n"},
        {"time_source_reconfigure", 1, 4, "Error: Cannot reset a built-in time source\n"},
    };
    for (const Refusal& r : refusals) {
        // Cleared per row because texts repeat: the pause above logs the same line as the first
        // row, and the last two rows share theirs. A stale line would otherwise pass the check.
        g_debugLines.clear();
        Call(r.builtin, std::vector<RValue>(r.argc, RValue{r.id}));
        EXPECT_TRUE(DebugSaid(r.said)) << r.builtin;
    }
    CConfigurableTimeSource* child = Make(TimeSource_Game(), 1, TIME_SOURCE_FRAMES);
    child->Start();
    // Unlike stop and reset, pausing and resuming source 1 is allowed and reaches its children.
    Call("time_source_pause", {RValue{1.0}});
    EXPECT_EQ(child->State(), TIME_SOURCE_PAUSED);
    Call("time_source_resume", {RValue{1.0}});
    EXPECT_EQ(child->State(), TIME_SOURCE_ACTIVE);

    // This grandchild is what makes the plain destroy of child fail.
    Make(child, 1, TIME_SOURCE_FRAMES);
    RValue childId{double(child->Id())};
    Call("time_source_destroy", {childId});
    EXPECT_TRUE(DebugSaid("Error: Cannot destroy the time source (index " + std::to_string(child->Id()) +
                          ") until its children have been destroyed\n"));
    RValue children = Call("time_source_get_children", {RValue{1.0}});
    ASSERT_EQ(children.Kind(), VALUE_ARRAY);
    // Only direct children are listed; the grandchild is not counted.
    EXPECT_EQ(Array_Length(children.pArray), 1);
    Call("time_source_destroy", {RValue{1.0}});
    EXPECT_TRUE(DebugSaid("Error: Cannot destroy a built-in time source\n"));
    // The second argument lets the destroy take the children along, so both sources go.
    Call("time_source_destroy", {childId, RValue{true}});
    EXPECT_EQ(TimeSource_CountAll(), 0);

    g_debugLines.clear();
    Call("time_source_start", {RValue{999.0}});
    EXPECT_TRUE(DebugSaid("Error: Index 999 does not correspond to an existing time source\n"));
    EXPECT_EQ(Call("time_source_exists", {RValue{0.0}}).val, 1);
    EXPECT_EQ(Call("time_source_exists", {RValue{2.0}}).val, 0);
}

// Both directions are 60 divided by the input: 60 / 120 = 0.5 and 60 / 0.5 = 120. Zero and
// negative seconds give infinity, not a negative tempo.
TEST_F(TimeSourceTest, TempoConversions) {
    EXPECT_EQ(Call("time_bpm_to_seconds", {RValue{120.0}}).val, 0.5);
    EXPECT_EQ(Call("time_seconds_to_bpm", {RValue{0.5}}).val, 120);
    EXPECT_TRUE(std::isinf(Call("time_seconds_to_bpm", {RValue{0.0}}).val));
    EXPECT_TRUE(std::isinf(Call("time_seconds_to_bpm", {RValue{-1.0}}).val));
}

}  // namespace
