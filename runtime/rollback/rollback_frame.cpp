// The rollback frame, one simulated frame, the reset, player objects and the
// reference check of persistent managed instances.
#include <cstring>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/service_census.h"
#include "runtime/core/timing.h"
#include "runtime/lib/math_ops.h"
#include "runtime/rollback/rollback_input.h"
#include "runtime/rollback/rollback_log.h"
#include "runtime/rollback/rollback_snapshot.h"
#include "runtime/rollback/rollback_state.h"
#include "runtime/script/script.h"
#include "runtime/script/script_world.h"
#include "runtime/world/collision.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/instance_commands.h"
#include "runtime/world/layer.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

// Runs the game under a rollback session. Rollback_Frame is the per-frame entry: it swaps in the
// session's random generator, polls the session, sends the start event, creates player objects,
// pushes local input and draws. Rollback_AdvanceFrame simulates exactly one step from the
// synchronized inputs and handles room changes. All functions work on the shared g_Rollback state
// and reach the engine through g_RollbackFrameServices, whose callbacks must be filled in before a
// frame runs. A reset is only requested during a frame and carried out at the start of the next.
RollbackState g_Rollback;
RollbackFrameServices g_RollbackFrameServices;
// The comma expression registers the service table during static initialization, and the constant
// exists only to trigger that. It must stay below g_RollbackFrameServices, since objects in one
// source file are initialized in order of definition.
const bool g_rollbackFrameServicesListed = (ServiceCensus_Add("RollbackFrameServices", g_RollbackFrameServices), true);

namespace {

// The managed-change lock around a step that must not change managed instances.
class ManagedChangeLock {
public:
    // Locks can nest: the depth is counted and the previous reason is kept, so leaving an inner
    // lock brings back the outer lock's message.
    explicit ManagedChangeLock(const char* reason) : m_saved(g_ManagedWriteCheck.reason) {
        ++g_ManagedWriteCheck.lockDepth;
        g_ManagedWriteCheck.reason = reason;
    }
    ~ManagedChangeLock() {
        --g_ManagedWriteCheck.lockDepth;
        g_ManagedWriteCheck.reason = m_saved;
    }

private:
    const char* m_saved;
};

// The session's generator in place of the game's, and back.
RandomStateRecord g_gameRandom;
// Calls must alternate with SwapOut. A second SwapIn in a row would save the session's state over
// the game's and lose the game's sequence.
void SwapIn() {
    Random_GetState(&g_gameRandom);
    Random_SetState(&g_Rollback.sessionRandom);
    g_RandomSeedLocked = true;
}
// Saves the session's progress first, so the next SwapIn continues the sequence where the
// simulation left it.
void SwapOut() {
    Random_GetState(&g_Rollback.sessionRandom);
    Random_SetState(&g_gameRandom);
    g_RandomSeedLocked = false;
}

const char* LayerName() {
    return g_Rollback.playerLayer.empty() ? "Instances" : g_Rollback.playerLayer.c_str();
}

// Builds the event struct and installs it as the event parameter before the event is fired, so
// handlers in all instances can read it.
void StartEvent(bool firstStart, bool lateJoin) {
    QVObjectBase* param = Rollback_NewEventStruct();
    param->SetMemberInt("num_players", g_Rollback.playerCount, 0);
    param->SetMemberInt("player_id", g_Rollback.localPlayer, 0);
    param->SetMemberBool("first_start", firstStart, 0);
    param->SetMemberBool("late_join", lateJoin, 0);
    g_Rollback.eventId = 0;
    Rollback_SetEventParam(param);
    PerformEventAll(EVENT_OTHER, 77);
}

}  // namespace

void Rollback_SetCurrentFrame(int64_t frame) {
    g_Rollback.currentFrame = frame;
}

void Rollback_SetConfirmedFrame(int64_t frame) {
    g_Rollback.confirmedFrame = frame;
}

// The write check and the collision handling of managed instances are switched together, so both
// match the active flag.
void Rollback_SetActive(bool active) {
    g_Rollback.active = active;
    g_ManagedWriteCheck.check = active;
    if (active)
        Collision_ExcludeManaged();
    else
        Collision_IncludeManaged();
}

void Rollback_SetEventParam(QVObjectBase* object) {
    // The old struct loses its permanent root before the value is overwritten, since afterwards
    // its pointer would no longer be known here.
    if ((g_Rollback.eventParam.kind & KIND_MASK) == VALUE_STRUCT && g_Rollback.eventParam.pObj)
        GCRoots_RemovePermanent(g_Rollback.eventParam.pObj);
    g_Rollback.eventParam.SetUndefined();
    g_Rollback.eventParam.kind = VALUE_UNSET;
    // Null means no parameter: the value stays unset and nothing is rooted.
    if (!object) return;
    // The root keeps the collector from freeing the struct while g_Rollback, rather than a script,
    // refers to it. Each root added here is removed by the next call.
    GCRoots_AddPermanent(object);
    g_Rollback.eventParam.pObj = object;
    g_Rollback.eventParam.flags = 0;
    g_Rollback.eventParam.kind = VALUE_STRUCT;
}

// Sets flags only, because it may be called while the session is still on the call stack.
// Rollback_AdvanceFrame stops after its update when it sees the flag, and the next Rollback_Frame
// does the reset.
void Rollback_RequestReset() {
    g_Rollback.resetRequested = true;
    g_Rollback.running = false;
}

// An unknown player is ignored; no record is created for it.
void Rollback_SetPlayerStatus(int32_t player, const char* status) {
    auto found = g_Rollback.playerRecords.find(player);
    if (found != g_Rollback.playerRecords.end()) found->second.status = status;
}

// Ends the session and returns its bookkeeping to the starting values. The player object and layer
// settings are not touched here, and the input definition survives as well.
void Rollback_Reset() {
    RollbackState& s = g_Rollback;
    Rollback_DebugPrint("Resetting the game state\n");
    s.session.reset();
    s.playerObjectsPending = true;
    s.startEventSent = s.created = s.resetRequested = s.gameInfoReceived = s.running = s.lateJoin = false;
    s.playerCount = 0;
    s.playerInstances.clear();
    s.playerRecords.clear();
    // -1 means there is no local player; Rollback_Frame then advances without pushing input.
    s.localPlayer = -1;
    s.seed = 0;
    s.type = RollbackSessionType::None;
    s.currentFrame = 0;
    // One below the first frame number, so frame 0 does not count as confirmed yet.
    s.confirmedFrame = -1;
    s.eventId = 0;
    // Goes through the setter so that the old struct also loses its permanent root.
    Rollback_SetEventParam(nullptr);
    s.usePrefs = false;
    s.defaultPrefs = PrefsRecord{};
    s.playerPrefs.clear();
    g_RollbackFrameServices.setFrameFunction(nullptr, nullptr);
    s.deferredDestroy = false;
    Rollback_ResetInputs();
}

void Rollback_CheckPersistentReferences() {
    const std::vector<CInstance*> managed = Rollback_ManagedInstances();
    // The check is built with all managed instances, but only the persistent ones among them are
    // examined.
    RollbackReferenceCheck check(managed);
    for (CInstance* instance : managed)
        if (instance->m_instanceFlags & INSTANCE_PERSISTENT) check.CheckInstance(instance);
}

void Rollback_CreatePlayerObject(CLayer* layer, int32_t player) {
    RollbackState& s = g_Rollback;
    Rollback_DebugPrint("Creating player object for player %d.\n", int(player));
    // -1 means the game creates its player objects itself, so only a reminder is logged.
    if (s.playerObject == -1) {
        Rollback_DebugPrint(
            "If player objects are created manually, make sure they are managed or multiplayer may not work correctly.\n");
        return;
    }
    if (!Object_Exists(s.playerObject)) {
        Rollback_DebugPrint("Could not find the provided player object: %d.\n", int(s.playerObject));
        return;
    }
    CRoom* room = g_pCurrentRoom;
    if (!room) return;
    CInstance* instance = room->CreateInstanceOnLayer(0, 0, layer, s.playerObject);
    if (!instance) return;
    if (!(instance->m_instanceFlags & INSTANCE_MANAGED))
        Error_Report("Player objects must be managed when running multiplayer games.");
    // Recorded before any event runs, so the player's new instance id can already be found from
    // the events below.
    s.playerInstances[player] = instance->m_id;
    auto record = s.playerRecords.find(player);
    const PlayerRecord empty;
    // Without a record the avatar, user id and guest fields come from a default PlayerRecord.
    const PlayerRecord& info = record != s.playerRecords.end() ? record->second : empty;
    if (record != s.playerRecords.end()) {
        instance->SetMemberString("player_name", info.name.c_str(), 0);
    } else if (s.playerCount == 1 || s.type == RollbackSessionType::SyncTest) {
        instance->SetMemberString("player_name", ("local player " + std::to_string(player)).c_str(), 0);
    } else {
        Error_Report("Failed to get user info for player_id %d.", int(player));
    }
    instance->SetMemberInt("player_id", player, 0);
    instance->SetMemberBool("player_local", player == s.localPlayer, 0);
    instance->SetMemberString("player_avatar_url", info.avatarUrl.c_str(), 0);
    instance->SetMemberInt("player_avatar_sprite", info.avatarSprite, 0);
    instance->SetMemberString("player_type", info.guest ? "Guest" : "User", 0);
    instance->SetMemberString("player_user_id", info.userId.c_str(), 0);
    auto prefs = s.playerPrefs.find(player);
    RValue decoded;
    // Players without stored preferences get undefined, so player_prefs exists on every player
    // object.
    decoded.SetUndefinedNoRelease();
    if (prefs != s.playerPrefs.end() && prefs->second.present) decoded = Rollback_DecodePrefs(prefs->second);
    instance->SetMemberValue("player_prefs", &decoded, 0);
    // The events come after all the player variables are set, so their code can read player_id and
    // the rest. The created flag is raised only once both have run.
    PerformEventSafe(instance, instance, EVENT_PRECREATE, 0);
    PerformEventSafe(instance, instance, EVENT_CREATE, 0);
    instance->m_instanceFlags |= INSTANCE_CREATED;
}

void Rollback_CreatePlayerObjects() {
    RollbackState& s = g_Rollback;
    Rollback_DebugPrint("Creating %d player objects in room.\n", int(s.playerInstances.size()));
    CLayer* layer = g_pCurrentRoom ? Layer_FindByName(g_pCurrentRoom, LayerName()) : nullptr;
    if (!layer)
        return Error_Report(
            "Could not get the layer to create players. You should pass layer name to the rollback_define_player "
            "function or create Instances layer.");
    // The ids are copied first because creating a player writes to playerInstances and runs
    // events, which should not happen while that map is being walked.
    std::vector<int32_t> players;
    for (const auto& entry : s.playerInstances) players.push_back(entry.first);
    for (int32_t player : players) Rollback_CreatePlayerObject(layer, player);
}

// Returns true only for a completed step. On every false return FinishFrame is not called.
bool Rollback_AdvanceFrame() {
    RollbackState& s = g_Rollback;
    if (!s.session) return false;
    InputBuffer& inputs = Rollback_CurrentInputs();
    int32_t flags = 0;
    if (s.session->SynchronizeInputs(inputs.bytes.data(), inputs.Size(), &flags) != ROLLBACK_OK) return false;
    // Must follow the synchronization and precede the update, which reads the per-player buffers
    // filled here.
    Rollback_ShiftInputs();
    g_RollbackFrameServices.update();
    if (s.resetRequested) return false;
    // A sync was requested during the update, so the frame is run again. The pending room change
    // is dropped, and the rerun has to ask for it anew.
    if (s.userSyncOnFrame) {
        Rollback_DebugPrint("sync_on_frame called from user, so rerun frame: %d.\n", int(s.currentFrame));
        s.userSyncOnFrame = false;
        g_NewRoom = -1;
        return false;
    }
    if (g_NewRoom != -1) {
        const int32_t pending = g_NewRoom;
        // A room change needs the session's agreement on this frame first. If that fails, the
        // change is dropped and neither the frame number nor the room moves.
        if (s.session->SyncOnFrame(true) != ROLLBACK_OK) {
            Rollback_DebugPrint("Failed sync_on_frame: %ld, skip changing rooms to %d and rerun the frame.\n",
                                long(s.currentFrame), int(pending));
            g_NewRoom = -1;
            return false;
        }
        Rollback_DebugPrint("Success sync_on_frame: %ld, change room to %d.\n", long(s.currentFrame), int(pending));
    }
    // The number goes up before the room is changed: a change requested in frame 120 starts the
    // new room at 121.
    Rollback_SetCurrentFrame(s.currentFrame + 1);
    Rollback_SetConfirmedFrame(s.session->ConfirmedFrame());
    if (g_NewRoom != -1) {
        if (g_RollbackFrameServices.handleRoomChange()) return false;
        // The new room gets the same treatment as the first: check references, create players,
        // then send the start event with first_start false.
        Rollback_CheckPersistentReferences();
        Rollback_CreatePlayerObjects();
        StartEvent(false, false);
    }
    // Tested again because the room change and its events run code that may have ended the
    // session.
    if (!s.session) return false;
    s.session->FinishFrame();
    return true;
}

void Rollback_Frame(void*) {
    RollbackState& s = g_Rollback;
    // Done before the generators are swapped, so the early return leaves the game's own generator
    // in place.
    if (s.resetRequested) return Rollback_Reset();
    if (!s.session) return;
    SwapIn();
    g_RollbackFrameServices.beginFrame();
    s.session->Poll();
    bool waiting = false;
    // Zero means no wait. While waiting, the session is still polled and garbage collected, but
    // nothing is simulated or drawn.
    if (s.waitUntil > 0) {
        if (Timing_Now() < s.waitUntil)
            waiting = true;
        else
            s.waitUntil = 0;
    }
    if (!waiting) {
        g_RollbackFrameServices.frameIO();
        if (!s.running) {
            // Before the start the game still updates, without session inputs, and changes to
            // managed instances are locked out.
            ManagedChangeLock lock("Managed object can't be changed before the game has started");
            g_RollbackFrameServices.update();
        } else {
            bool roomChanged = false;
            if (!s.startEventSent) {
                // Set before the event is sent, so it goes out once per session.
                s.startEventSent = true;
                StartEvent(true, s.lateJoin);
                // If the start event asks for another room, the rest is left for the next frame.
                // playerObjectsPending stays true, so the players are still created then.
                roomChanged = g_NewRoom != -1;
            }
            if (!roomChanged) {
                if (s.playerObjectsPending) {
                    s.playerObjectsPending = false;
                    Rollback_CheckPersistentReferences();
                    if (!s.lateJoin) Rollback_CreatePlayerObjects();
                }
                if (s.localPlayer == -1) {
                    Rollback_AdvanceFrame();
                } else if (s.session) {
                    const InputBuffer& local = Rollback_PackLocalInput();
                    // The frame advances only if the session accepted the input; otherwise this
                    // frame is drawn without a simulation step.
                    if (s.session->PushLocalInput(s.localPlayer, local.bytes.data(), local.Size()) == ROLLBACK_OK)
                        Rollback_AdvanceFrame();
                }
            }
        }
        // Drawing uses the game's generator, so random calls in draw code do not shift the
        // session's sequence.
        SwapOut();
        {
            ManagedChangeLock lock("Managed object can't be changed during the draw event");
            g_RollbackFrameServices.drawOnlyFrame();
        }
        // Swapped back in so that the final SwapOut, which also serves the waiting path, has its
        // partner.
        SwapIn();
    }
    g_RollbackFrameServices.collectGarbage();
    SwapOut();
}
