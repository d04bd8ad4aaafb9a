// Room start, room end and room changes.
#include "runtime/host/room_change.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/gc.h"
#include "runtime/core/instance.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/object.h"
#include "runtime/core/timing.h"
#include "runtime/host/profiler_dump.h"
#include "runtime/host/room_table.h"
#include "runtime/host/run_frame.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/runner.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/console_log.h"
#include "runtime/script/debug_log.h"
#include "runtime/script/script.h"
#include "runtime/debug/debug_link.h"
#include "runtime/world/run_world.h"
#include "runtime/world/value_scope.h"

// Stays -1 through the first room, unless g_CurrentRoomIndex already held an index when that room
// started.
int g_PreviousRoomIndex = -1;
bool g_Running = false;
bool g_DebuggerPaused = false;

namespace {

// Indexed by room index, with null where a room has no live copy. The array owns its rooms: they
// are deleted by Run_EndRoom or Run_FreeLiveRooms, and g_pCurrentRoom merely points at one of
// them.
std::vector<CRoom*> g_liveRooms;
void RemoveDestroyed(CRoom* room, bool withCleanUp) {
    g_RunWorld.roomRemoveDestroyed(room, withCleanUp);
}

// Called between event passes, so that pending work left by one pass is settled and destroyed
// instances are gone before the next pass begins.
void FlushAndRemove(CRoom* room) {
    Run_FlushPending();
    RemoveDestroyed(room, false);
}

void EventAll(int32_t type, int32_t number) {
    g_RunWorld.performEventAll(type, number);
}

void LayerEffects(CRoom* room, const char* event) {
    g_RunWorld.layerEffectsEvent(room, event);
}

// The dispatcher's event context set for a scope and restored after.
class EventContextScope {
public:
    EventContextScope(int32_t object, int32_t type, int32_t number)
        : m_object(object), m_type(type), m_number(number) {
        // The swap leaves the previous context in the members, and the destructor swaps it back. A
        // copied scope would swap once more on its own destruction, hence the deleted copies.
        g_RunWorld.swapEventContext(m_object, m_type, m_number);
    }
    ~EventContextScope() { g_RunWorld.swapEventContext(m_object, m_type, m_number); }
    EventContextScope(const EventContextScope&) = delete;
    EventContextScope& operator=(const EventContextScope&) = delete;

private:
    int32_t m_object, m_type, m_number;
};

void RunRoomCreationCode(CRoom* room) {
    EventContextScope context(-1, -2, -1);
    uint32_t slots = 0;
    if (g_pCompiledCode) {
        // The struct gets room for the larger of the two slot counts: with 120 global and 300
        // instance slots it has 300. Negative counts become 0, as does the size when no compiled
        // code is loaded.
        int32_t larger = std::max(g_pCompiledCode->globalSlotCount, g_pCompiledCode->instanceSlotCount);
        slots = uint32_t(std::max(larger, 0));
    }
    // The struct stands where an instance would: compiled code reaches self
    // only through the variable glue, which asks the object for its members.
    QVObjectBase* self = QVObjectBase::Allocate(slots, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    g_RunWorld.roomRunCreationCode(room, reinterpret_cast<CInstance*>(self));
}

// Only ever enlarges the array: index 5 on an array of 3 makes it 6 long, with entries 3 to 5
// null. A negative index changes nothing.
void GrowLiveRooms(int index) {
    if (index >= 0 && size_t(index) >= g_liveRooms.size()) g_liveRooms.resize(size_t(index) + 1, nullptr);
}

}  // namespace

void Run_FreeRoomLists() {
    for (int i = 0; i < Run_CarriedCount(); ++i) {
        CInstance* instance = Run_CarriedInstance(i);
        // While the collector is on, an instance with a negative table index is passed over
        // without being released.
        if (!instance || (GC_IsEnabled() && instance->m_tableIndex < 0)) continue;
        g_RunWorld.releaseInstance(instance);
        // With the collector on, another object may still refer to the
        // instance: unrooted, it is the collector's to free when nothing does.
        if (!GC_IsEnabled()) delete instance;
    }
    Run_ClearCarried();
}

void Run_FreeLiveRooms() {
    for (CRoom*& room : g_liveRooms) {
        // Rooms that go without a room end (a game load replaces them all)
        // leave nothing marked clean for a room given their memory.
        if (room) g_RunWorld.roomMarkCachesDirty(room);
        if (room) g_RunWorld.roomDelete(room);
        room = nullptr;
    }
    // The current-room pointer would dangle once its copy is deleted, so it is cleared together
    // with the array.
    g_liveRooms.clear();
    g_pCurrentRoom = nullptr;
}

int Run_LiveRoomCount() {
    return int(g_liveRooms.size());
}

CRoom* Run_LiveRoom(int index) {
    return index >= 0 && size_t(index) < g_liveRooms.size() ? g_liveRooms[size_t(index)] : nullptr;
}

// Takes ownership of the rooms but not of the array that lists them. That array must not be the
// storage of g_liveRooms, which is emptied before the pointers are copied. If current lies outside
// the new array, the current room becomes null.
void Run_ReplaceLiveRooms(CRoom* const* rooms, int count, int current) {
    Run_FreeLiveRooms();
    g_liveRooms.assign(rooms, rooms + count);
    g_pCurrentRoom = Run_LiveRoom(current);
    g_CurrentRoomIndex = current;
}

bool Run_HandleRoomChange() {
    switch (g_NewRoom) {
        case ROOM_CHANGE_QUIT:
        case ROOM_CHANGE_END_GAME:
            g_Running = false;
            return true;
        case ROOM_CHANGE_LOAD_GAME:
            // Cleared before the load, so a code set while loading is kept for the next call.
            g_NewRoom = ROOM_CHANGE_NONE;
            g_RunWorld.clearInputState();
            g_RunWorld.loadSavedGame();
            return false;
        case ROOM_CHANGE_NONE:
            return false;
        // The code is not reset here: Run_InitFirstRoom takes a negative code to mean the first
        // room, and Run_StartRoom then clears it.
        case ROOM_CHANGE_RESTART:
            Debug_OnRoomChange();
            Run_EndGame();
            g_RunWorld.announceGamepads();
            Run_InitFirstRoom();
            return false;
        default:
            // Other negative codes mean nothing; they are left as they are.
            if (g_NewRoom >= 0) SwitchRoom(g_NewRoom);
            return false;
    }
}

// Switching to the room already running is a full end and start: a persistent room is re-entered,
// another one is rebuilt from its definition.
void SwitchRoom(int index) {
    Debug_QueueLogMessage(DebugLogKind::GameFlow, "Room switch from %s to %s", Room_GetName(g_CurrentRoomIndex),
                          Room_GetName(index));
    Debug_OnRoomChange();
    Run_EndRoom(false);
    Run_StartRoom(index, false);
}

// Ends the current room: its last events run, its persistent instances move to the carried list,
// and the copy is then kept or deleted. With ending set, the game-end event follows the room-end
// event. Does nothing when no room is current, as after a start that failed.
void Run_EndRoom(bool ending) {
    CRoom* room = g_pCurrentRoom;
    if (!room) return;
    Run_FlushPending();
    RemoveDestroyed(room, true);
    {
        // Every event of the room's end passes, whatever change they ask for.
        ValueScope<DispatchWatched<int>> hold(g_NewRoom, ROOM_CHANGE_NONE);
        LayerEffects(room, "room_end");
        EventAll(ROOM_EVENT_OTHER, ROOM_EVENT_ROOM_END);
        FlushAndRemove(room);
        if (ending) {
            EventAll(ROOM_EVENT_OTHER, ROOM_EVENT_GAME_END);
            g_RunWorld.roomCleanUpPersistent(room);
            FlushAndRemove(room);
        }
    }
    g_RunWorld.roomEndParticlesAndInput(room);
    // Activation moves are applied before the carried instances are collected, so the collection
    // sees the room's lists up to date.
    g_RunWorld.applyActivation(room);
    Run_ClearPendingActivation();

    Run_ClearCarried();
    g_RunWorld.roomCollectCarried(room);
    // Read after the room-end events, so a change they make to the room's persistence still
    // counts. A kept room must let go of the carried instances, or both it and the next room would
    // hold them.
    bool persistent = g_RunWorld.roomPersistent(room);
    if (persistent)
        for (int i = 0; i < Run_CarriedCount(); ++i) g_RunWorld.roomDetachInstance(room, Run_CarriedInstance(i));
    FlushAndRemove(room);
    g_RunWorld.roomEndCameras(room);
    g_RunWorld.roomMarkCachesDirty(room);
    g_RunWorld.roomReleaseLayers(room);

    if (persistent) {
        g_RunWorld.roomKeepForNextVisit(room);
    } else {
        // With its entry null, the next start of this room finds no live copy and builds a fresh
        // one.
        for (CRoom*& live : g_liveRooms)
            if (live == room) live = nullptr;
        // Nothing may reach the deleted copy through the current room.
        g_pCurrentRoom = nullptr;
        g_RunWorld.roomCleanUpInstances(room);
        g_RunWorld.roomDelete(room);
    }
    Run_ClearPendingActivation();
}

// Makes the room at index current, either by re-entering its live copy or by copying its
// definition. The order is fixed: carried instances, layers, cameras, the room's own instances,
// game start, creation code, room start.
void Run_StartRoom(int index, bool first) {
    // Reset before any event runs, so a change requested during the start is not overwritten.
    g_NewRoom = ROOM_CHANGE_NONE;
    if (first) g_RunWorld.clearInputState();
    g_RunWorld.clearEffectParticles();

    CRoom* definition = Room_GetByIndex(index);
    CRoom* live = (index >= 0 && size_t(index) < g_liveRooms.size()) ? g_liveRooms[size_t(index)] : nullptr;
    if (!live && !definition) {
        // A room that was never defined cannot start: the game quits as a
        // change to such a room does.
        Log_Debug("Unexisting room number: %d\n", index);
        // The room indices stay as they were; the quit code is left for the next check of
        // g_NewRoom.
        g_pCurrentRoom = nullptr;
        g_NewRoom = ROOM_CHANGE_QUIT;
        Run_ClearCarried();
        return;
    }
    GrowLiveRooms(index);
    // Saved before the index is overwritten: going from room 2 to room 5 leaves 2 as previous and
    // 5 as current.
    g_PreviousRoomIndex = g_CurrentRoomIndex;
    g_CurrentRoomIndex = index;
    // Remembered now because live is assigned below. Only a fresh copy creates its instances and
    // runs its creation code; a re-entered room still has its instances.
    bool fresh = live == nullptr;
    if (live) {
        g_pCurrentRoom = live;
        g_RunWorld.roomReenter(live);
    } else {
        live = g_RunWorld.roomNew();
        g_RunWorld.roomCopyFrom(live, definition, false, true);
        g_liveRooms[size_t(index)] = live;
        g_pCurrentRoom = live;
    }
    CRoom* room = live;
    g_RunWorld.roomPrepare(room);

    for (int i = 0; i < Run_CarriedCount(); ++i)
        g_RunWorld.roomTakeCarried(room, Run_CarriedInstance(i), Run_CarriedLayer(i));
    // The room holds these instances from here on, so the list must not offer them to a later
    // room.
    Run_ClearCarried();
    g_RunWorld.roomInstantiateLayers(room);
    g_RunWorld.roomStartCameras(room);

    if (fresh) g_RunWorld.roomCreateInstances(room);
    FlushAndRemove(room);
    if (first) {
        EventAll(ROOM_EVENT_OTHER, ROOM_EVENT_GAME_START);
        FlushAndRemove(room);
    }
    if (fresh) RunRoomCreationCode(room);
    EventAll(ROOM_EVENT_OTHER, ROOM_EVENT_ROOM_START);
    LayerEffects(room, "room_start");
    FlushAndRemove(room);
}

// Serves both a new run and a restart, which calls it after Run_EndGame has deleted the live
// rooms. When the extensions do not initialise it returns with no room started.
void Run_InitFirstRoom() {
    g_RunWorld.initEffects();
    Log_Runner("Done g_EffectsManager.Init()\n");
    g_RunWorld.restoreRenderStates();
    Log_Runner("Done RenderStateManager\n");
    g_RunWorld.buildObjectLists();
    Log_Runner("Done ObjectLists\n");
    if (!g_RunWorld.extensionsInitialise()) return;
    Log_Runner("Done Extension_Initialize\n");
    GrowLiveRooms(Room_Count() - 1);
    if (Run_CarriedCount() > 0) {
        // A restart: the instances of the old run are not carried into the new
        // one. Nothing is destroyed, but they leave every list and table, or
        // they would still receive the new run's events.
        Log_Runner("Doing Persistent Instances\n");
        for (int i = 0; i < Run_CarriedCount(); ++i) g_RunWorld.releaseInstance(Run_CarriedInstance(i));
        Log_Runner("Done Persistent Instances\n");
    }
    Run_ClearCarried();

    if (g_NewRoom == ROOM_CHANGE_QUIT || g_NewRoom == ROOM_CHANGE_END_GAME) {
        Log_Debug("Game ended before loading first room\n");
        g_Running = false;
        return;
    }
    // A code of 3 starts room 3; -1, or -200 from a restart, starts Room_First().
    int index = g_NewRoom < 0 ? Room_First() : int(g_NewRoom);
    Log_Runner("About to startroom\n");
    Run_StartRoom(index, true);
    // Run_StartRoom reset the code, so an index found here was requested during the first room's
    // start. One such switch is made at once; a later request, or a negative code, waits for
    // Run_HandleRoomChange.
    if (g_NewRoom >= 0) SwitchRoom(g_NewRoom);
    MemoryManager::ReportUsage(nullptr, nullptr, false);
}

void Run_Start() {
    if (!g_Running) {
        // Set before the first room starts, because Run_InitFirstRoom clears it again when the
        // game ends before that room.
        g_Running = true;
        Run_InitFirstRoom();
    }
    g_DebuggerPaused = false;
    Profiler_StartForRun();
    Run_ResetPacing();
    Win32_ProcessMessages();
    Log_Runner("**********************************.\n");
    Log_Runner("Entering main loop.\n");
    Log_Runner("**********************************.\n");
    Run_ResetFrameDelta();
}

// After the current room ends, persistent rooms kept from earlier visits are cleaned up too,
// before all copies are deleted. Carried instances stay listed: a restart releases them in
// Run_InitFirstRoom, and shutdown uses Run_FreeRoomLists.
void Run_EndGame() {
    Run_EndRoom(true);
    for (int i = 0; i < Run_LiveRoomCount(); ++i)
        if (CRoom* live = Run_LiveRoom(i)) g_RunWorld.roomCleanUpInstances(live);
    Run_FreeLiveRooms();
    if (!g_RunWorld.extensionsFinalise()) return;
    g_RunWorld.resetAfterGame();
    GC_Collect(4);
}
