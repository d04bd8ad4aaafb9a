// Shared by the object, dispatch, iteration and pass tests: a small program of
// event handlers that record their calls, games packed with objects, and a
// room with instances.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/host/tests/host_test_support.h"
#include "runtime/script/code.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/room.h"
#include "runtime/world/instance_registry.h"
#include "runtime/world/room_lifecycle.h"
#include "runtime/world/room_services.h"
#include "runtime/world/run_state.h"

namespace events_test {

// One handler call as the handler saw it.
struct Call {
    std::string handler;
    int32_t self;  // instance id (-1: none)
    int32_t other;
    int32_t eventObject, eventType, eventNumber;
    int32_t depth;
};
inline std::vector<Call> g_calls;
// Runs inside handler `name` when set (after recording the call).
inline std::function<void(const char* name, CInstance* self)> g_onCall;

inline void Record(const char* name, CInstance* self, CInstance* other) {
    auto id = [](const CInstance* i) { return i && i->m_kind == OBJECT_KIND_INSTANCE ? i->m_id : -1; };
    g_calls.push_back({name, id(self), id(other), g_EventObject, g_EventType, g_EventNumber, Event_Depth()});
    if (g_onCall) g_onCall(name, self);
}

#define EVENTS_TEST_HANDLER(name)                                          \
    inline void name(CInstance* self, CInstance* other, CCode*, RValue*) { \
        Record(#name, self, other);                                        \
    }
EVENTS_TEST_HANDLER(kxl_Object_a)
EVENTS_TEST_HANDLER(kxl_Object_b)
EVENTS_TEST_HANDLER(kxl_Object_c)
EVENTS_TEST_HANDLER(kxl_Object_d)
EVENTS_TEST_HANDLER(kxl_Object_e)
#undef EVENTS_TEST_HANDLER

// Code indices 0 to 4 are the handlers a to e.
inline const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_a", Code_EventAsEntry(kxl_Object_a), nullptr},
    {"kxl_Object_b", Code_EventAsEntry(kxl_Object_b), nullptr},
    {"kxl_Object_c", Code_EventAsEntry(kxl_Object_c), nullptr},
    {"kxl_Object_d", Code_EventAsEntry(kxl_Object_d), nullptr},
    {"kxl_Object_e", Code_EventAsEntry(kxl_Object_e), nullptr},
};
inline NameIdRecord* kNoRecords[] = {nullptr};
enum Handler : uint32_t { A, B, C, D, E };

// An event of an object record: type, number and handler (or none).
struct Ev {
    uint32_t type, number;
    int32_t handler;  // -1: an event without code
};

// An object record for the packer.
inline ObjectSource Obj(const char* name, int32_t parent, std::vector<Ev> events) {
    ObjectSource o;
    o.present = true;
    o.name = name;
    o.parent = parent;
    for (const Ev& e : events) {
        if (e.type >= o.events.size()) o.events.resize(e.type + 1);
        o.events[e.type].push_back({true, e.number, e.handler >= 0, uint32_t(e.handler)});
    }
    return o;
}

class EventsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        g_calls.clear();
        g_onCall = nullptr;
        g_NewRoom = -1;
        m_program = CompiledCodeInfo{nullptr, 0, 0, 0, 5, kNoRecords, kNoRecords, kEntries, nullptr};
        Code_SetCompiledCode(&m_program);
        Code_CreateCompiledCodeInfo();
    }
    void TearDown() override {
        g_onCall = nullptr;
        Object_Free();
        Code_FreeCompiledCodeInfo();
        Code_SetCompiledCode(nullptr);
        g_NewRoom = -1;
        HostTest::TearDown();
    }

    // Packs a game of these objects (format version as given) and loads it.
    static bool LoadObjects(std::vector<ObjectSource> objects, uint8_t version = 15) {
        FormWriter writer;
        GameHeader header = SmallHeader();
        header.version = version;
        Pack_GEN8(writer, header);
        Pack_OBJT(writer, objects, version);
        return Load(writer.Finish());
    }

    // The owner of the handler for (type, number) in the object's map, or -1.
    static int32_t OwnerOf(int32_t object, int32_t type, int32_t number) {
        CObject* o = Object_FindByIndex(object);
        CEvent* e = o ? o->GetEvent(type, number) : nullptr;
        return e ? e->m_owner : -1;
    }

    CompiledCodeInfo m_program{};
};

// A game loaded with objects and a current room to make instances in.
class RoomEventsTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        m_services = g_QVObjectServices;
        Instance_InstallObjectHooks();
        if (!g_InstanceHash) {
            g_InstanceHash = new CHash(512);
            m_ownHash = true;
        }
        g_pCurrentRoom = &m_room;
        Run_ClearPendingLists();
    }
    void TearDown() override {
        Run_ClearPendingLists();
        for (CInstance** list : {&m_room.m_pFirstActive, &m_room.m_pFirstInactive}) {
            while (CInstance* instance = *list) {
                Room_RemoveInstance(&m_room, instance);
                delete instance;
            }
        }
        // The room's layers go while the layer services that made them are
        // still installed: a test resets them before the room is destroyed.
        g_RoomServices.clearLayers(&m_room);
        g_pCurrentRoom = nullptr;
        if (m_ownHash) {
            delete g_InstanceHash;
            g_InstanceHash = nullptr;
        }
        g_QVObjectServices = m_services;
        EventsTest::TearDown();
    }

    CInstance* Make(int32_t object, float x = 0, float y = 0) {
        return Room_CreateInstance(&m_room, x, y, object);
    }
    // Ids of the handler calls, as "handler:self".
    static std::vector<std::string> Trace() {
        std::vector<std::string> out;
        for (const Call& c : g_calls) out.push_back(c.handler.substr(11) + ":" + std::to_string(c.self));
        return out;
    }

    CRoom m_room;
    QVObjectServices m_services{};
    bool m_ownHash = false;
};

}  // namespace events_test
