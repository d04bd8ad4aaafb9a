// What the run cycle, the frame and the room changes ask of the subsystems
// built apart from the host: rooms and their instances, layers, cameras and
// collisions, event dispatch and the per-frame passes, input, audio,
// particles, drawing and the graphics frame.
//
// Each service is an entry of g_RunWorld. Every entry starts at the neutral
// behaviour written beside it, so the host runs before those subsystems exist
// and never checks an entry; each owning area fills its entries from its
// install function, and tests put recording ones in the same way
// (`g_RunWorld = {}` puts every default back). The world installs the rooms
// (room_lifecycle.h), event dispatch and the event passes.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/world/room.h"

class CInstance;
struct RoomRecord;

// The per-frame passes of the update, in frame order.
enum RunPass : int {
    RUN_PASS_BEGIN_STEP,     // layers advance, sequences' begin step, begin step events
    RUN_PASS_ASYNC_NETWORK,  // asynchronous networking events
    RUN_PASS_TIMELINES,      // only when an instance has a timeline running
    RUN_PASS_TIME_SOURCES,
    RUN_PASS_ALARMS,
    RUN_PASS_KEYBOARD,
    RUN_PASS_JOYSTICK,
    RUN_PASS_MOUSE,
    RUN_PASS_STEP,           // layer effects, sequences, step events
    RUN_PASS_MOTION,         // sprite messages, then physics or motion and paths
    RUN_PASS_OUTSIDE,        // outside-room, boundary and view events
    RUN_PASS_ASYNC_HTTP,
    RUN_PASS_COLLISIONS,     // only when the room has no physics world
    RUN_PASS_END_STEP,
    RUN_PASS_PARTICLES,      // particles; the wallpaper link's messages
    RUN_PASS_COUNT,
};

// What the first pass of the update found among the room's active instances.
struct RunInstanceSummary {
    bool anyTimelineRunning = false;
    bool anyPath = false;
};

// A pass that does nothing, and the table of passes that all do nothing.
inline void Run_NoPass() {}
using RunPasses = std::array<void (*)(), RUN_PASS_COUNT>;
constexpr RunPasses Run_NoPasses() {
    RunPasses passes{};
    for (auto& pass : passes) pass = Run_NoPass;
    return passes;
}

// An entry several areas fill, as one function: each link is an area's own
// work, with the entry's signature, and they run in the order listed. The
// composition root lists every such entry's links in its table
// (runtime_install.cpp), so their order is written there, not made by the
// order the areas install in; an area's install leaves the entry alone.
template <auto... Links, typename... Args>
void Run_Links(Args... args) {
    (Links(args...), ...);
}

struct RunWorld {
    // ---- Rooms ---------------------------------------------------------------------------
    // An empty room (speed 30).
    CRoom* (*roomNew)() = []() -> CRoom* { return new CRoom; };
    // A room and its storage; no event runs.
    void (*roomDelete)(CRoom* room) = [](CRoom* room) { delete room; };
    // The clean-up events of a live room about to be deleted while the game
    // still runs (none at shutdown).
    void (*roomCleanUpInstances)(CRoom* room) = [](CRoom*) {};
    // Fills a room definition from its decoded ROOM record (none: the room
    // keeps its defaults).
    void (*roomLoad)(CRoom* room, const RoomRecord& record) = [](CRoom*, const RoomRecord&) {};
    void (*roomCopyFrom)(CRoom* target, const CRoom* source, bool clearFirst, bool createInstances) =
        [](CRoom*, const CRoom*, bool, bool) {};
    // Owned room data: speed 30, no instances.
    void (*roomCreateEmptyData)(CRoom* room) = [](CRoom*) {};
    void (*roomSetOwnsData)(CRoom* room) = [](CRoom*) {};
    int32_t (*roomSpeed)(const CRoom* room) = [](const CRoom*) { return 30; };
    void (*roomSetSpeed)(CRoom* room, int32_t speed) = [](CRoom*, int32_t) {};
    bool (*roomPersistent)(const CRoom* room) = [](const CRoom*) { return false; };
    bool (*roomHasPhysicsWorld)(const CRoom* room) = [](const CRoom*) { return false; };
    // Runs the room's creation code, if any, with self and other the given
    // struct; false when the room has none.
    bool (*roomRunCreationCode)(CRoom* room, CInstance* self) = [](CRoom*, CInstance*) { return false; };

    // Before the game data's chunks are read: every camera goes and, in the
    // camera game model, the default camera is made; after the rooms are
    // read, their views' cameras are marked as the room data's (no cameras:
    // nothing).
    void (*camerasGameDataReset)() = [] {};
    void (*camerasRoomDataLoaded)() = [] {};
    // The end of the run: every camera goes, before the collector's last
    // collection frees what their scripts held.
    void (*camerasRelease)() = [] {};
    // A duplicated room definition keeps its views' cameras past room ends.
    void (*roomKeepViewCameras)(CRoom* room) = [](CRoom*) {};

    // ---- Room end (each does nothing until installed) -------------------------------------
    // Keep-with-room flags; the camera manager's room end (after the room
    // end events, which may still read the room's cameras).
    void (*roomEndCameras)(CRoom* room) = [](CRoom*) {};
    void (*roomRemoveDestroyed)(CRoom* room, bool withCleanUp) = [](CRoom*, bool) {};
    // The clean-up event of persistent instances.
    void (*roomCleanUpPersistent)(CRoom* room) = [](CRoom*) {};
    // Particle systems' and input's room end.
    void (*roomEndParticlesAndInput)(CRoom* room) = [](CRoom*) {};
    // Hands every active persistent instance that may travel to Run_AddCarriedInstance
    // (with its layer's name, null when none), deleting physics bodies on the way.
    void (*roomCollectCarried)(CRoom* room) = [](CRoom*) {};
    // A carried one leaves a persistent room.
    void (*roomDetachInstance)(CRoom* room, CInstance* instance) = [](CRoom*, CInstance*) {};
    void (*roomMarkCachesDirty)(CRoom* room) = [](CRoom*) {};
    // A persistent room keeps its other instances.
    void (*roomKeepForNextVisit)(CRoom* room) = [](CRoom*) {};
    // The room's layer elements undone (every room, persistent or not).
    void (*roomReleaseLayers)(CRoom* room) = [](CRoom*) {};
    // An instance left in no room (one a restart no longer carries): out of
    // every list and table, its collector root dropped. No event runs.
    void (*releaseInstance)(CInstance* instance) = [](CInstance*) {};

    // ---- Room start (each does nothing until installed) -----------------------------------
    void (*clearInputState)() = [] {};
    void (*clearEffectParticles)() = [] {};
    // A persistent room's instances back into every list.
    void (*roomReenter)(CRoom* room) = [](CRoom*) {};
    // Collision tree, cameras, layers, particles, drawing area.
    void (*roomPrepare)(CRoom* room) = [](CRoom*) {};
    // Puts a carried instance into the room on the layer of that name (null: none).
    void (*roomTakeCarried)(CRoom* room, CInstance* instance, const char* layerName) =
        [](CRoom*, CInstance*, const char*) {};
    // The camera scripts' instance and the cameras of the room's views, before
    // any event of the room runs (no cameras: nothing).
    void (*roomStartCameras)(CRoom* room) = [](CRoom*) {};
    // Pre-create, create and creation code of the room's instances, in order.
    void (*roomCreateInstances)(CRoom* room) = [](CRoom*) {};
    // The room's layer elements set up, and its instances not yet on a layer
    // placed by depth (once the carried instances are in).
    void (*roomInstantiateLayers)(CRoom* room) = [](CRoom*) {};

    // ---- Events --------------------------------------------------------------------------
    void (*performEventAll)(int32_t type, int32_t number) = [](int32_t, int32_t) {};
    // "room_start", "room_end".
    void (*layerEffectsEvent)(CRoom* room, const char* event) = [](CRoom*, const char*) {};
    // The layer-effects pass at the head of the step pass.
    void (*stepLayerEffects)(CRoom* room) = [](CRoom*) {};
    // Exchanges the dispatcher's event object, type and number with the values given.
    void (*swapEventContext)(int32_t& object, int32_t& type, int32_t& number) =
        [](int32_t&, int32_t&, int32_t&) {};
    void (*buildObjectLists)() = [] {};
    // The first pass of the update: previous positions, animation (none: an
    // empty summary).
    RunInstanceSummary (*updateInstances)() = [] { return RunInstanceSummary{}; };
    RunPasses pass = Run_NoPasses();
    // The begin step's first work: the current room's layers scroll and their
    // elements animate.
    void (*advanceLayers)() = [] {};

    // ---- Between passes (each does nothing until installed) -------------------------------
    void (*applyActivation)(CRoom* room) = [](CRoom*) {};
    void (*completeObjectChange)(CInstance* instance) = [](CInstance*) {};
    void (*moveInstanceLayer)(CRoom* room, CInstance* instance) = [](CRoom*, CInstance*) {};
    void (*removePendingActivation)(CRoom* room, CInstance* instance) = [](CRoom*, CInstance*) {};
    void (*destroyParticleSystem)(int32_t id) = [](int32_t) {};
    // Particle systems whose depth changed move to a layer of that depth.
    void (*flushParticleDepths)() = [] {};
    void (*audioHousekeeping)() = [] {};

    // ---- Frame ---------------------------------------------------------------------------
    void (*reapplyRenderStates)() = [] {};
    // The "IO" part of the frame.
    void (*inputUpdate)() = [] {};
    // With freeze-when-inactive the frame stops while this answers true.
    bool (*gameWindowInactive)() = [] { return false; };
    void (*textureLoadStep)() = [] {};
    void (*drawRoom)(CRoom* room) = [](CRoom*) {};
    // Background scrolling, video.
    void (*scrollFrame)(CRoom* room) = [](CRoom*) {};
    // draw_enable_drawevent's switch: while off the frame neither draws the
    // room nor presents (never switched off: always on).
    bool (*drawingEnabled)() = [] { return true; };
    void (*setDrawingEnabled)(bool on) = [](bool) {};
    void (*audioUpdate)() = [] {};
    void (*beginFrame)() = [] {};
    void (*endFrame)(bool present) = [](bool) {};
    // True when ending a frame presents it to a display that paces it (a
    // swap interval); without one, or with a display timed by sleeping, the
    // tick sleeps, so no run spins.
    bool (*framesPresented)() = [] { return false; };
    void (*pollDebugger)() = [] {};
    // Once per frame, after the frame ends; and the end of the run, with the
    // decoding thread joined (no video: nothing).
    void (*videoProcess)() = [] {};
    void (*videoShutdown)() = [] {};
    // The end of the run: every socket and server closed, without events.
    void (*networkShutdown)() = [] {};
    // While the window-size countdown runs, and when it reaches its end.
    void (*applyWindowSize)() = [] {};
    void (*resizeSwapChain)() = [] {};
    void (*advanceTimeSources)(int64_t microseconds) = [](int64_t) {};
    // Drains the window's messages; true when the quit message was among them.
    bool (*pumpMessages)() = [] { return false; };

    // ---- Game ----------------------------------------------------------------------------
    void (*initEffects)() = [] {};
    // Popped and pushed again on the GPU state stack.
    void (*restoreRenderStates)() = [] {};
    // Score, lives, cursor, draw colour, interpolation.
    void (*prepareGameState)() = [] {};
    bool (*extensionsInitialise)() = [] { return true; };
    bool (*extensionsFinalise)() = [] { return true; };
    // Cursor, sounds, drawing and render state, collisions, layer effects.
    void (*resetAfterGame)() = [] {};
    void (*announceGamepads)() = [] {};
    // The pending saved game.
    void (*loadSavedGame)() = [] {};
};

extern RunWorld g_RunWorld;
