// The world's services as the host calls them, and the interim room record
// that stands in for the rooms until they are built: it keeps the speed, the
// persistence and the creation code of its ROOM record, and its instances,
// layers and views are none.
#include "runtime/host/run_world.h"

#include <utility>

#include "runtime/core/value.h"
#include "runtime/host/game_data.h"
#include "runtime/host/host_seams.h"
#include "runtime/host/event_dispatch.h"
#include "runtime/host/event_passes.h"
#include "runtime/host/room_instances.h"
#include "runtime/host/game_window.h"
#include "runtime/host/window_services.h"
#include "runtime/script/compiled_code.h"
#include "runtime/world/room.h"

RunWorld g_RunWorld;

namespace {

// Paired with Interim_Delete: a room made here with new must end in that delete, so a table that
// replaces one of the two entries has to replace the other.
CRoom* Interim_New() {
    return new CRoom;
}
void Interim_Delete(CRoom* room) {
    delete room;
}
bool Interim_Load(CRoom* room, const GameChunk& chunk, uint32_t recordOffset) {
    ChunkIn in = chunk.In();
    RoomRecord record;
    // A record that cannot be read ends the load here, before any field of the room is written.
    if (!in.Record(recordOffset, ROOM_RECORD_SIZE, record, RoomRecord_Layout<ChunkIn>)) return false;
    room->m_width = record.width;
    room->m_height = record.height;
    room->m_speed = record.speed;
    room->m_persistent = record.persistent;
    room->m_creationCode = record.creationCode;
    return true;
}
// Settings only: the interim rooms make no instances.
void Interim_CopyFrom(CRoom* target, const CRoom* source, bool, bool) {
    // Ownership of the room data stays as the target has it.
    target->m_width = source->m_width;
    target->m_height = source->m_height;
    target->m_speed = source->m_speed;
    target->m_persistent = source->m_persistent;
    target->m_creationCode = source->m_creationCode;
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
// An exchange, not a set: the caller's variables receive the previous context, so a second call
// with the same three variables puts it back.
void Dispatch_SwapEventContext(int32_t& object, int32_t& type, int32_t& number) {
    std::swap(object, g_EventObject);
    std::swap(type, g_EventType);
    std::swap(number, g_EventNumber);
}
// Answers whether code was run: false when the index finds no entry or the entry has no function.
// What the code returns is dropped with the local result.
bool Interim_RunCreationCode(CRoom* room, CInstance* self) {
    const CompiledScriptEntry* entry = Code_GetCompiledEntry(room->m_creationCode);
    if (!entry || !entry->function) return false;
    RValue result;
    // The name decides which signature the function is called with: the script style takes a
    // result, an argument count and an argument array, the event style takes no count and has the
    // result last.
    if (Code_IsScriptStyleName(entry->name)) {
        entry->function(self, self, result, 0, nullptr);
    } else {
        Code_EntryAsEvent(entry->function)(self, self, nullptr, &result);
    }
    return true;
}

RunWorld InterimWorld() {
    // The empty braces keep entries that are not set below from holding garbage.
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
    world.performEventAll = PerformEventAll;
    world.clearInputState = Host_ClearInput;
    world.swapEventContext = Dispatch_SwapEventContext;
    world.buildObjectLists = ObjectLists_Build;
    // The argument picks the step event, 1 for begin, 0 for the normal step and 2 for end, so the
    // numbers do not follow the order of the passes.
    world.pass[RUN_PASS_BEGIN_STEP] = [] { Run_StepPass(1); };
    world.pass[RUN_PASS_TIMELINES] = Run_TimelinePass;
    world.pass[RUN_PASS_ALARMS] = Run_AlarmPass;
    world.pass[RUN_PASS_STEP] = [] { Run_StepPass(0); };
    world.pass[RUN_PASS_OUTSIDE] = Run_OutsidePass;
    world.pass[RUN_PASS_END_STEP] = [] { Run_StepPass(2); };
    world.applyActivation = Room_UpdateActivation;
    world.pumpMessages = Window_PumpMessages;
    world.applyWindowSize = Window_ApplyPendingSize;
    return world;
}

// The table starts filled, before any static constructor may ask for a room.
const bool g_installed = (g_RunWorld = InterimWorld(), true);

}  // namespace

// Replaces the whole table, so entries added through Run_InstallWorld are lost and have to be
// installed again.
void Run_ResetWorld() {
    g_RunWorld = InterimWorld();
}

// Merges instead of replacing: a null entry leaves the current one alone. A table with only
// roomSpeed set changes that one function, and of two installs that set the same entry the later
// wins.
void Run_InstallWorld(const RunWorld& entries) {
    using Entry = void (*)();
    // The loop below walks the struct as an array of pointers, so a member added to RunWorld must
    // be a plain function pointer.
    static_assert(sizeof(RunWorld) % sizeof(Entry) == 0, "RunWorld holds function pointers only");
    const Entry* from = reinterpret_cast<const Entry*>(&entries);
    Entry* to = reinterpret_cast<Entry*>(&g_RunWorld);
    for (size_t i = 0; i < sizeof(RunWorld) / sizeof(Entry); ++i)
        if (from[i]) to[i] = from[i];
}
