// The world's services as the host calls them. Until the rooms subsystem is
// built, the room entries stand on the least room record (runtime/world/room.h)
// and the least instance layer (room_instances.h): a room keeps its size,
// speed, persistence and creation code, and makes the instances of its room
// data; backgrounds, views, layers and tiles are none. Event dispatch, the
// event passes, activation and the window's message pump come installed.
#include "runtime/world/run_world.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/event_passes.h"
#include "runtime/data/game_image.h"
#include "runtime/world/room_instances.h"
#include "runtime/window/game_window.h"
#include "runtime/window/window_services.h"
#include "runtime/world/run_state.h"
#include "runtime/script/compiled_code.h"
#include "runtime/world/room.h"

RunWorld g_RunWorld;

namespace {

// What a room keeps of its room data: the instances to make, and the ids of
// those the last copy made (or left to a carried instance) whose create
// events are still to run.
struct InterimRoomData {
    std::vector<RoomInstanceEntry> entries;
    std::vector<std::pair<int32_t, RoomInstanceEntry>> created;
};
std::unordered_map<const CRoom*, InterimRoomData> g_roomData;

// Runs compiled code by its code index with the instance as self and other.
bool RunCode(int32_t codeIndex, CInstance* self) {
    const CompiledScriptEntry* entry = Code_GetCompiledEntry(codeIndex);
    if (!entry || !entry->function) return false;
    RValue result;
    if (Code_IsScriptStyleName(entry->name)) {
        entry->function(self, self, result, 0, nullptr);
    } else {
        Code_EntryAsEvent(entry->function)(self, self, nullptr, &result);
    }
    return true;
}

void RemoveAll(CRoom* room, bool destroyedOnly) {
    for (CInstance** first : {&room->m_pFirstActive, &room->m_pFirstInactive}) {
        for (CInstance* instance = *first; instance;) {
            CInstance* next = instance->m_pNext;
            if (!destroyedOnly || (instance->m_instanceFlags & INSTANCE_DESTROYED)) Room_RemoveInstance(room, instance);
            instance = next;
        }
    }
}

CRoom* Interim_New() {
    return new CRoom;
}
void Interim_Delete(CRoom* room) {
    // Persistent instances on their way to the next room leave with their
    // object, not with this room.
    for (CInstance* instance = room->m_pFirstActive; instance;) {
        CInstance* next = instance->m_pNext;
        if (Run_IsCarried(instance)) Room_DetachInstance(room, instance);
        instance = next;
    }
    RemoveAll(room, false);
    g_roomData.erase(room);
    delete room;
}
bool Interim_Load(CRoom* room, const GameChunk& chunk, uint32_t recordOffset) {
    ChunkIn in = chunk.In();
    RoomRecord record;
    if (!in.Record(recordOffset, ROOM_RECORD_SIZE, record, RoomRecord_Layout<ChunkIn>)) return false;
    room->m_width = record.width;
    room->m_height = record.height;
    room->m_speed = record.speed;
    room->m_persistent = record.persistent;
    room->m_creationCode = record.creationCode;
    room->m_backgroundColour = record.colour;
    room->m_showColour = record.showColour;
    // The record's flags: bit 0 views enabled, bit 1 clear view background,
    // bit 2 keep the display buffer as it is.
    room->m_enableViews = (record.flags & 1) != 0;
    room->m_clearViewBackground = (record.flags & 2) != 0;
    room->m_clearDisplay = (record.flags & 4) == 0;
    g_roomData[room].entries = std::move(record.instances);
    return true;
}
void Interim_CopyFrom(CRoom* target, const CRoom* source, bool, bool createInstances) {
    target->m_width = source->m_width;
    target->m_height = source->m_height;
    target->m_speed = source->m_speed;
    target->m_persistent = source->m_persistent;
    target->m_creationCode = source->m_creationCode;
    target->m_backgroundColour = source->m_backgroundColour;
    target->m_showColour = source->m_showColour;
    target->m_enableViews = source->m_enableViews;
    target->m_clearViewBackground = source->m_clearViewBackground;
    target->m_clearDisplay = source->m_clearDisplay;
    auto found = g_roomData.find(source);
    if (found == g_roomData.end()) return;
    std::vector<RoomInstanceEntry> entries = found->second.entries;
    InterimRoomData& data = g_roomData[target];
    data.entries = entries;
    if (!createInstances) return;
    for (const RoomInstanceEntry& entry : entries) {
        if (entry.object < 0) continue;
        // A carried persistent instance takes the place of the room's own.
        if (entry.id > 0 && Run_FindCarried(entry.id)) {
            data.created.emplace_back(entry.id, entry);
            continue;
        }
        CInstance* instance = Room_CreateInstance(target, float(entry.x), float(entry.y), entry.object, entry.id);
        instance->SetImageXScale(entry.xscale);
        instance->SetImageYScale(entry.yscale);
        instance->m_imageSpeed = entry.imageSpeed;
        instance->m_imageIndex = float(entry.imageIndex);
        instance->m_sequencePlayhead = instance->m_sequencePlayheadPrevious = float(entry.imageIndex);
        instance->m_imageBlend = entry.colour & 0xFFFFFF;
        instance->m_imageAlpha = float(entry.colour >> 24) / 255.0f;
        instance->UpdateSimpleDrawFlag();
        instance->SetImageAngle(entry.rotation);
        data.created.emplace_back(instance->m_id, entry);
    }
}
void Interim_CreateInstances(CRoom* room) {
    auto found = g_roomData.find(room);
    if (found == g_roomData.end()) return;
    std::vector<std::pair<int32_t, RoomInstanceEntry>> created = std::move(found->second.created);
    found->second.created.clear();
    for (auto& [id, entry] : created) {
        CInstance* instance = Instance_FindById(id);
        if (!instance) continue;
        if (instance->m_instanceFlags & INSTANCE_CARRIED) {
            instance->m_instanceFlags &= ~INSTANCE_CARRIED;
            continue;
        }
        if (instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_AWAITING_MANAGED_DESTROY)) continue;
        PerformEvent(instance, instance, instance->m_objectIndex, 14, 0);
        RunCode(entry.preCreateCode, instance);
        PerformEvent(instance, instance, instance->m_objectIndex, 0, 0);
        RunCode(entry.creationCode, instance);
        instance->m_instanceFlags |= INSTANCE_CREATED;
    }
}
void Interim_RemoveDestroyed(CRoom* room, bool) {
    RemoveAll(room, true);
}
void Interim_CreateEmptyData(CRoom* room) {
    room->m_ownsRoomData = true;
    room->m_speed = 30;
    room->m_creationCode = -1;
}
void Interim_SetOwnsData(CRoom* room) {
    room->m_ownsRoomData = true;
}
int32_t Interim_Speed(const CRoom* room) {
    return room->m_speed;
}
void Interim_SetSpeed(CRoom* room, int32_t speed) {
    room->m_speed = speed;
}
bool Interim_Persistent(const CRoom* room) {
    return room->m_persistent;
}
bool Interim_RunCreationCode(CRoom* room, CInstance* self) {
    return RunCode(room->m_creationCode, self);
}

void Dispatch_SwapEventContext(int32_t& object, int32_t& type, int32_t& number) {
    std::swap(object, g_EventObject);
    std::swap(type, g_EventType);
    std::swap(number, g_EventNumber);
}

RunWorld InterimWorld() {
    RunWorld world{};
    world.roomNew = Interim_New;
    world.roomDelete = Interim_Delete;
    world.roomLoad = Interim_Load;
    world.roomCopyFrom = Interim_CopyFrom;
    world.roomCreateEmptyData = Interim_CreateEmptyData;
    world.roomSetOwnsData = Interim_SetOwnsData;
    world.roomSpeed = Interim_Speed;
    world.roomSetSpeed = Interim_SetSpeed;
    world.roomPersistent = Interim_Persistent;
    world.roomRunCreationCode = Interim_RunCreationCode;
    world.roomCreateInstances = Interim_CreateInstances;
    world.roomRemoveDestroyed = Interim_RemoveDestroyed;
    world.applyActivation = Room_UpdateActivation;
    world.clearInputState = [] {};  // input installs its own
    world.performEventAll = PerformEventAll;
    world.swapEventContext = Dispatch_SwapEventContext;
    world.buildObjectLists = ObjectLists_Build;
    world.pass[RUN_PASS_BEGIN_STEP] = [] { Run_StepPass(1); };
    world.pass[RUN_PASS_TIMELINES] = Run_TimelinePass;
    world.pass[RUN_PASS_TIME_SOURCES] = Run_TimeSourcePass;
    world.pass[RUN_PASS_ALARMS] = Run_AlarmPass;
    world.pass[RUN_PASS_JOYSTICK] = Run_JoystickPass;
    world.pass[RUN_PASS_STEP] = [] { Run_StepPass(0); };
    world.pass[RUN_PASS_OUTSIDE] = Run_OutsidePass;
    world.pass[RUN_PASS_ASYNC_HTTP] = Run_AsyncPass;
    world.pass[RUN_PASS_END_STEP] = [] { Run_StepPass(2); };
    world.pumpMessages = Window_PumpMessages;
    world.applyWindowSize = Window_ApplySize;
    return world;
}

// The table starts filled, before any static constructor may ask for a room.
const bool g_installed = (g_RunWorld = InterimWorld(), true);

}  // namespace

void Run_ResetWorld() {
    g_RunWorld = InterimWorld();
}

void Run_InstallWorld(const RunWorld& entries) {
    using Entry = void (*)();
    static_assert(sizeof(RunWorld) % sizeof(Entry) == 0, "RunWorld holds function pointers only");
    const Entry* from = reinterpret_cast<const Entry*>(&entries);
    Entry* to = reinterpret_cast<Entry*>(&g_RunWorld);
    for (size_t i = 0; i < sizeof(RunWorld) / sizeof(Entry); ++i)
        if (from[i]) to[i] = from[i];
}
