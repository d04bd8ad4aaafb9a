// Whole runs of a packed game whose object has the global gesture events
// (type 13, numbers 64 to 76): recorded pointer sequences, played one frame
// at a time on a clock that moves only with the frames, must come out as the
// taps, drags, flicks, pinches and rotations a user would expect, each event
// reading its values from `event_data`.
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/window.h"
#include "runtime/core/chash.h"
#include "runtime/core/timing.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/input/gesture.h"
#include "runtime/input/io_messages.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/window/game_window.h"

namespace {

// One pointer change: from `frame` on, device `device` is at (x, y), down or up.
struct Touch {
    int frame;
    int device;
    int x, y;
    bool down;
};

struct Seen {
    int frame;
    int kind;  // 0..12
    bool onTarget = false;  // the instance event of obj_target, not the global one
    std::map<std::string, double> values;
};

std::vector<Touch> g_script;
std::vector<Seen> g_seen;
std::vector<RValue> g_setup;  // gesture_tap_count's argument, when set
double g_dragTime = -1;
std::function<void(CInstance*)> g_onCreate;  // more set-up in the create event, when set
int g_frame = 0;
int g_lastFrame = 0;
// Atomic: the collector thread reads the clock too, to pace its batches.
std::atomic<int64_t> g_now{0};
bool g_mouseDown = false;
constexpr int64_t kFrame = 20000;  // 50 frames a second

// Gesture time moves only with the frames: the step sets it, so frame n is
// exactly n frames on whatever else read or waited on the clock. The frame
// pacing is off, so no sleep spins on a clock that does not move by itself;
// a wait still moves it, so no other wait can loop.
const TimingClock kClock{[] { return g_now.load(); }, [](int64_t us) { g_now += us; }};

RValue EventData(CInstance* self) {
    RValue data;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("event_data"), INT32_MIN, &data);
    return data;
}

template <int kind>
void OnGesture(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue data = EventData(self);
    Seen seen{g_frame, kind, false, {}};
    for (const char* key : {"tapcount", "isflick", "relativescale", "absolutescale", "relativeangle",
                            "absoluteangle", "rawposX", "rawposY", "touch", "touch1", "touch2"}) {
        if (double(Call(self, "ds_map_exists", {data, Text(key)})) != 0)
            seen.values[key] = double(Call(self, "ds_map_find_value", {data, Text(key)}));
    }
    g_seen.push_back(seen);
}

// obj_target's own gesture events: tap, drag end (which destroys the instance
// when asked) and flick.
bool g_destroyOnDragEnd = false;
int g_targetSprite = -1;

template <int kind>
void OnTargetGesture(CInstance* self, CInstance* other, CCode* code, RValue* result) {
    OnGesture<kind>(self, other, code, result);
    g_seen.back().onTarget = true;
    if (kind == 4 && g_destroyOnDragEnd) Call(self, "instance_destroy", {});
}

// A target with a 16 x 16 sprite whose top left corner is at (x, y).
void PlaceTarget(CInstance* self, double x, double y) {
    if (g_targetSprite < 0) {
        RValue surface = Call(self, "surface_create", {RValue(16.0), RValue(16.0)});
        Call(self, "surface_set_target", {surface});
        Call(self, "draw_clear", {RValue(255.0)});
        Call(self, "surface_reset_target", {});
        g_targetSprite = int(double(Call(self, "sprite_create_from_surface",
                                         {surface, RValue(0.0), RValue(0.0), RValue(16.0), RValue(16.0),
                                          RValue(false), RValue(false), RValue(0.0), RValue(0.0)})));
        Call(self, "surface_free", {surface});
    }
    RValue made = Call(self, "instance_create_depth", {RValue(x), RValue(y), RValue(0.0), RValue(1.0)});
    CInstance* target = Instance_FindById(int32_t(double(made)));
    ASSERT_NE(target, nullptr);
    RValue sprite{double(g_targetSprite)};
    Variable_BuiltIn_Set(target, Variable_BuiltIn_Find("sprite_index"), INT32_MIN, &sprite);
}

void TouchCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    Call(self, "game_set_speed", {RValue(50.0), RValue(0.0)});
    for (RValue& value : g_setup) Call(self, "gesture_tap_count", {value});
    if (g_dragTime >= 0) Call(self, "gesture_drag_time", {RValue(g_dragTime)});
    if (g_onCreate) g_onCreate(self);
}

// When set, a touch's device is a finger of a touch screen: its changes go
// into SDL's event queue as the system would deliver them, and reach the
// runtime only through the platform's event pump and the window.
bool g_throughSdl = false;
std::map<int, bool> g_fingerDown;

void PushFinger(const Touch& t) {
    int32_t w = 0, h = 0;
    PlatWindow_GetClientSize(g_hWnd, w, h);
    ASSERT_GT(w, 0);
    bool wasDown = g_fingerDown[t.device];
    if (!t.down && !wasDown) return;
    SDL_Event e{};
    e.type = t.down ? (wasDown ? SDL_FINGERMOTION : SDL_FINGERDOWN) : SDL_FINGERUP;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = 1000 + t.device;
    e.tfinger.windowID = uint32_t(g_hWnd);
    // Normalised to the window, at the middle of the pixel.
    e.tfinger.x = (float(t.x) + 0.5f) / float(w);
    e.tfinger.y = (float(t.y) + 0.5f) / float(h);
    e.tfinger.pressure = 1;
    g_fingerDown[t.device] = t.down;
    SDL_PushEvent(&e);
}

// The pointer changes of `frame` go in before its input pass reads them.
void Feed(int frame) {
    for (const Touch& t : g_script) {
        if (t.frame != frame) continue;
        if (g_throughSdl) {
            PushFinger(t);
            continue;
        }
        if (t.device == 0) {
            IO_OnMouseMove(t.x, t.y);
            if (t.down && !g_mouseDown) IO_OnMouseDown(1, t.x, t.y);
            if (!t.down && g_mouseDown) IO_OnMouseUp(1, t.x, t.y);
            g_mouseDown = t.down;
        } else {
            IO_OnPointer(t.device, t.x, t.y, t.down);
        }
    }
}

// Each step readies the next game frame, script frame `g_frame`: its time
// and its pointer changes (the room start clears any input given before the
// first step). The game ends after the last frame whatever was seen.
void TouchStep(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_frame;
    g_now = int64_t(g_frame) * kFrame;
    Feed(g_frame);
    if (g_frame > g_lastFrame) g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_touch_Create_0", Code_EventAsEntry(TouchCreate), nullptr},
    {"kxl_Object_obj_touch_Step_0", Code_EventAsEntry(TouchStep), nullptr},
    {"kxl_Object_obj_touch_Gesture_64", Code_EventAsEntry(OnGesture<0>), nullptr},
    {"kxl_Object_obj_touch_Gesture_65", Code_EventAsEntry(OnGesture<1>), nullptr},
    {"kxl_Object_obj_touch_Gesture_66", Code_EventAsEntry(OnGesture<2>), nullptr},
    {"kxl_Object_obj_touch_Gesture_67", Code_EventAsEntry(OnGesture<3>), nullptr},
    {"kxl_Object_obj_touch_Gesture_68", Code_EventAsEntry(OnGesture<4>), nullptr},
    {"kxl_Object_obj_touch_Gesture_69", Code_EventAsEntry(OnGesture<5>), nullptr},
    {"kxl_Object_obj_touch_Gesture_70", Code_EventAsEntry(OnGesture<6>), nullptr},
    {"kxl_Object_obj_touch_Gesture_71", Code_EventAsEntry(OnGesture<7>), nullptr},
    {"kxl_Object_obj_touch_Gesture_72", Code_EventAsEntry(OnGesture<8>), nullptr},
    {"kxl_Object_obj_touch_Gesture_73", Code_EventAsEntry(OnGesture<9>), nullptr},
    {"kxl_Object_obj_touch_Gesture_74", Code_EventAsEntry(OnGesture<10>), nullptr},
    {"kxl_Object_obj_touch_Gesture_75", Code_EventAsEntry(OnGesture<11>), nullptr},
    {"kxl_Object_obj_touch_Gesture_76", Code_EventAsEntry(OnGesture<12>), nullptr},
    {"kxl_Object_obj_target_Gesture_0", Code_EventAsEntry(OnTargetGesture<0>), nullptr},
    {"kxl_Object_obj_target_Gesture_4", Code_EventAsEntry(OnTargetGesture<4>), nullptr},
    {"kxl_Object_obj_target_Gesture_5", Code_EventAsEntry(OnTargetGesture<5>), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 18, kNoRecords, kNoRecords, kEntries, nullptr};

const char* const kNames[] = {"tap",        "double tap", "drag start",   "dragging", "drag end",
                              "flick",      "pinch start", "pinch in",    "pinch out", "pinch end",
                              "rotate start", "rotating",  "rotate end"};

class GestureRunTest : public ProgramRunTest {
protected:
    GestureRunTest() : ProgramRunTest("gesture_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        Reset();
        m_pacing = g_FramePacing;
        g_FramePacing = false;
        Timing_Init();
        Timing_SetClock(&kClock);
    }
    // What one game leaves behind, cleared before the next of the same test.
    static void Reset() {
        g_script.clear();
        g_seen.clear();
        g_setup.clear();
        g_dragTime = -1;
        g_onCreate = nullptr;
        g_destroyOnDragEnd = false;
        g_targetSprite = -1;
        g_GestureSettings = GestureSettings{};  // an earlier game's settings stay set
        g_frame = 0;
        g_now = 0;
        g_mouseDown = false;
        g_throughSdl = false;
        g_fingerDown.clear();
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        g_FramePacing = m_pacing;
        ProgramRunTest::TearDown();
    }

    // Runs the script to its last frame and a few more; the names of the events seen.
    std::vector<std::string> Play(std::vector<Touch> script, int extraFrames = 10) {
        g_script = std::move(script);
        g_lastFrame = extraFrames;
        for (const Touch& t : g_script) g_lastFrame = std::max(g_lastFrame, t.frame + extraFrames);
        GameSpec game;
        game.name = "touch";
        game.room = "rm_touch";
        std::vector<HandlerSpec> handlers = {{0, 0, 0}, {3, 0, 1}};
        for (uint32_t kind = 0; kind <= 12; ++kind) handlers.push_back({13, 64 + kind, 2 + kind});
        game.objects = {{"obj_touch", handlers}, {"obj_target", {{13, 0, 15}, {13, 4, 16}, {13, 5, 17}}}};
        EXPECT_EQ(RunGame(PackOneRoomGame(game)), 0);
        std::vector<std::string> names;
        for (const Seen& s : g_seen) names.push_back(std::string(s.onTarget ? "target " : "") + kNames[s.kind]);
        return names;
    }

private:
    bool m_pacing = true;
};

using Names = std::vector<std::string>;

// Frames are 20 ms apart (50 frames a second); 96 pixels make an inch, so
// the drag and double-tap distances of 0.1 in are 9.6 pixels.
TEST_F(GestureRunTest, ATouchHeldUpToTheDragTimeIsATapWithItsCount) {
    // Down at frame 1, still down at frame 9 (exactly 0.16 s later), up at 10.
    ASSERT_EQ(Play({{1, 0, 100, 120, true}, {10, 0, 100, 120, false}}), Names{"tap"});
    EXPECT_EQ(g_seen[0].values.at("tapcount"), 1);
    EXPECT_EQ(g_seen[0].values.at("rawposX"), 100);
    EXPECT_EQ(g_seen[0].values.at("rawposY"), 120);
    EXPECT_EQ(g_seen[0].values.at("touch"), 0);
}

// Fingers of a touch screen, put into SDL's queue as finger events: the
// platform turns them into pointer messages for the window, the first finger
// also into the mouse's, and the runtime sees the same gestures as from any
// other source.
TEST_F(GestureRunTest, FingersOfATouchScreenReachTheRuntimeThroughTheEventPump) {
    g_throughSdl = true;
    ASSERT_EQ(Play({{1, 0, 100, 120, true}, {10, 0, 100, 120, false}}), Names{"tap"});
    EXPECT_EQ(g_seen[0].values.at("rawposX"), 100);
    EXPECT_EQ(g_seen[0].values.at("rawposY"), 120);
    EXPECT_EQ(g_seen[0].values.at("touch"), 0);

    // Two fingers: the first is device 0, the second device 1.
    Reset();
    g_throughSdl = true;
    std::vector<Touch> touches;
    for (int f = 1; f <= 5; ++f) {
        touches.push_back({f, 0, 100 - 5 * (f - 1), 100, true});
        touches.push_back({f, 1, 200 + 5 * (f - 1), 100, true});
    }
    touches.push_back({6, 1, 220, 100, false});
    touches.push_back({7, 0, 80, 100, false});
    Names all = Play(touches);
    Names pinches;
    for (const Seen& seen : g_seen)
        if (seen.kind >= 6 && seen.kind <= 9) pinches.push_back(kNames[seen.kind]);
    EXPECT_EQ(pinches, (Names{"pinch start", "pinch out", "pinch end"})) << ::testing::PrintToString(all);
    for (const Seen& seen : g_seen)
        if (seen.kind == 6) {
            EXPECT_EQ(seen.values.at("touch1"), 0);
            EXPECT_EQ(seen.values.at("touch2"), 1);
        }
}

TEST_F(GestureRunTest, TwoQuickTouchesCountTapsAndMakeADoubleTap) {
    // The second touch starts exactly the double-tap time after the first ended.
    const std::vector<Touch> touches = {
        {1, 0, 50, 50, true}, {3, 0, 50, 50, false}, {8, 0, 53, 52, true}, {9, 0, 53, 52, false}};
    ASSERT_EQ(Play(touches), (Names{"tap", "tap", "double tap"}));
    EXPECT_EQ(g_seen[0].values.at("tapcount"), 1);
    EXPECT_EQ(g_seen[1].values.at("tapcount"), 2);
}

TEST_F(GestureRunTest, WithoutTapCountingTwoQuickTouchesAreOnlyADoubleTap) {
    g_setup = {RValue(false)};
    const std::vector<Touch> touches = {
        {1, 0, 50, 50, true}, {3, 0, 50, 50, false}, {5, 0, 50, 50, true}, {7, 0, 50, 50, false}};
    ASSERT_EQ(Play(touches), Names{"double tap"});
}

TEST_F(GestureRunTest, ATouchTooLateOrTooFarIsASecondSingleTap) {
    const std::vector<Touch> late = {
        {1, 0, 50, 50, true}, {3, 0, 50, 50, false}, {9, 0, 50, 50, true}, {11, 0, 50, 50, false}};
    ASSERT_EQ(Play(late), (Names{"tap", "tap"}));
    EXPECT_EQ(g_seen[1].values.at("tapcount"), 1);
}

TEST_F(GestureRunTest, AHeldTouchBecomesADragThatReportsOnlyFramesThatMoved) {
    std::vector<Touch> touches = {{1, 0, 100, 100, true}};
    // Held still past the drag time (frame 10 is 0.18 s on), then slow moves
    // of 2 pixels a frame, a still frame and the release.
    for (int f = 11; f <= 13; ++f) touches.push_back({f, 0, 100 + 2 * (f - 10), 100, true});
    touches.push_back({15, 0, 106, 100, false});
    ASSERT_EQ(Play(touches), (Names{"drag start", "dragging", "dragging", "dragging", "drag end"}));
    EXPECT_EQ(g_seen.back().values.at("isflick"), 0);
}

TEST_F(GestureRunTest, AFastDragReleasedIsAFlick) {
    const std::vector<Touch> touches = {
        {1, 0, 100, 100, true}, {2, 0, 120, 100, true}, {3, 0, 140, 100, true}, {4, 0, 140, 100, false}};
    ASSERT_EQ(Play(touches), (Names{"drag start", "dragging", "drag end", "flick"}));
    EXPECT_EQ(g_seen[2].values.at("isflick"), 1);
}

TEST_F(GestureRunTest, TwoFingersDownInOneFrameMovingApartPinchOut) {
    std::vector<Touch> touches;
    // Both touch in frame 1, then move apart 5 pixels a frame each.
    for (int f = 1; f <= 5; ++f) {
        touches.push_back({f, 1, 100 - 5 * (f - 1), 100, true});
        touches.push_back({f, 2, 200 + 5 * (f - 1), 100, true});
    }
    touches.push_back({6, 2, 220, 100, false});
    touches.push_back({7, 1, 80, 100, false});
    Names all = Play(touches);
    Names pinches;
    for (const Seen& s : g_seen)
        if (s.kind >= 6 && s.kind <= 9) pinches.push_back(kNames[s.kind]);
    EXPECT_EQ(pinches, (Names{"pinch start", "pinch out", "pinch end"})) << ::testing::PrintToString(all);
    for (const Seen& s : g_seen)
        if (s.kind == 8) {
            EXPECT_NEAR(s.values.at("relativescale"), 140.0 / 130.0, 1e-4);
            EXPECT_NEAR(s.values.at("absolutescale"), 140.0 / 130.0, 1e-4);
            EXPECT_EQ(s.values.at("touch1"), 1);
            EXPECT_EQ(s.values.at("touch2"), 2);
        }
    for (const Seen& s : g_seen) EXPECT_TRUE(s.kind < 2 || s.kind > 5) << "no drag: " << kNames[s.kind];
}

TEST_F(GestureRunTest, TwoFingersTurningAroundEachOtherRotateInDegrees) {
    g_dragTime = 10;  // no finger of the pair turns into a drag meanwhile
    std::vector<Touch> touches;
    const double kPi = 3.14159265358979;
    // Still for ten frames (longer than the rotate time), then turning 3
    // degrees a frame around (150, 100) at a radius of 50 pixels.
    for (int f = 1; f <= 16; ++f) {
        double angle = f <= 10 ? 0.0 : 3.0 * (f - 10) * kPi / 180;
        int dx = int(std::lround(50 * std::cos(angle))), dy = int(std::lround(50 * std::sin(angle)));
        touches.push_back({f, 1, 150 - dx, 100 - dy, true});
        touches.push_back({f, 2, 150 + dx, 100 + dy, true});
    }
    touches.push_back({17, 2, 200, 115, false});
    Names all = Play(touches);
    Names rotations;
    for (const Seen& s : g_seen)
        if (s.kind >= 10) rotations.push_back(kNames[s.kind]);
    ASSERT_GE(rotations.size(), 3u) << ::testing::PrintToString(all);
    EXPECT_EQ(rotations.front(), "rotate start");
    EXPECT_EQ(rotations.back(), "rotate end");
    double total = 0;
    for (const Seen& s : g_seen)
        if (s.kind == 11) {
            EXPECT_NEAR(s.values.at("relativeangle"), 3.0, 1.0);
            total += s.values.at("relativeangle");
            EXPECT_NEAR(s.values.at("absoluteangle"), total, 1e-3);
        }
    for (const Seen& s : g_seen) EXPECT_FALSE(s.kind >= 6 && s.kind <= 9) << "no pinch: " << kNames[s.kind];
}

// The flick speed is a bound the release speed must exceed: the last move
// over the last frame's 20 ms, at 96 pixels an inch, is 6 pixels for exactly
// 3.125 inches a second.
TEST_F(GestureRunTest, AFlickNeedsMoreThanTheFlickSpeedExactly) {
    struct Case {
        int lastMove;
        Names expected;
    };
    const Case cases[] = {
        {6, {"drag start", "dragging", "drag end"}},
        {7, {"drag start", "dragging", "drag end", "flick"}},
    };
    for (const Case& c : cases) {
        Reset();
        g_onCreate = [](CInstance* self) { Call(self, "gesture_flick_speed", {RValue(3.125)}); };
        // Held still past the drag time, one move, released the next frame.
        const std::vector<Touch> touches = {
            {1, 0, 100, 100, true}, {11, 0, 100 + c.lastMove, 100, true}, {12, 0, 100 + c.lastMove, 100, false}};
        EXPECT_EQ(Play(touches), c.expected) << "last move " << c.lastMove;
        EXPECT_EQ(g_seen.at(2).values.at("isflick"), c.expected.size() == 4 ? 1 : 0);
    }
}

// Instance events go to the instances under the touch that have them, before
// the global event of the same gesture reaches every instance that has it.
TEST_F(GestureRunTest, ATapReachesTheInstanceUnderItAndThenTheGlobalEvent) {
    struct Case {
        int x, y;
        Names expected;
    };
    const Case cases[] = {
        {105, 108, {"target tap", "tap"}},
        {115, 115, {"target tap", "tap"}},
        {117, 105, {"tap"}},
        {50, 50, {"tap"}},
    };
    for (const Case& c : cases) {
        Reset();
        g_onCreate = [](CInstance* self) { PlaceTarget(self, 100, 100); };
        EXPECT_EQ(Play({{1, 0, c.x, c.y, true}, {3, 0, c.x, c.y, false}}), c.expected) << c.x << "," << c.y;
    }
}

// A drag's targets are chosen when it starts; one destroyed by its own drag
// end handler is gone before the flick of the same frame is dispatched, which
// then reaches only the global event.
TEST_F(GestureRunTest, AnInstanceDestroyedBeforeDispatchReceivesNothing) {
    for (bool destroy : {false, true}) {
        Reset();
        g_destroyOnDragEnd = destroy;
        g_onCreate = [](CInstance* self) { PlaceTarget(self, 100, 100); };
        const std::vector<Touch> touches = {
            {1, 0, 104, 104, true}, {2, 0, 124, 104, true}, {3, 0, 144, 104, true}, {4, 0, 144, 104, false}};
        Names expected = {"drag start", "dragging", "target drag end", "drag end"};
        if (!destroy) expected.push_back("target flick");
        expected.push_back("flick");
        EXPECT_EQ(Play(touches), expected) << (destroy ? "destroyed" : "kept");
    }
}

// The settings keep what scripts set, times in whole microseconds (so a
// time below one is none), and tap counting as 1 or 0; each case puts its
// default back so the next starts from the defaults.
TEST_F(GestureRunTest, SettingsReadBackWhatScriptsSet) {
    struct Case {
        const char* setter;
        double value, expected, byDefault;
    };
    const Case cases[] = {
        {"drag_time", 0.5, 0.5, 0.16},           {"drag_time", 0.0000004, 0, 0.16},
        {"double_tap_time", 0.25, 0.25, 0.1},    {"rotate_time", 1.0, 1.0, 0.16},
        {"drag_distance", 0.25, 0.25, 0.1},      {"flick_speed", 3.5, 3.5, 2.0},
        {"double_tap_distance", 0.5, 0.5, 0.1},  {"pinch_distance", 0.75, 0.75, 0.1},
        {"pinch_angle_towards", 30, 30, 45},     {"pinch_angle_away", 60, 60, 45},
        {"rotate_angle", 12.5, 12.5, 5},         {"tap_count", 0, 0, 1},
    };
    std::vector<double> before, after;
    g_onCreate = [&](CInstance* self) {
        for (const Case& c : cases) {
            std::string setter = std::string("gesture_") + c.setter, getter = std::string("gesture_get_") + c.setter;
            before.push_back(double(Call(self, getter.c_str(), {})));
            Call(self, setter.c_str(), {RValue(c.value)});
            after.push_back(double(Call(self, getter.c_str(), {})));
            Call(self, setter.c_str(), {RValue(c.byDefault)});
        }
    };
    Play({}, 1);
    ASSERT_EQ(after.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_NEAR(before[i], cases[i].byDefault, 1e-6) << cases[i].setter;
        EXPECT_NEAR(after[i], cases[i].expected, 1e-6) << cases[i].setter << " " << cases[i].value;
    }
}

}  // namespace
