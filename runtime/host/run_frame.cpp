// The frame and its update passes.
#include "runtime/host/run_frame.h"

#include <algorithm>
#include <vector>

#include "runtime/core/gc.h"
#include "runtime/core/instance.h"
#include "runtime/core/profiler.h"
#include "runtime/core/timing.h"
#include "runtime/draw/debug_timing.h"
#include "runtime/host/game_data.h"
#include "runtime/host/game_save.h"
#include "runtime/host/options.h"
#include "runtime/host/room_change.h"
#include "runtime/host/run_tick.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script.h"
#include "runtime/window/view_mapping.h"
#include "runtime/window/window_services.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"

int32_t g_FrameCounter = 0;
RunInstanceSummary g_RunInstanceSummary;

namespace {

RunFrameFunction g_frameFunction = nullptr;
void* g_frameContext = nullptr;
int64_t g_frameStart = 0;

std::vector<int32_t> g_pendingParticleRemoval;

// The list's instances, and the list emptied: a change may queue further
// changes, which wait for the next flush.
std::vector<CInstance*> TakeList(PointerList& list) {
    std::vector<CInstance*> taken;
    taken.reserve(size_t(list.count));
    for (int32_t i = 0; i < list.count; ++i) taken.push_back(static_cast<CInstance*>(list.items[i]));
    list.count = 0;
    return taken;
}

// The profiler's phase of an update pass; -1 for passes it does not name.
int32_t PhaseOf(RunPass pass) {
    switch (pass) {
    case RUN_PASS_ALARMS: return int32_t(ProfilerPhase::HandleAlarm);
    case RUN_PASS_MOUSE: return int32_t(ProfilerPhase::HandleMouse);
    case RUN_PASS_STEP: return int32_t(ProfilerPhase::HandleStep);
    case RUN_PASS_MOTION: return int32_t(ProfilerPhase::HandleInstanceMovement);
    case RUN_PASS_OUTSIDE: return int32_t(ProfilerPhase::HandleOther);
    case RUN_PASS_COLLISIONS: return int32_t(ProfilerPhase::HandleCollision);
    case RUN_PASS_PARTICLES: return int32_t(ProfilerPhase::ParticleSystemUpdateAll);
    default: return -1;
    }
}

// Runs a pass when the world has it.
void Pass(RunPass pass) {
    const int32_t phase = g_ProfilerOn ? PhaseOf(pass) : -1;
    if (phase < 0) {
        g_RunWorld.pass[pass]();
        return;
    }
    ProfilerScope measured(ProfilerKind::Phase, phase);
    g_RunWorld.pass[pass]();
}

// The room the mouse is mapped into: its size, and which of its views are
// shown and draw to the screen.
void FeedViewMapping(const CRoom* room) {
    ViewMappingInputs& in = g_ViewMappingInputs;
    in.hasRoom = room != nullptr;
    in.roomWidth = room ? room->m_width : 0;
    in.roomHeight = room ? room->m_height : 0;
    for (int i = 0; i < 8; ++i) {
        in.roomViews[i].visible = room && room->m_views[i].visible;
        in.roomViews[i].surfaceId = room ? room->m_views[i].surfaceId : -1;
    }
}

// The views this frame draws, as the room's view pass shows them: the next
// frame maps the mouse through these. A room without views enabled shows
// none, and the mouse is then scaled to the room.
void RecordDrawnViews(const CRoom* room) {
    for (int i = 0; i < 8; ++i) {
        const CView& v = room->m_views[i];
        ViewSlot slot;
        bool shown = room->m_enableViews && v.visible;
        if (shown) {
            slot.viewX = v.xview, slot.viewY = v.yview, slot.viewWidth = v.wview, slot.viewHeight = v.hview;
            slot.portX = float(v.xport), slot.portY = float(v.yport);
            slot.portWidth = float(v.wport), slot.portHeight = float(v.hport);
            slot.angle = v.angle;
            slot.cameraId = v.cameraId;
        }
        ViewSlot_Set(i, shown, slot);
    }
}

}  // namespace

void Run_SetFrameFunction(RunFrameFunction function, void* context) {
    g_frameFunction = function;
    g_frameContext = context;
}

void Run_ResetFrameDelta() {
    g_frameStart = Timing_Now();
}

void Run_AddPendingParticleRemoval(int32_t id) {
    g_pendingParticleRemoval.push_back(id);
}

void Run_ClearPendingActivation() {
    if (g_PendingActivation.count > 0) Instance_NoteListChange();
    g_PendingActivation.count = 0;
}

void Run_FlushPending() {
    ProfilerScope measured(ProfilerPhase::UpdateActiveLists);
    CRoom* room = g_pCurrentRoom;
    // Activation moves only what was (de)activated since the last flush, and
    // every (de)activation is listed as pending: with none, the walk over
    // all the room's instances is skipped, as it runs after every pass.
    // A walk over an object's instances reads the pending lists too.
    if (g_PendingActivation.count > 0 || g_PendingObjectChange.count > 0) Instance_NoteListChange();
    if (room && g_PendingActivation.count > 0) g_RunWorld.applyActivation(room);
    g_PendingActivation.count = 0;

    // Most passes leave every list empty: they are then passed over unread.
    if (g_PendingObjectChange.count > 0)
        for (CInstance* instance : TakeList(g_PendingObjectChange)) {
            g_RunWorld.completeObjectChange(instance);
            instance->m_instanceFlags &= ~INSTANCE_OBJECT_CHANGED;
        }
    if (g_PendingLayerMove.count > 0) {
        std::vector<CInstance*> moves = TakeList(g_PendingLayerMove);
        if (room)
            for (CInstance* instance : moves) g_RunWorld.moveInstanceLayer(room, instance);
    }
    g_RunWorld.flushParticleDepths();
    if (!g_pendingParticleRemoval.empty()) {
        std::vector<int32_t> removals;
        removals.swap(g_pendingParticleRemoval);
        for (int32_t id : removals) g_RunWorld.destroyParticleSystem(id);
    }
    g_RunWorld.audioHousekeeping();
}

void Run_Update() {
    RunInstanceSummary summary = g_RunWorld.updateInstances();
    g_RunInstanceSummary = summary;
    bool physics = g_pCurrentRoom && g_RunWorld.roomHasPhysicsWorld(g_pCurrentRoom);
    for (int p = RUN_PASS_BEGIN_STEP; p < RUN_PASS_COUNT; ++p) {
        RunPass pass = RunPass(p);
        bool skipped = (pass == RUN_PASS_TIMELINES && !summary.anyTimelineRunning) ||
                       (pass == RUN_PASS_COLLISIONS && physics);
        if (!skipped) Pass(pass);
        // Skipped collisions are followed by nothing; the particles pass ends the update.
        if (pass == RUN_PASS_PARTICLES || (pass == RUN_PASS_COLLISIONS && skipped)) continue;
        Run_FlushPending();
        if (g_NewRoom != ROOM_CHANGE_NONE) return;
    }
}

void Run_BeginFrame() {
    int64_t now = Timing_Now();
    g_FrameDelta = now - g_frameStart;
    g_frameStart = now;
    g_RunWorld.reapplyRenderStates();
    Game_PerformPendingLoad();
}

void Run_FrameIO() {
    FeedViewMapping(g_pCurrentRoom);
    g_RunWorld.inputUpdate();
}

void Run_DrawOnlyFrame() {
    if (g_NewRoom != ROOM_CHANGE_NONE) return;
    CRoom* room = g_pCurrentRoom;
    g_RunWorld.textureLoadStep();
    if (room) g_RunWorld.roomRemoveDestroyed(room, false);
    if (g_RunWorld.drawingEnabled()) {
        if (room) RecordDrawnViews(room);
        if (room) {
            ProfilerScope measured(ProfilerPhase::DrawRoom);
            DbgTimedScope timed(DbgSection::kDraw, "Draw");
            g_RunWorld.drawRoom(room);
        }
        Run_FlushPending();
    }
    if (room) {
        DbgTimedScope timed(DbgSection::kScroll, "Scroll");
        g_RunWorld.scrollFrame(room);
    }
    Run_FlushPending();
    ++g_FrameCounter;
}

void Run_CollectGarbage() {
    if (g_NewRoom != ROOM_CHANGE_NONE) return;
    DbgTimedScope timed(DbgSection::kGarbage, "Garbage Collector");
    GC_Collect(-1);
}

void Run_Frame() {
    RunFrameScope running;
    if (g_frameFunction) {
        g_frameFunction(g_frameContext);
        return;
    }
    Run_BeginFrame();
    {
        DbgTimedScope timed(DbgSection::kInput, "IO&Ruvo");
        Run_FrameIO();
    }
    if (g_Options.freezeWhenInactive && g_RunWorld.gameWindowInactive()) return;

    {
        DbgTimedScope timed(DbgSection::kUpdate, "Update");
        Run_Update();
    }
    if (g_NewRoom != ROOM_CHANGE_NONE) return;
    Run_DrawOnlyFrame();
    Run_CollectGarbage();
}

void Game_Prepare() {
    if (g_NewGameModel) g_GameClock.SetFPS(g_HeaderGameSpeed);
    g_GameVariables.score = 0;
    g_GameVariables.lives = -1;
    g_TransitionKind = 0;
    g_GameVariables.cursorSprite = -1;
    g_FrameCounter = 0;
    Window_SetCursor(g_Options.showCursor ? 0 : -1);
    // The draw colour and the texture interpolation belong to the drawing layers.
    g_RunWorld.prepareGameState();
}
