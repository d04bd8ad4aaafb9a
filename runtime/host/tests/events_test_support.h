// Shared by the object, dispatch, iteration and pass tests: a small program of
// event handlers that record their calls, games packed with objects, and a
// room with instances.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/core/instance.h"
#include "runtime/host/event_dispatch.h"
#include "runtime/host/game_object.h"
#include "runtime/host/tests/host_test_support.h"
#include "runtime/script/code.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"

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
    g_calls.push_back({name, self ? self->m_id : -1, other ? other->m_id : -1, g_EventObject, g_EventType,
                       g_EventNumber, Event_Depth()});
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

}  // namespace events_test
