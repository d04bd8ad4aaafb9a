// The frame and its update passes.
#include "runtime/host/run_frame.h"

#include <algorithm>
#include <vector>

#include "runtime/core/gc.h"
#include "runtime/core/instance.h"
#include "runtime/core/timing.h"
#include "runtime/host/game_data.h"
#include "runtime/host/options.h"
#include "runtime/host/room_change.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/run_world.h"
#include "runtime/script/script.h"

int64_t g_FrameDelta = 0;
int32_t g_FrameCounter = 0;
RunInstanceSummary g_RunInstanceSummary;

namespace {

RunFrameFunction g_frameFunction = nullptr;
void* g_frameContext = nullptr;
int64_t g_frameStart = 0;

std::vector<CInstance*> g_pendingActivation;
std::vector<CInstance*> g_pendingObjectChange;
std::vector<CInstance*> g_pendingLayerMove;
std::vector<int32_t> g_pendingParticleRemoval;

void Erase(std::vector<CInstance*>& list, CInstance* instance) {
    list.erase(std::remove(list.begin(), list.end(), instance), list.end());
}

// Runs a pass when the world has it.
void Pass(RunPass pass) {
    if (g_RunWorld.pass[pass]) g_RunWorld.pass[pass]();
}

}  // namespace

void Run_SetFrameFunction(RunFrameFunction function, void* context) {
    g_frameFunction = function;
    g_frameContext = context;
}

void Run_ResetFrameDelta() {
    g_frameStart = Timing_Now();
}

void Run_AddPendingActivation(CInstance* instance) {
    g_pendingActivation.push_back(instance);
}
void Run_AddPendingObjectChange(CInstance* instance) {
    g_pendingObjectChange.push_back(instance);
}
void Run_AddPendingLayerMove(CInstance* instance) {
    g_pendingLayerMove.push_back(instance);
}
void Run_AddPendingParticleRemoval(int32_t id) {
    g_pendingParticleRemoval.push_back(id);
}

void Run_RemoveFromPendingLists(CInstance* instance) {
    size_t before = g_pendingActivation.size();
    Erase(g_pendingActivation, instance);
    if (g_pendingActivation.size() != before && g_pCurrentRoom && g_RunWorld.removePendingActivation)
        g_RunWorld.removePendingActivation(g_pCurrentRoom, instance);
    Erase(g_pendingObjectChange, instance);
    Erase(g_pendingLayerMove, instance);
}

void Run_ClearPendingActivation() {
    g_pendingActivation.clear();
}

int Run_PendingActivationCount() {
    return int(g_pendingActivation.size());
}

void Run_FlushPending() {
    CRoom* room = g_pCurrentRoom;
    if (room && g_RunWorld.applyActivation) g_RunWorld.applyActivation(room);
    g_pendingActivation.clear();

    // Each list is taken whole first: a change may queue further changes,
    // which wait for the next flush.
    std::vector<CInstance*> changes;
    changes.swap(g_pendingObjectChange);
    for (CInstance* instance : changes) {
        if (g_RunWorld.completeObjectChange) g_RunWorld.completeObjectChange(instance);
        instance->m_instanceFlags &= ~INSTANCE_OBJECT_CHANGED;
    }
    std::vector<CInstance*> moves;
    moves.swap(g_pendingLayerMove);
    if (room && g_RunWorld.moveInstanceLayer)
        for (CInstance* instance : moves) g_RunWorld.moveInstanceLayer(room, instance);
    std::vector<int32_t> removals;
    removals.swap(g_pendingParticleRemoval);
    if (g_RunWorld.destroyParticleSystem)
        for (int32_t id : removals) g_RunWorld.destroyParticleSystem(id);
    if (g_RunWorld.audioHousekeeping) g_RunWorld.audioHousekeeping();
}

void Run_Update() {
    RunInstanceSummary summary;
    if (g_RunWorld.updateInstances) summary = g_RunWorld.updateInstances();
    g_RunInstanceSummary = summary;
    bool physics = g_pCurrentRoom && g_RunWorld.roomHasPhysicsWorld &&
                   g_RunWorld.roomHasPhysicsWorld(g_pCurrentRoom);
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

void Run_Frame() {
    if (g_frameFunction) {
        g_frameFunction(g_frameContext);
        return;
    }
    int64_t now = Timing_Now();
    g_FrameDelta = now - g_frameStart;
    g_frameStart = now;
    if (g_RunWorld.reapplyRenderStates) g_RunWorld.reapplyRenderStates();
    if (g_RunWorld.inputUpdate) g_RunWorld.inputUpdate();
    if (g_Options.freezeWhenInactive && g_RunWorld.gameWindowInactive && g_RunWorld.gameWindowInactive()) return;

    Run_Update();
    if (g_NewRoom != ROOM_CHANGE_NONE) return;
    CRoom* room = g_pCurrentRoom;
    if (g_RunWorld.textureLoadStep) g_RunWorld.textureLoadStep();
    if (room && g_RunWorld.roomRemoveDestroyed) g_RunWorld.roomRemoveDestroyed(room, false);
    if (!g_RunWorld.drawingEnabled || g_RunWorld.drawingEnabled()) {
        if (room && g_RunWorld.drawRoom) g_RunWorld.drawRoom(room);
        Run_FlushPending();
    }
    if (room && g_RunWorld.scrollFrame) g_RunWorld.scrollFrame(room);
    Run_FlushPending();
    ++g_FrameCounter;
    if (g_NewRoom == ROOM_CHANGE_NONE) GC_Collect(-1);
}

void Game_Prepare() {
    if (g_NewGameModel) g_GameClock.SetFPS(g_HeaderGameSpeed);
    g_FrameCounter = 0;
    if (g_RunWorld.prepareGameState) g_RunWorld.prepareGameState();
}
