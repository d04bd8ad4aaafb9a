// The rooms the world makes today, over the least room record (room.h): a
// room keeps its size, speed, persistence and creation code, and makes the
// instances of its room data; backgrounds, views, layers and tiles are none.
// The rooms subsystem with layers replaces these entries with its own.
#include "runtime/world/room_record.h"

#include <climits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/script/compiled_code.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/room.h"
#include "runtime/world/room_instances.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"

namespace {

// What a room keeps of its room data: the instances to make, and the ids of
// those the last copy made (or left to a carried instance) whose create
// events are still to run.
struct RoomData {
    std::vector<RoomInstanceEntry> entries;
    std::vector<std::pair<int32_t, RoomInstanceEntry>> created;
};
std::unordered_map<const CRoom*, RoomData> g_roomData;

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
            if (!destroyedOnly || (instance->m_instanceFlags & INSTANCE_DESTROYED))
                Room_RemoveInstance(room, instance);
            instance = next;
        }
    }
}

CRoom* NewRoom() {
    return new CRoom;
}
void DeleteRoom(CRoom* room) {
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
bool LoadRoom(CRoom* room, const GameChunk& chunk, uint32_t recordOffset) {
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
void CopyRoom(CRoom* target, const CRoom* source, bool, bool createInstances) {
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
    RoomData& data = g_roomData[target];
    data.entries = entries;
    if (!createInstances) return;
    for (const RoomInstanceEntry& entry : entries) {
        if (entry.object < 0) continue;
        // A carried persistent instance takes the place of the room's own.
        if (entry.id > 0 && Run_FindCarried(entry.id)) {
            data.created.emplace_back(entry.id, entry);
            continue;
        }
        CInstance* instance =
            Room_CreateInstance(target, float(entry.x), float(entry.y), entry.object, entry.id);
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
void CreateInstances(CRoom* room) {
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
void RemoveDestroyed(CRoom* room, bool) {
    RemoveAll(room, true);
}
void CreateEmptyData(CRoom* room) {
    room->m_ownsRoomData = true;
    room->m_speed = 30;
    room->m_creationCode = -1;
}
void SetOwnsData(CRoom* room) {
    room->m_ownsRoomData = true;
}
int32_t Speed(const CRoom* room) {
    return room->m_speed;
}
void SetSpeed(CRoom* room, int32_t speed) {
    room->m_speed = speed;
}
bool Persistent(const CRoom* room) {
    return room->m_persistent;
}
bool RunCreationCode(CRoom* room, CInstance* self) {
    return RunCode(room->m_creationCode, self);
}

}  // namespace

void RoomRecord_Install() {
    RunWorld& w = g_RunWorld;
    w.roomNew = NewRoom;
    w.roomDelete = DeleteRoom;
    w.roomLoad = LoadRoom;
    w.roomCopyFrom = CopyRoom;
    w.roomCreateEmptyData = CreateEmptyData;
    w.roomSetOwnsData = SetOwnsData;
    w.roomSpeed = Speed;
    w.roomSetSpeed = SetSpeed;
    w.roomPersistent = Persistent;
    w.roomRunCreationCode = RunCreationCode;
    w.roomCreateInstances = CreateInstances;
    w.roomRemoveDestroyed = RemoveDestroyed;
}

int32_t RoomRecord_AddInstance(CRoom* room, float x, float y, int32_t objectIndex) {
    RoomInstanceEntry entry;
    // The room data keeps whole-pixel positions; one outside their range
    // (or not a number) is put at its edge.
    auto whole = [](float v) { return v >= 2147483520.0f ? INT32_MAX : v > -2147483648.0f ? int32_t(v) : INT32_MIN; };
    entry.x = whole(x);
    entry.y = whole(y);
    entry.object = objectIndex;
    entry.id = ++g_NextInstanceId;
    g_roomData[room].entries.push_back(entry);
    return entry.id;
}

void RoomRecord_ClearInstances(CRoom* room) {
    auto found = g_roomData.find(room);
    if (found != g_roomData.end()) found->second.entries.clear();
}
