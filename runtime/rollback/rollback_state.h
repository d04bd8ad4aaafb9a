// The rollback session state that the builtins, the frame loop and the
// listener share, and the frame loop that replaces the runtime's ordinary
// frame while a session exists.
//
// A rollback frame: a requested reset is carried out first; otherwise the
// backend is polled, the local input packed and pushed, and one frame
// simulated (inputs synchronised, every update pass, the frame ended and
// saved by the backend). The simulation, saving, loading and the collector
// run on the session's own random state; the draw runs once per runtime
// frame on the game's generator, so what draw events draw never changes the
// simulation. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "runtime/core/random.h"
#include "runtime/core/value.h"
#include "runtime/rollback/rollback_backend.h"

struct CLayer;
class SessionListener;

enum class RollbackSessionType : int32_t { SinglePlayer = 0, SyncTest = 1, Multiplayer = 2, None = 3 };

struct PlayerRecord {
    std::string name, avatarUrl, status, userId;
    int32_t avatarSprite = -1;
    bool guest = false;
};

struct PrefsRecord {
    uint32_t size = 0;
    uint8_t present = 0;
    uint8_t data[kRollbackMaxPrefsBytes] = {};
};

struct RollbackState {
    std::unique_ptr<RollbackSession> session;
    RollbackSessionType type = RollbackSessionType::None;
    bool sessionRequested = false;  // never cleared: the definition builtins refuse afterwards
    bool active = false;            // the rollback switch (managed instances, collisions)
    bool playerObjectsPending = true;
    bool startEventSent = false;
    bool created = false;
    bool resetRequested = false;
    bool gameInfoReceived = false;
    bool running = false;
    bool lateJoin = false;
    bool connected = false;
    bool manualStart = false;
    bool randomInput = true;
    bool displayEvents = true;
    bool userSyncOnFrame = false;
    bool deferredDestroy = false;
    int32_t playerCount = 0;
    std::map<int32_t, int32_t> playerInstances;
    std::map<int32_t, PlayerRecord> playerRecords;
    int32_t localPlayer = -1;
    int32_t inputDelay = -1;
    int32_t extraLatency = 0;
    uint32_t seed = 0;
    int32_t playerObject = -1;
    std::string playerLayer;
    bool usePrefs = false;
    PrefsRecord defaultPrefs;
    std::map<int32_t, PrefsRecord> playerPrefs;
    int64_t currentFrame = 0;
    int64_t confirmedFrame = -1;
    uint64_t eventId = 0;
    RValue eventParam;  // a struct, or unset for none; rooted while held
    RandomStateRecord sessionRandom{};
    int64_t waitUntil = 0;
    std::string apiEnv = "api.orvena.invalid";
    std::string frontendEnv;
};
extern RollbackState g_Rollback;

// The stages of the runtime's frame and what else the frame loop needs of the
// host; the composition root fills them. Neutral: nothing happens.
struct RollbackFrameServices {
    void (*beginFrame)() = [] {};
    void (*frameIO)() = [] {};
    void (*update)() = [] {};
    void (*drawOnlyFrame)() = [] {};
    void (*collectGarbage)() = [] {};
    // Carries out a pending room change; true for the codes that end the game.
    bool (*handleRoomChange)() = [] { return false; };
    void (*switchRoom)(int32_t room) = [](int32_t) {};
    void (*setFrameFunction)(void (*function)(void*), void* context) = [](void (*)(void*), void*) {};
    double (*gameFps)() = [] { return 30.0; };
    // A new empty sprite for a player's avatar (-1: none).
    int32_t (*newAvatarSprite)() = [] { return int32_t(-1); };
    // Whether a sprite exists and measures more than 1 x 1.
    bool (*avatarReady)(int32_t sprite) = [](int32_t) { return false; };
};
extern RollbackFrameServices g_RollbackFrameServices;

SessionListener* Rollback_GetSessionListener();
void Rollback_Frame(void* context);
bool Rollback_AdvanceFrame();
void Rollback_RequestReset();
void Rollback_Reset();
// The game's end: a session still open is reset with it (its frame callback
// removed), and the next game of the process starts from the start values.
void Rollback_EndGame();
void Rollback_CreatePlayerObjects();
void Rollback_CreatePlayerObject(CLayer* layer, int32_t player);
void Rollback_CheckPersistentReferences();
void Rollback_SetPlayerStatus(int32_t player, const char* status);
void Rollback_SetCurrentFrame(int64_t frame);
void Rollback_SetConfirmedFrame(int64_t frame);
// The rollback switch on or off, with the collision tree refiled.
void Rollback_SetActive(bool active);
// The event parameter held for rollback_event_param (null: none).
void Rollback_SetEventParam(QVObjectBase* object);
QVObjectBase* Rollback_NewEventStruct();
// A preference value in its record, and back.
bool RollbackPrefs_Serialize(const RValue& value, PrefsRecord* record);
RValue Rollback_DecodePrefs(const PrefsRecord& record);

// The rollback module's builtins.
void Rollback_RegisterBuiltins();
// Binds the builtin variables; the frame's managed-instance services. Called
// by the composition root.
void Rollback_Install();

// The sync test's summary of one snapshot on the debug console.
void Rollback_PrintStateSummary(const uint8_t* state, int32_t size);
