// What the run cycle, the frame and the room changes ask of the subsystems
// built apart from the host: rooms and their instances, layers, cameras and
// collisions, event dispatch and the per-frame passes, input, audio,
// particles, drawing and the graphics frame.
//
// Each service is an entry of g_RunWorld. An entry left null does nothing and
// answers the neutral value written beside it, so the host runs before those
// subsystems exist; each owning subsystem installs its own functions at start
// (Run_InstallWorld), and tests install recording ones. The room entries come
// installed over the least room record (runtime/world/room.h), keeping only
// what the host reads: size, speed, persistence and creation code; event
// dispatch comes installed as well.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;
struct GameChunk;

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

struct RunWorld {
    // ---- Rooms ---------------------------------------------------------------------------
    CRoom* (*roomNew)();                 // an empty room (speed 30)
    void (*roomDelete)(CRoom* room);     // a live room: its clean-up events, then its storage
    // Fills a room definition from its ROOM record at the file offset.
    bool (*roomLoad)(CRoom* room, const GameChunk& chunk, uint32_t recordOffset);
    void (*roomCopyFrom)(CRoom* target, const CRoom* source, bool clearFirst, bool createInstances);
    void (*roomCreateEmptyData)(CRoom* room);  // owned room data: speed 30, no instances
    void (*roomSetOwnsData)(CRoom* room);
    int32_t (*roomSpeed)(const CRoom* room);
    void (*roomSetSpeed)(CRoom* room, int32_t speed);
    bool (*roomPersistent)(const CRoom* room);
    bool (*roomHasPhysicsWorld)(const CRoom* room);  // false
    // Runs the room's creation code, if any, with self and other the given
    // struct; false when the room has none.
    bool (*roomRunCreationCode)(CRoom* room, CInstance* self);  // false

    // ---- Room end ------------------------------------------------------------------------
    void (*roomEndCameras)(CRoom* room);               // keep-with-room flags; camera manager's room end
    void (*roomRemoveDestroyed)(CRoom* room, bool withCleanUp);
    void (*roomCleanUpPersistent)(CRoom* room);        // clean-up event of persistent instances
    void (*roomEndParticlesAndInput)(CRoom* room);     // particle systems' and input's room end
    // Hands every active persistent instance that may travel to Run_AddCarriedInstance
    // (with its layer's name, null when none), deleting physics bodies on the way.
    void (*roomCollectCarried)(CRoom* room);
    void (*roomDetachInstance)(CRoom* room, CInstance* instance);  // a carried one leaves a persistent room
    void (*roomMarkCachesDirty)(CRoom* room);
    void (*roomKeepForNextVisit)(CRoom* room);  // a persistent room keeps its other instances
    void (*roomReleaseLayers)(CRoom* room);
    // An instance left in no room (one a restart no longer carries): out of
    // every list and table, its collector root dropped. No event runs.
    void (*releaseInstance)(CInstance* instance);

    // ---- Room start ----------------------------------------------------------------------
    void (*clearInputState)();
    void (*clearEffectParticles)();
    void (*roomReenter)(CRoom* room);  // a persistent room's instances back into every list
    void (*roomPrepare)(CRoom* room);  // collision tree, cameras, layers, particles, drawing area
    // Puts a carried instance into the room on the layer of that name (null: none).
    void (*roomTakeCarried)(CRoom* room, CInstance* instance, const char* layerName);
    // Pre-create, create and creation code of the room's instances, in order.
    void (*roomCreateInstances)(CRoom* room);

    // ---- Events --------------------------------------------------------------------------
    void (*performEventAll)(int32_t type, int32_t number);
    void (*layerEffectsEvent)(CRoom* room, const char* event);  // "room_start", "room_end"
    // Exchanges the dispatcher's event object, type and number with the values given.
    void (*swapEventContext)(int32_t& object, int32_t& type, int32_t& number);
    void (*buildObjectLists)();
    // The first pass of the update: previous positions, animation.
    RunInstanceSummary (*updateInstances)();
    void (*pass[RUN_PASS_COUNT])();

    // ---- Between passes ------------------------------------------------------------------
    void (*applyActivation)(CRoom* room);
    void (*completeObjectChange)(CInstance* instance);
    void (*moveInstanceLayer)(CRoom* room, CInstance* instance);
    void (*removePendingActivation)(CRoom* room, CInstance* instance);
    void (*destroyParticleSystem)(int32_t id);
    void (*audioHousekeeping)();

    // ---- Frame ---------------------------------------------------------------------------
    void (*reapplyRenderStates)();
    void (*inputUpdate)();          // the "IO" part of the frame
    bool (*gameWindowInactive)();   // false; with freeze-when-inactive the frame stops
    void (*textureLoadStep)();
    void (*drawRoom)(CRoom* room);
    void (*scrollFrame)(CRoom* room);  // background scrolling, video
    bool (*drawingEnabled)();       // true when null
    void (*audioUpdate)();
    void (*beginFrame)();
    void (*endFrame)(bool present);
    void (*endOfFrameInput)();
    void (*pollDebugger)();
    void (*videoProcess)();        // once per frame, after the frame ends
    void (*videoShutdown)();       // the end of the run: the decoding thread joined
    void (*applyWindowSize)();     // while the window-size countdown runs
    void (*resizeSwapChain)();     // when it reaches its end
    void (*advanceTimeSources)(int64_t microseconds);
    // Drains the window's messages; true when the quit message was among them.
    bool (*pumpMessages)();

    // ---- Game ----------------------------------------------------------------------------
    void (*initEffects)();
    void (*restoreRenderStates)();   // popped and pushed again on the GPU state stack
    void (*prepareGameState)();      // score, lives, cursor, draw colour, interpolation
    bool (*extensionsInitialise)();  // true
    bool (*extensionsFinalise)();    // true
    void (*resetAfterGame)();        // cursor, sounds, drawing and render state, collisions, layer effects
    void (*announceGamepads)();
    void (*loadSavedGame)();         // the pending saved game
};

extern RunWorld g_RunWorld;

// Puts the interim room entries back and clears every other entry.
void Run_ResetWorld();
// Installs a subsystem's entries: every non-null entry of the given table
// replaces the current one.
void Run_InstallWorld(const RunWorld& entries);
