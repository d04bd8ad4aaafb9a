#include <algorithm>

#include "runtime/core/runner_flags.h"
#include "runtime/host/run_frame.h"
#include "runtime/host/tests/events_test_support.h"
#include "runtime/io/async_request.h"
#include "runtime/script/instance_variables.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/run_world.h"

using namespace events_test;

namespace {

class PassesTest : public RoomEventsTest {
protected:
    void TearDown() override {
        ObjectLists_Free();
        g_EventPassServices = {};
        RoomEventsTest::TearDown();
    }
    bool LoadAndBuild(std::vector<ObjectSource> objects) {
        if (!LoadObjects(std::move(objects))) return false;
        ObjectLists_Build();
        return true;
    }
    static std::vector<int32_t> List(int32_t type, int32_t number) {
        int32_t count = 0;
        const int32_t* items = ObjectLists_Get(type, number, &count);
        return std::vector<int32_t>(items, items + count);
    }
    static std::string Id(const CInstance* i) { return std::to_string(i->m_id); }
};

TEST_F(PassesTest, ListsHoldObjectsWithTheEventInIndexOrder) {
    // 0 P: step (a), alarm 2 (b), collision with 3 (c).  1 Q (no events).  2 C (child of P): step (d), draw
    // 77 (e). 3 R.  4 D (child of P): user event 0 (a).
    ASSERT_TRUE(
        LoadAndBuild({Obj("P", -1, {{3, 0, A}, {2, 2, B}, {4, 3, C}}), Obj("Q", -1, {}),
                      Obj("C", 0, {{3, 0, D}, {8, 77, E}}), Obj("R", -1, {}), Obj("D", 0, {{7, 10, A}})}));
    struct Case {
        int32_t type, number;
        std::vector<int32_t> objects;
    } cases[] = {
        {3, 0, {0, 2, 4}}, {2, 2, {0, 2, 4}}, {8, 77, {2}},
        {7, 10, {4}},      {3, 1, {}},        {4, 3, {}},  // collisions have no lists
        {2, 13, {}},                                       // beyond the alarm range
        {0, 1, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(List(c.type, c.number), c.objects) << c.type << "," << c.number;

    // Both sides of a collision event carry 0x8; the pair table has each pair once
    // (the header's feature mask has every bit set).
    for (int32_t i : {0, 2, 3, 4}) EXPECT_TRUE(Object_FindByIndex(i)->m_flags & OBJECT_HAS_COLLISION) << i;
    EXPECT_FALSE(Object_FindByIndex(1)->m_flags & OBJECT_HAS_COLLISION);
    EXPECT_TRUE(ObjectLists_HasCollisionPair(3, 0));
    EXPECT_TRUE(ObjectLists_HasCollisionPair(2, 3));
    EXPECT_FALSE(ObjectLists_HasCollisionPair(0, 2));
    EXPECT_EQ(ObjectLists_CollisionPairCount(), 3);
    EXPECT_TRUE(std::any_of(g_capturedLines.begin(), g_capturedLines.end(), [](const CapturedLine& l) {
        return l.console == HostConsole::Runner && l.text.rfind("CreateColPairs took ", 0) == 0 &&
               l.text.find(" for 6 object types obj_col_numb=0 physobjcount=3 resizes 0 final size 3\n") !=
                   std::string::npos;
    }));

    // Rebuilt after a change, the lists reflect it.
    Object_FindByIndex(1)->m_pEvents->Insert(Event_Key(3, 0), Object_FindByIndex(0)->GetEvent(3, 0));
    ObjectLists_Build();
    EXPECT_EQ(List(3, 0), (std::vector<int32_t>{0, 1, 2, 4}));
}

TEST_F(PassesTest, AlarmsCountDownAndFireAtZero) {
    // 0 P: alarm 0 (a), alarm 1 (b).  1 C (child of P, inherits both).  2 N (no alarm events).
    ASSERT_TRUE(LoadAndBuild({Obj("P", -1, {{2, 0, A}, {2, 1, B}}), Obj("C", 0, {}), Obj("N", -1, {})}));
    CInstance* three = Make(1);
    CInstance* zero = Make(0);
    CInstance* plain = Make(2);
    CInstance* gone = Make(0);
    three->SetAlarm(0, 3);
    zero->SetAlarm(1, 0);
    plain->SetAlarm(0, 1);
    gone->SetAlarm(0, 1);
    gone->m_instanceFlags |= INSTANCE_DEACTIVATED;
    std::vector<int32_t> seen;
    for (int pass = 1; pass <= 4; ++pass) {
        Run_AlarmPass();
        seen.push_back(three->GetAlarm(0));
        if (pass == 3) {
            EXPECT_EQ(Trace(), (std::vector<std::string>{"a:" + Id(three)}));
            EXPECT_EQ(g_calls[0].eventObject, 0);
        } else {
            EXPECT_TRUE(g_calls.empty()) << pass;
        }
        g_calls.clear();
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 1, 0, -1}));
    EXPECT_EQ(zero->GetAlarm(1), -1) << "an alarm of 0 becomes -1 without firing";
    EXPECT_EQ(plain->GetAlarm(0), 1) << "objects without alarm events are not walked";
    EXPECT_EQ(gone->GetAlarm(0), 1) << "deactivated instances are skipped";
}

TEST_F(PassesTest, InstancesMadeDuringAPassWaitForTheNextOne) {
    ASSERT_TRUE(LoadAndBuild({Obj("P", -1, {{2, 0, A}, {3, 0, B}})}));
    CInstance* first = Make(0);
    first->SetAlarm(0, 1);
    static CInstance* made;
    made = nullptr;
    g_onCall = [this](const char*, CInstance*) {
        if (made) return;
        made = Make(0);
        made->SetAlarm(0, 1);
    };
    Run_AlarmPass();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:" + Id(first)}));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetAlarm(0), 1);
    g_calls.clear();
    Run_StepPass(0);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"b:" + Id(first), "b:" + Id(made)}));
    g_calls.clear();
    Run_AlarmPass();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:" + Id(made)}));
}

// The pass leaves out the walk of an alarm no instance has set: an alarm set
// by any road before its walk begins, an event of the same pass among them,
// still counts down and fires in that pass.
TEST_F(PassesTest, AnAlarmSetByAnyRoadBeforeItsWalkFires) {
    ASSERT_TRUE(LoadAndBuild({Obj("P", -1, {{2, 0, A}, {2, 3, B}, {2, 5, C}, {2, 7, D}})}));
    CInstance* p = Make(0);
    CInstance* q = Make(0);
    CInstance* r = Make(0);
    CInstance* s = Make(0);
    CInstance* t = Make(0);
    p->SetAlarm(0, 1);
    // Alarm 7 is set on the copy alone once the source's is taken back.
    s->SetAlarm(7, 2);
    const int32_t id = t->m_id;
    t->CopyFrom(s, true);
    t->m_id = id;
    s->SetAlarm(7, -1);
    // A freed instance that had no alarm set leaves the others' as they were.
    CInstance* freed = Make(0);
    Room_RemoveInstance(&m_room, freed);
    delete freed;
    g_onCall = [q, r](const char* name, CInstance*) {
        if (std::string(name) != "kxl_Object_a") return;
        q->SetAlarm(3, 1);
        RValue one(1.0);
        SV_Alarm(r, 5, &one);
    };
    Run_AlarmPass();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:" + Id(p), "b:" + Id(q), "c:" + Id(r)}));
    g_calls.clear();
    Run_AlarmPass();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"d:" + Id(t)}));
    g_calls.clear();
    Run_AlarmPass();
    EXPECT_TRUE(g_calls.empty());
    for (CInstance* i : {p, q, r, s, t})
        for (int n : {0, 3, 5, 7}) EXPECT_EQ(i->GetAlarm(n), -1) << Id(i) << " " << n;
}

TEST_F(PassesTest, AHandlerMayRebuildTheListsItsPassWalks) {
    // Every object has a step event; the first handler gives many more objects
    // one too, so the list grows (and moves) while the pass walks it.
    std::vector<ObjectSource> objects;
    for (int k = 0; k < 3; ++k) objects.push_back(Obj("S", -1, {{3, 0, A}}));
    for (int k = 0; k < 40; ++k) objects.push_back(Obj("N", -1, {}));
    ASSERT_TRUE(LoadAndBuild(objects));
    for (int32_t o : {0, 1, 2, 30}) Make(o);
    g_onCall = [](const char*, CInstance*) {
        if (g_calls.size() != 1) return;
        CEvent* step = Object_FindByIndex(0)->GetEvent(3, 0);
        for (int32_t o = 3; o < 43; ++o) Object_FindByIndex(o)->m_pEvents->Insert(Event_Key(3, 0), step);
        ObjectLists_Build();
    };
    Run_StepPass(0);
    EXPECT_EQ(g_calls.size(), 4u) << "the three first objects' instances, then object 30's";
}

TEST_F(PassesTest, AHandlerThatChangesItsObjectsEventsIsHeardByTheInstancesAfterIt) {
    // 0 P: step (a).  1 C (child of P): step inherited.  2 Q: step (b).
    // C's first step handler gives C Q's step instead of P's (as a new parent
    // would); C's later instances run the new one.
    ASSERT_TRUE(LoadAndBuild({Obj("P", -1, {{3, 0, A}}), Obj("C", 0, {}), Obj("Q", -1, {{3, 0, B}})}));
    CInstance* first = Make(1);
    CInstance* second = Make(1);
    CInstance* third = Make(1);
    g_onCall = [](const char*, CInstance*) {
        if (g_calls.size() != 1) return;
        CObject* c = Object_FindByIndex(1);
        c->RemoveInheritedEvents();
        c->m_pEvents->Insert(Event_Key(3, 0), Object_FindByIndex(2)->GetEvent(3, 0));
    };
    Run_StepPass(0);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:" + Id(first), "b:" + Id(second), "b:" + Id(third)}));
    EXPECT_EQ(g_calls[1].eventObject, 2) << "the handler runs as the object that defined it";
}

TEST_F(PassesTest, StepPassVisitsEachInstanceThroughItsOwnObject) {
    // 0 P: begin step (a).  1 C (child of P): begin step inherited.  2 Q: end step (b).
    ASSERT_TRUE(LoadAndBuild({Obj("P", -1, {{3, 1, A}}), Obj("C", 0, {}), Obj("Q", -1, {{3, 2, B}})}));
    CInstance* c = Make(1);
    CInstance* p = Make(0);
    CInstance* q = Make(2);
    CInstance* destroyed = Make(0);
    CInstance* managed = Make(0);
    destroyed->m_instanceFlags |= INSTANCE_DESTROYED;
    managed->m_instanceFlags |= INSTANCE_AWAITING_MANAGED_DESTROY;
    Run_StepPass(1);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:" + Id(p), "a:" + Id(c)}));
    EXPECT_EQ(g_calls[1].eventNumber, 1);
    g_calls.clear();
    Run_StepPass(2);
    Run_StepPass(0);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"b:" + Id(q)}));
}

TEST_F(PassesTest, OutsideRoomOncePerExitAndBoundaryWhileItHolds) {
    ASSERT_TRUE(LoadAndBuild({Obj("P", -1, {{7, 0, A}, {7, 1, B}})}));
    m_room.m_width = 100;
    m_room.m_height = 50;
    g_EventPassServices.spriteExists = [](int32_t sprite) { return sprite == 4; };
    g_EventPassServices.computeBoundingBox = [](CInstance* i) {
        i->m_bboxLeft = i->m_x - 5;
        i->m_bboxRight = i->m_x + 5;
        i->m_bboxTop = i->m_y - 5;
        i->m_bboxBottom = i->m_y + 5;
        i->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    };
    CInstance* point = Make(0, 50, 25);
    CInstance* boxed = Make(0, 2, 25);  // its box straddles the left edge
    boxed->m_spriteIndex = 4;
    struct Step {
        float pointX;
        std::vector<std::string> calls;
    } steps[] = {
        {50, {"b:" + Id(boxed)}},
        {120, {"a:" + Id(point), "b:" + Id(point), "b:" + Id(boxed)}},
        {130, {"b:" + Id(point), "b:" + Id(boxed)}},  // still outside: no second "Outside Room"
        {60, {"b:" + Id(boxed)}},
        {-1, {"a:" + Id(point), "b:" + Id(point), "b:" + Id(boxed)}},  // out again
    };
    for (const Step& s : steps) {
        point->m_x = s.pointX;
        g_calls.clear();
        Run_OutsidePass();
        EXPECT_EQ(Trace(), s.calls) << s.pointX;
    }
    g_pCurrentRoom = nullptr;
    g_calls.clear();
    Run_OutsidePass();
    EXPECT_TRUE(g_calls.empty());
    g_pCurrentRoom = &m_room;
}

// Timeline 7: moments at times 0, 1 and 3 run handlers a, b and c.
int32_t CountOf(int32_t timeline) {
    return timeline == 7 ? 3 : -1;
}
TimelineMomentInfo MomentOf(int32_t timeline, int32_t moment) {
    static const int32_t kTimes[] = {0, 1, 3};
    if (timeline != 7 || moment < 0 || moment > 2) return {};
    CEvent* handler = Object_FindByIndex(0)->GetEvent(7, 10 + moment);
    return {true, reinterpret_cast<uintptr_t>(handler), kTimes[moment]};
}

TEST_F(PassesTest, TimelinesRunTheMomentsTheirPositionPasses) {
    ASSERT_TRUE(LoadAndBuild({Obj("T", -1, {{7, 10, A}, {7, 11, B}, {7, 12, C}})}));
    TimelineCountLookup savedCount = Event_SetTimelineCountLookup(CountOf);
    TimelineMomentLookup savedMoment = Event_SetTimelineLookup(MomentOf);
    CInstance* i = Make(0);
    CInstancePathTimeline state{};
    state.timeline_index = 7;
    state.timeline_speed = 1;
    i->m_pPathTimeline = &state;
    i->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING | INSTANCE_TIMELINE_LOOP;

    std::vector<std::string> runs;
    for (int pass = 0; pass < 5; ++pass) {
        g_calls.clear();
        Run_TimelinePass();
        std::string line;
        for (const Call& c : g_calls) line += c.handler.substr(11) + "@" + std::to_string(c.eventNumber);
        runs.push_back(line + "->" + std::to_string(int(state.timeline_position)));
    }
    // Speed 1 from 0: moment 0, then 1, nothing at 2, moment at 3, then past the
    // end the looping timeline starts again at 0.
    EXPECT_EQ(runs, (std::vector<std::string>{"a@0->1", "b@1->2", "->3", "c@3->0", "a@0->1"}));
    EXPECT_EQ(g_calls[0].eventType, 100000);

    // A moment that sets the position keeps it; backwards runs count down.
    g_onCall = [&](const char* name, CInstance*) {
        if (std::string(name) == "kxl_Object_b") state.timeline_position = 3;
    };
    state.timeline_position = 1;
    state.timeline_speed = 1;
    g_calls.clear();
    Run_TimelinePass();
    EXPECT_FLOAT_EQ(state.timeline_position, 3);
    EXPECT_FLOAT_EQ(state.timeline_prevposition, 1);
    g_onCall = nullptr;
    state.timeline_position = 3;
    state.timeline_speed = -3;
    g_calls.clear();
    Run_TimelinePass();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"c:" + Id(i), "b:" + Id(i)}));
    EXPECT_FLOAT_EQ(state.timeline_position, 0);

    // Not running: nothing.
    i->m_instanceFlags &= ~INSTANCE_TIMELINE_RUNNING;
    g_calls.clear();
    Run_TimelinePass();
    EXPECT_TRUE(g_calls.empty());
    i->m_pPathTimeline = nullptr;
    Event_SetTimelineCountLookup(savedCount);
    Event_SetTimelineLookup(savedMoment);
}

TEST_F(PassesTest, AsynchronousEventsReachTheirInstancesDirectly) {
    ASSERT_TRUE(LoadAndBuild({Obj("H", -1, {{7, 62, A}, {7, 65, B}, {7, 77, C}})}));
    CInstance* h = Make(0);
    g_NewRoom = 2;  // not held back by a pending room change
    for (int32_t n : {65, 77, 62}) Async_DispatchEvent(n);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:" + Id(h)}));
    EXPECT_EQ(g_calls[0].eventNumber, 62);
}

// Boxes of 10 x 10 around the instance's point for sprite 4.
void BoxAroundPoint(CInstance* i) {
    i->m_bboxLeft = i->m_x - 5;
    i->m_bboxRight = i->m_x + 5;
    i->m_bboxTop = i->m_y - 5;
    i->m_bboxBottom = i->m_y + 5;
    i->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
}

TEST_F(PassesTest, ViewEventsForPointsAndBoxes) {
    // 0 V: outside view 0 (a), boundary view 0 (b), outside view 1 (c).
    ASSERT_TRUE(LoadAndBuild({Obj("V", -1, {{7, 40, A}, {7, 50, B}, {7, 41, C}})}));
    m_room.m_width = m_room.m_height = 1000;
    m_room.m_enableViews = true;
    m_room.m_views[0].visible = true;
    m_room.m_views[0].wview = m_room.m_views[0].hview = 100;
    m_room.m_views[0].cameraId = 0;
    m_room.m_views[1].wview = m_room.m_views[1].hview = 10;  // not visible: no events
    m_room.m_views[1].cameraId = 1;
    g_EventPassServices.spriteExists = [](int32_t sprite) { return sprite == 4; };
    g_EventPassServices.computeBoundingBox = BoxAroundPoint;
    bool savedModel = g_NewGameModel;
    g_NewGameModel = false;

    auto make = [&](float x, float y, bool sized) {
        CInstance* i = Make(0, x, y);
        if (sized) i->m_spriteIndex = 4;
        return i;
    };
    struct Case {
        const char* what;
        float x, y;
        bool sized;
        float angle;
        const char* events;  // handlers run, in order
    } cases[] = {
        {"point inside", 50, 50, false, 0, ""},
        {"point outside", 150, 50, false, 0, "a"},
        {"box across the right edge", 98, 50, true, 0, "b"},
        {"box strictly inside", 50, 50, true, 0, ""},
        {"box wholly outside", 150, 50, true, 0, "a"},
        // The view turned by 45 degrees about its centre: its corners lie on the axes through (50, 50).
        {"point in the bounds but off the turned view", 4, 4, false, 45, "a"},
        {"point in the turned view", 50, 10, false, 45, ""},
        {"box in the bounds but off the turned view", 8, 8, true, 45, "a"},
        {"box across the turned view's edge", 15, 15, true, 45, "b"},
        {"box inside the turned view", 50, 50, true, 45, ""},
    };
    for (const Case& c : cases) {
        m_room.m_views[0].angle = c.angle;
        CInstance* i = make(c.x, c.y, c.sized);
        g_calls.clear();
        Run_OutsidePass();
        std::string events;
        for (const Call& call : g_calls) events += call.handler.substr(11);
        EXPECT_EQ(events, c.events) << c.what;
        Room_RemoveInstance(&m_room, i);
        delete i;
    }

    // The camera game model: the view's camera maps clip space onto (0..100, 0..100), y downwards.
    g_NewGameModel = true;
    m_room.m_views[0].angle = 0;
    g_EventPassServices.cameraInvViewProj = [](int32_t camera, float out[16]) {
        if (camera != 0) return false;
        for (int k = 0; k < 16; ++k) out[k] = 0;
        out[0] = 50;
        out[5] = -50;
        out[12] = 50;
        out[13] = 50;
        out[15] = 1;
        return true;
    };
    CInstance* inside = make(50, 50, false);
    CInstance* outside = make(150, 50, false);
    g_calls.clear();
    Run_OutsidePass();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:" + Id(outside)}));
    m_room.m_views[0].cameraId = 7;  // no such camera: every bound is 0
    g_calls.clear();
    Run_OutsidePass();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"a:" + Id(inside), "a:" + Id(outside)}));
    m_room.m_enableViews = false;
    g_calls.clear();
    Run_OutsidePass();
    EXPECT_TRUE(g_calls.empty());
    g_NewGameModel = savedModel;
}

struct JoystickState {
    bool present[2];
    uint32_t x[2], y[2], buttons[2];
};
JoystickState g_sticks;

TEST_F(PassesTest, JoysticksRaiseDirectionAndButtonEvents) {
    // 0 J: joystick 1 left (a), button 1 (b), button 3 (c); joystick 2 button 1 (d); joystick 1 down (e).
    ASSERT_TRUE(LoadAndBuild({Obj("J", -1, {{6, 16, A}, {6, 21, B}, {6, 23, C}, {6, 36, D}, {6, 19, E}})}));
    Joystick_Reset();
    g_sticks = {{true, false}, {10000, 32768}, {32768, 50000}, {0x5, 0x1}};
    g_EventPassServices.joystickPresent = [](int32_t j) { return g_sticks.present[j]; };
    g_EventPassServices.joystickRead = [](int32_t j, uint32_t* x, uint32_t* y, uint32_t* buttons) {
        *x = g_sticks.x[j];
        *y = g_sticks.y[j];
        *buttons = g_sticks.buttons[j];
        return true;
    };
    CInstance* i = Make(0);
    auto pass = [] {
        g_calls.clear();
        Run_JoystickPass();
        std::string events;
        for (const Call& c : g_calls) events += c.handler.substr(11) + std::to_string(c.eventNumber) + " ";
        return events;
    };
    EXPECT_EQ(pass(), "a16 b21 c23 ");
    EXPECT_EQ(g_calls[0].self, i->m_id);
    g_sticks.present[1] = true;
    EXPECT_EQ(pass(), "a16 b21 c23 ") << "presence is tested again only when asked";
    Joystick_RefreshPresence();
    EXPECT_EQ(pass(), "a16 b21 c23 d36 ") << "joystick 2 down is 34, which has no handler";
    g_sticks = {{false, false}, {}, {}, {}};
    Joystick_RefreshPresence();
    EXPECT_EQ(pass(), "");

    g_sticks = {{true, true}, {10000, 10000}, {50000, 32768}, {0, 0}};
    Joystick_RefreshPresence();
    g_RunnerFlags.noDirectInput = true;
    EXPECT_EQ(pass(), "");
    g_RunnerFlags.noDirectInput = false;
    EXPECT_EQ(pass(), "a16 e19 ");
    Joystick_Reset();
}

TEST_F(PassesTest, JoystickGateIsWorkedOutOnceForTheRun) {
    ASSERT_TRUE(LoadAndBuild({Obj("J", -1, {{3, 0, A}})}));
    Joystick_Reset();
    g_sticks = {{true, true}, {10000, 10000}, {32768, 32768}, {0, 0}};
    g_EventPassServices.joystickPresent = [](int32_t j) { return g_sticks.present[j]; };
    g_EventPassServices.joystickRead = [](int32_t j, uint32_t* x, uint32_t* y, uint32_t* buttons) {
        *x = g_sticks.x[j];
        *y = g_sticks.y[j];
        *buttons = g_sticks.buttons[j];
        return true;
    };
    Make(0);
    Run_JoystickPass();  // no object has joystick events: decided for the run
    CObject* j = Object_FindByIndex(0);
    j->m_pEvents->Insert(Event_Key(6, 16), j->GetEvent(3, 0));
    ObjectLists_Build();
    Run_JoystickPass();
    EXPECT_TRUE(g_calls.empty());
    // The next run loads the game again and decides again.
    ObjectSource withStick = Obj("J", -1, {{6, 16, A}});
    ASSERT_TRUE(LoadAndBuild({withStick}));
    Make(0);
    Run_JoystickPass();
    EXPECT_EQ(g_calls.size(), 1u);
    Joystick_Reset();
}

std::vector<std::string> g_asyncSteps;

RValue StructValue(QVObjectBase* object) {
    RValue value;
    value.kind = VALUE_STRUCT;
    value.pObj = object;
    return value;
}

// The outermost taking and leaving of the data-structure lock.
int g_lockDepth = 0;
void LockStep() {
    if (g_lockDepth++ == 0) g_asyncSteps.push_back("lock");
}
void UnlockStep() {
    if (--g_lockDepth == 0) g_asyncSteps.push_back("unlock");
}

TEST_F(PassesTest, AsyncPassRunsDeferredCallsUnderItsLocksWithTheGlobalStructAsSelf) {
    QVObjectBase* savedGlobal = g_GlobalObject;
    GCObjectContainer* savedRoots = g_GCRootContainer;
    g_GCRootContainer = nullptr;
    GCRoots_CreateContainer();
    g_GlobalObject = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    g_asyncSteps.clear();
    g_EventPassServices.webCollect = [] { g_asyncSteps.push_back("collect"); };
    AsyncMapServices savedMaps = g_AsyncMapServices;
    g_AsyncMapServices = {};
    g_AsyncMapServices.lock = LockStep;
    g_AsyncMapServices.unlock = UnlockStep;
    auto* function = new CScriptRef(0, VALUE_UNSET);
    function->m_compiled = [](CInstance* self, CInstance* other, RValue& result, int argc,
                              RValue** args) -> RValue& {
        EXPECT_EQ(reinterpret_cast<QVObjectBase*>(self), g_GlobalObject);
        EXPECT_EQ(self, other);
        EXPECT_EQ(argc, 1);
        g_asyncSteps.push_back("call " + std::to_string(int(args[0]->val)));
        Async_PostEvent(-1, 75);
        return result;
    };
    RValue callable = StructValue(function);
    Async_QueueDeferredCall(callable, RValue(1.0));
    Async_QueueDeferredCall(callable, RValue(2.0));
    EXPECT_TRUE(g_GCRootContainer->Contains(function)) << "kept alive while queued";
    EXPECT_EQ(Async_DeferredCallCount(), 2);
    Run_AsyncPass();
    EXPECT_EQ(g_asyncSteps, (std::vector<std::string>{"collect", "lock", "call 1", "call 2", "unlock"}));
    EXPECT_EQ(AsyncRequests_Count(), 0) << "the request walk after the calls delivered their events";
    EXPECT_EQ(Async_DeferredCallCount(), 0);
    EXPECT_FALSE(g_GCRootContainer->Contains(function));

    // A value that was a root already stays one.
    GCRoots_AddPermanent(function);
    Async_QueueDeferredCall(callable, RValue(3.0));
    Run_AsyncPass();
    EXPECT_TRUE(g_GCRootContainer->Contains(function));
    g_AsyncMapServices = savedMaps;
    g_GCRootContainer = savedRoots;
    g_GlobalObject = savedGlobal;
}

TEST_F(PassesTest, AnUpdateRunsThePassesInFrameOrderAndAppliesDeactivation) {
    // 0 P: end step (a), step (b), alarm 0 (c), begin step (d).
    ASSERT_TRUE(LoadAndBuild({Obj("P", -1, {{3, 2, A}, {3, 0, B}, {2, 0, C}, {3, 1, D}})}));
    CInstance* p = Make(0);
    CInstance* q = Make(0);
    p->SetAlarm(0, 1);
    // q deactivates itself in the begin step; the flush after that pass moves it.
    g_onCall = [q](const char* name, CInstance* self) {
        if (self == q && std::string(name) == "kxl_Object_d") {
            q->m_instanceFlags |= INSTANCE_DEACTIVATED;
            PointerList_AddUnique(&g_PendingActivation, q);
        }
    };
    Run_Update();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"d:" + Id(p), "d:" + Id(q), "c:" + Id(p), "b:" + Id(p),
                                                 "a:" + Id(p)}));
    EXPECT_EQ(m_room.m_pFirstInactive, q);
    EXPECT_TRUE(q->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST);
    EXPECT_EQ(Object_FindByIndex(0)->m_directInstances.m_count, 1);
}

}  // namespace
