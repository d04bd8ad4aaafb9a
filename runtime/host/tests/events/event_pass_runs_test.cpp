// The step walk dispatches each object's instances as one run (the depth and
// the event variables set once for the run). Every scene here is played twice,
// through Run_StepPass and through the plain walk that dispatches instance by
// instance, and the two must agree event by event: which handler ran on which
// instance, what each saw of the event variables, the depth and
// argument_relative, what an unhandled error's handler saw, and what is left
// behind once the pass is over.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/core/profiler.h"
#include "runtime/host/tests/events_test_support.h"
#include "runtime/script/code_variable.h"
#include "runtime/world/event_pass_walk.h"
#include "runtime/world/event_passes.h"
#include "runtime/world/instance_commands.h"

using namespace events_test;

namespace {

// The walk as a pass made it before runs: every instance through
// PerformFoundEventSafe, with the handler looked up again after its object's
// map changed.
void PlainWalk(int32_t type, int32_t number, int64_t stamp) {
    for (int32_t i = 0;; ++i) {
        int32_t count = 0;
        const int32_t* objects = ObjectLists_Get(type, number, &count);
        if (i >= count) break;
        int32_t objectIndex = objects[i];
        CObject* object = Object_FindByIndex(objectIndex);
        if (!object) continue;
        const CEventMap* map = nullptr;
        uint32_t layout = 0;
        CEvent* event = nullptr;
        for (CObjectListNode* node = object->m_directInstances.m_pFirst; node;) {
            CObjectListNode* next = node->m_pNext;
            CInstance* instance = node->m_pInstance;
            node = next;
            if (!instance || EventPass_Skipped(instance, stamp)) continue;
            if (instance->m_objectIndex != objectIndex) {
                PerformEventSafe(instance, instance, type, number);
                continue;
            }
            if (object->m_pEvents != map || map->m_layout != layout) {
                map = object->m_pEvents;
                layout = map->m_layout;
                event = object->GetEvent(type, number);
            }
            PerformFoundEventSafe(instance, event, type, number);
        }
    }
}

// What one play of a scene showed, ids counted from the scene's first instance.
struct Seen {
    std::vector<std::string> events;
    bool operator==(const Seen&) const = default;
};

std::vector<std::string>* g_seen = nullptr;
int32_t g_firstId = 0;

std::string Ordinal(int32_t id) {
    return id < 0 ? "-" : std::to_string(id - g_firstId);
}

// The unhandled-error handler of the scenes: notes what it sees and lets the walk go on.
void NoteError(std::exception_ptr) {
    g_seen->push_back("error seen with object " + std::to_string(g_EventObject) + " type " +
                      std::to_string(g_EventType) + " depth " + std::to_string(Event_Depth()) + " relative " +
                      std::to_string(g_ArgumentRelative));
}

// Objects: 0 P step (a), user event 0 (d); 1 C child of P (step inherited);
// 2 Q step (b); 3 Z no step; 4 R step (c).
std::vector<ObjectSource> SceneObjects() {
    return {Obj("P", -1, {{3, 0, A}, {7, 10, D}}), Obj("C", 0, {}), Obj("Q", -1, {{3, 0, B}}), Obj("Z", -1, {}),
            Obj("R", -1, {{3, 0, C}})};
}

struct Scene {
    const char* name;
    // Called on every handler call (after it is recorded): the call's number
    // (1 for the first), self, and the instances the scene made.
    void (*onCall)(size_t call, CInstance* self, std::vector<CInstance*>& made, CRoom* room);
};

CInstance* MakeIn(CRoom* room, int32_t object) {
    return Room_CreateInstance(room, 0, 0, object);
}

const Scene kScenes[] = {
    {"plain", [](size_t, CInstance*, std::vector<CInstance*>&, CRoom*) {}},
    {"instances made during the walk",
     [](size_t call, CInstance*, std::vector<CInstance*>& made, CRoom* room) {
         if (call == 1 || call == 4) made.push_back(MakeIn(room, 0)), made.push_back(MakeIn(room, 2));
     }},
    {"instances destroyed during the walk, the running one too",
     [](size_t call, CInstance* self, std::vector<CInstance*>& made, CRoom*) {
         if (call != 1) return;
         Instance_Destroy(self, self, made[4]->m_id, false, false);
         Instance_Destroy(self, self, made[1]->m_id, false, false);
         Instance_Destroy(self, self, self->m_id, false, false);
     }},
    {"instances deactivated during the walk",
     [](size_t call, CInstance*, std::vector<CInstance*>& made, CRoom*) {
         if (call == 1) made[4]->m_instanceFlags |= INSTANCE_DEACTIVATED;
         if (call == 2) made[6]->m_instanceFlags |= INSTANCE_DEACTIVATED;
     }},
    {"instance_change during the walk",
     [](size_t call, CInstance*, std::vector<CInstance*>& made, CRoom*) {
         if (call != 1) return;
         Command_InstanceChange(made[4], 2, false);  // a later P becomes a Q
         Command_InstanceChange(made[2], 3, false);  // a Q becomes a Z
         Command_InstanceChange(made[3], 4, false);  // a Z becomes an R
     }},
    {"a handler given to an object during the walk",
     [](size_t call, CInstance*, std::vector<CInstance*>&, CRoom*) {
         if (call != 1) return;
         // P's later instances run Q's step; R is given a step of its own, and the lists rebuilt.
         CObject* p = Object_FindByIndex(0);
         p->m_pEvents->Remove(Event_Key(3, 0));
         p->m_pEvents->Insert(Event_Key(3, 0), Object_FindByIndex(2)->GetEvent(3, 0));
         Object_FindByIndex(3)->m_pEvents->Insert(Event_Key(3, 0), Object_FindByIndex(4)->GetEvent(3, 0));
         ObjectLists_Build();
     }},
    {"a handler taken away during the walk",
     [](size_t call, CInstance*, std::vector<CInstance*>&, CRoom*) {
         if (call == 1) Object_FindByIndex(0)->m_pEvents->Remove(Event_Key(3, 0));
     }},
    // The first handler of an object's run is dispatched before the run
    // streams; the second already streams, with only what a handler may
    // have changed asked after it.
    {"a handler taken away and another given while the run streams",
     [](size_t call, CInstance*, std::vector<CInstance*>&, CRoom*) {
         if (call == 2) Object_FindByIndex(0)->m_pEvents->Remove(Event_Key(3, 0));
         if (call == 3) {
             // Q's step taken away while its own run streams, and R's given to it.
             CObject* q = Object_FindByIndex(2);
             q->m_pEvents->Remove(Event_Key(3, 0));
             q->m_pEvents->Insert(Event_Key(3, 0), Object_FindByIndex(4)->GetEvent(3, 0));
         }
     }},
    {"a room change asked for during the walk",
     [](size_t call, CInstance*, std::vector<CInstance*>&, CRoom*) {
         if (call == 2) g_NewRoom = 3;
     }},
    {"the room left during the walk",
     [](size_t call, CInstance*, std::vector<CInstance*>&, CRoom*) {
         if (call == 2) g_pCurrentRoom = nullptr;
     }},
    {"the profiler switched on and off during the walk",
     [](size_t call, CInstance*, std::vector<CInstance*>&, CRoom*) {
         if (call == 2) {
             g_Profiler.Start("", 0, true);
             g_Profiler.SetEnabled(true);
             g_Profiler.FrameStart();
         }
         if (call == 5) g_Profiler.SetEnabled(false);
     }},
    {"an event performed inside a handler",
     [](size_t call, CInstance* self, std::vector<CInstance*>&, CRoom*) {
         if (call == 1 || call == 3) PerformEventSafe(self, self, 7, 10);
     }},
    {"argument_relative left set by a handler",
     [](size_t call, CInstance*, std::vector<CInstance*>&, CRoom*) {
         g_seen->push_back("relative " + std::to_string(g_ArgumentRelative));
         if (call == 1) g_ArgumentRelative = true;
     }},
    {"errors escaping handlers",
     [](size_t call, CInstance*, std::vector<CInstance*>&, CRoom*) {
         if (call == 2 || call == 5) throw std::runtime_error("fault");
     }},
};

class EventPassRunsTest : public RoomEventsTest {
protected:
    void TearDown() override {
        Event_SetUnhandledHandler(m_savedHandler);
        g_ArgumentRelative = false;
        ObjectLists_Free();
        RoomEventsTest::TearDown();
    }

    void ClearRoom() {
        for (CInstance** list : {&m_room.m_pFirstActive, &m_room.m_pFirstInactive}) {
            while (CInstance* instance = *list) {
                Room_RemoveInstance(&m_room, instance);
                delete instance;
            }
        }
        Run_ClearPendingLists();
    }

    // With a crowd, P has thousands more instances after the scene's own,
    // each with a variable: a walk that long fetches the instances ahead of it.
    // After a first walk in which no handler acts, the scene's walk finds
    // the order of P's list kept from that walk and reads it from there.
    Seen Play(const Scene& scene, bool plain, bool crowd = false, bool keptOrder = false) {
        Seen seen;
        g_seen = &seen.events;
        // The last scene's instances leave their objects' lists before the
        // objects go.
        ClearRoom();
        Object_Free();
        EXPECT_TRUE(LoadObjects(SceneObjects()));
        ObjectLists_Build();
        g_NewRoom = -1;
        g_ArgumentRelative = false;
        std::vector<CInstance*> made;
        for (int32_t object : {0, 1, 2, 3, 0, 4, 1, 2, 0}) made.push_back(Make(object));
        g_firstId = made[0]->m_id;
        if (crowd)
            for (int32_t i = 0; i < kEventPassLookAheadFrom; ++i)
                Make(0)->GetOwnVarRef(VARIABLE_SLOT_BASE + i % 3)->val = i;
        if (keptOrder) {
            if (plain)
                PlainWalk(EVENT_STEP, 0, Run_TakeCreationStamp());
            else
                Run_StepPass(0);
        }
        g_calls.clear();
        g_onCall = [&](const char*, CInstance* self) { scene.onCall(g_calls.size(), self, made, &m_room); };
        // The walk runs nested in another event, as it may when a pass runs
        // from a handler's room change: what it gives back must be that one's.
        g_EventObject = 9, g_EventType = 8, g_EventNumber = 7;
        if (plain)
            PlainWalk(EVENT_STEP, 0, Run_TakeCreationStamp());
        else
            Run_StepPass(0);
        g_onCall = nullptr;
        g_pCurrentRoom = &m_room;
        if (g_Profiler.initialised()) {
            // The handlers' runs the profiler counted, by code.
            std::vector<ProfilerRow> rows = g_Profiler.Rows();
            std::sort(rows.begin(), rows.end(),
                      [](const ProfilerRow& a, const ProfilerRow& b) { return a.key < b.key; });
            for (const ProfilerRow& row : rows)
                seen.events.push_back("profiled " + std::to_string(row.key) + " calls " + std::to_string(row.calls));
            g_Profiler.Shutdown();
        }
        for (const Call& c : g_calls)
            seen.events.push_back(c.handler.substr(11) + ":" + Ordinal(c.self) + " other " + Ordinal(c.other) +
                                  " object " + std::to_string(c.eventObject) + " type " +
                                  std::to_string(c.eventType) + " number " + std::to_string(c.eventNumber) +
                                  " depth " + std::to_string(c.depth));
        seen.events.push_back("after: object " + std::to_string(g_EventObject) + " type " +
                              std::to_string(g_EventType) + " number " + std::to_string(g_EventNumber) + " depth " +
                              std::to_string(Event_Depth()) + " relative " + std::to_string(g_ArgumentRelative));
        g_EventObject = -1, g_EventType = -1, g_EventNumber = 0;
        g_NewRoom = -1;
        g_seen = nullptr;
        return seen;
    }

    EventErrorHandler m_savedHandler = Event_SetUnhandledHandler(NoteError);
};

TEST_F(EventPassRunsTest, EachSceneDispatchesAsThePlainWalkDoes) {
    for (bool crowd : {false, true})
        for (const Scene& scene : kScenes) {
            Seen runs = Play(scene, false, crowd);
            Seen plain = Play(scene, true, crowd);
            EXPECT_EQ(runs.events, plain.events) << scene.name << (crowd ? ", in a crowd" : "");
            EXPECT_GT(runs.events.size(), 1u) << scene.name << ": some handler ran";
        }
}

// A long list walked again unchanged is read from the order kept by the walk
// before; a handler that changes the list sends the rest of the walk back to
// the links, and each scene must still go as the plain walk goes.
TEST_F(EventPassRunsTest, EachSceneInAListWalkedBeforeDispatchesAsThePlainWalkDoes) {
    for (const Scene& scene : kScenes) {
        Seen runs = Play(scene, false, true, true);
        Seen plain = Play(scene, true, true, true);
        EXPECT_EQ(runs.events, plain.events) << scene.name;
        EXPECT_GT(runs.events.size(), 1u) << scene.name << ": some handler ran";
    }
}

// The walk's order itself, written out once: objects in index order, each
// one's instances in creation order, an instance changed during the walk
// dispatched as what it is now, one made during the walk not at all.
TEST_F(EventPassRunsTest, TheWalkGoesObjectByObjectInCreationOrder) {
    Seen plain = Play(kScenes[0], false);
    std::vector<std::string> handlers;
    for (const std::string& event : plain.events) handlers.push_back(event.substr(0, event.find(' ')));
    EXPECT_EQ(handlers, (std::vector<std::string>{"a:0", "a:4", "a:8", "a:1", "a:6", "b:2", "b:7", "c:5",
                                                  "after:"}));
    Seen changed = Play(kScenes[4], false);
    handlers.clear();
    for (const std::string& event : changed.events) handlers.push_back(event.substr(0, event.find(' ')));
    EXPECT_EQ(handlers, (std::vector<std::string>{"a:0", "b:4", "a:8", "a:1", "a:6", "b:7", "c:5", "after:"}));
}

}  // namespace
