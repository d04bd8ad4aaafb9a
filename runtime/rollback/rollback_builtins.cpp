// The rollback builtins and builtin variables, the session's module state
// as scripts reach it, and the wiring of the managed-instance services.
//
// Two session types run here: a single player, and a local sync test that
// simulates every frame twice. Multiplayer sessions belong to another
// target: rollback_create_game refuses them and rollback_join_game only warns.
#include <cmath>
#include <cstring>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/io/file_services.h"
#include "runtime/lib/math_ops.h"
#include "runtime/rollback/rollback_input.h"
#include "runtime/rollback/rollback_log.h"
#include "runtime/rollback/rollback_snapshot.h"
#include "runtime/rollback/rollback_state.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_results.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/script_world.h"
#include "runtime/world/collision.h"
#include "runtime/world/game_object.h"
#include "runtime/world/instance_commands.h"
#include "runtime/world/room.h"
#include "runtime/world/room_services.h"
#include "runtime/world/run_state.h"

namespace {

// Gives scripts their rollback functions and variables, mostly thin layers over the one global
// g_Rollback. Definitions fill that state first; rollback_create_game then switches it on, builds
// the session and registers the players, after which TooLate refuses the definitions it guards.
// Input delay, extra latency and random input are stored first and then forwarded, so the value is
// kept with or without a session. Rollback_RegisterBuiltins adds the functions, Rollback_Install
// binds the variables and the service hooks, and Rollback_EndGame returns the state to its start
// values.
RollbackState& S() {
    return g_Rollback;
}

// A command-line "key=value" parameter's value ("" when absent), from the
// command line the file layer's parameter_string reads.
std::string CommandLineValue(const char* key) {
    // The "=" belongs to the prefix so that a longer key with the same beginning does not match.
    // For "api_env" the prefix has 8 characters, so "api_env=test" yields "test" and
    // "api_env2=test" is passed over. The first match wins, and "api_env=" cannot be told from an
    // absent parameter.
    const std::string prefix = std::string(key) + "=";
    for (int i = 0; i < g_FileServices.parameterCount(); ++i) {
        const char* parameter = g_FileServices.parameter(i);
        if (parameter && std::strncmp(parameter, prefix.c_str(), prefix.size()) == 0)
            return std::string(parameter + prefix.size());
    }
    return std::string();
}

// A struct value holding no object: what a reading builtin answers before it has one.
void SetNull(RValue& value) {
    // Has to come first: the writes below overwrite the fields that say what the old value held,
    // after which it could no longer be released.
    value.ReleaseIfHeap();
    value.v64 = 0;
    value.pObj = nullptr;
    value.flags = 0;
    value.kind = VALUE_STRUCT;
}

// An order error: the builtin does nothing once a session was requested.
bool TooLate(const char* message) {
    if (!S().sessionRequested) return false;
    Error_ReportText(message);
    return true;
}

// Answers null for a missing argument, a value that is not a struct, a struct value without an
// object, and an instance, which shares the struct kind and is told apart by its object's kind.
// Both callers then define nothing and report nothing.
QVObjectBase* StructArg(int argc, RValue* args, int position) {
    if (argc <= position) return nullptr;
    const RValue& value = args[position];
    if (value.Kind() != VALUE_STRUCT || !value.pObj || value.pObj->m_kind == OBJECT_KIND_INSTANCE) return nullptr;
    return value.pObj;
}

// Indexing creates the record or reuses an existing one, so each field is written again and
// nothing of an earlier player with this id remains. A new avatar sprite is requested on every
// call.
void AddPlayerInfo(int32_t player, bool guest) {
    PlayerRecord& record = S().playerRecords[player];
    record.name = "player " + std::to_string(player);
    record.avatarUrl.clear();
    record.status = "JOINED";
    record.guest = guest;
    record.userId.clear();
    record.avatarSprite = g_RollbackFrameServices.newAvatarSprite();
}

// The caller gets a struct on every path, without members when the id is refused or no information
// is found. With playerCount 2, ids 0 and 1 are accepted, while 2 is reported and answered with
// the empty struct.
QVObjectBase* GetPlayerInfo(int32_t player) {
    QVObjectBase* info = Rollback_NewEventStruct();
    if (player < 0 || player >= S().playerCount) {
        Error_Report("Info player_id %d is out of range.", int(player));
        return info;
    }
    auto found = S().playerRecords.find(player);
    if (found != S().playerRecords.end()) {
        const PlayerRecord& r = found->second;
        info->SetMemberString("player_name", r.name.c_str(), 0);
        info->SetMemberString("player_avatar_url", r.avatarUrl.c_str(), 0);
        info->SetMemberInt("player_avatar_sprite", r.avatarSprite, 0);
        info->SetMemberString("player_type", r.guest ? "Guest" : "User", 0);
        info->SetMemberString("player_user_id", r.userId.c_str(), 0);
        return info;
    }
    if (S().playerCount == 1 || S().type == RollbackSessionType::SyncTest) {
        info->SetMemberString("player_name", ("local player " + std::to_string(player)).c_str(), 0);
        info->SetMemberString("player_avatar_url", "", 0);
        info->SetMemberInt("player_avatar_sprite", -1, 0);
        info->SetMemberString("player_type", "User", 0);
        info->SetMemberString("player_user_id", "", 0);
        return info;
    }
    Error_Report("Failed to get user info for player_id %d.", int(player));
    return info;
}

// The player id of rollback_get_info and rollback_get_input.
int32_t PlayerIdArg(CInstance* self, int argc, RValue* args, const char* builtin) {
    // An explicit argument wins, and the instance is then not looked at. Without one the id comes
    // from the calling instance's player_id member; if that is missing or unset, the error is
    // reported and player 0 is answered.
    if (argc > 0) return QVGetInt32(args, 0);
    RValue* own = self ? self->FindMemberByName("player_id") : nullptr;
    if (!own || own->kind == VALUE_UNSET) {
        Error_Report("Could not find player_id on this instance, you need to pass it in to %s().", builtin);
        return 0;
    }
    // Drops the fraction toward zero, so 1.9 gives player 1 and -0.5 gives player 0.
    return int32_t(std::trunc(own->Kind() == VALUE_NUMBER ? own->val : RValue_ToReal(own)));
}

// Both callers run this before anything else. The definitions guarded by TooLate are therefore
// closed even when the call goes on to build no session, as rollback_join_game never does.
void SwitchOn() {
    Rollback_SetActive(true);
    S().sessionRequested = true;
    S().created = true;
    g_RandomSeedLocked = true;
}

BUILTIN_ROUTINE(F_RollbackUseManualStart) {
    if (!TooLate("rollback_use_manual_start must be called before rollback_create_game and rollback_join_game."))
        S().manualStart = true;
}

BUILTIN_ROUTINE(F_RollbackUseLateJoin) {
    if (!TooLate("rollback_use_late_join must be called before rollback_create_game and rollback_join_game."))
        S().lateJoin = true;
}

BUILTIN_ROUTINE(F_RollbackChat) {
    if (S().type == RollbackSessionType::Multiplayer && !S().connected)
        return Error_Report(
            "Could not call rollback_chat before fully connected to the game. Try waiting for the rollback_game_info "
            "event.");
    if (argc > 0) (void)QVGetString(args, 0);
    if (argc > 1) (void)QVGetInt32(args, 1);
}

BUILTIN_ROUTINE(F_RollbackUsePlayerPrefs) {
    if (TooLate("rollback_use_player_prefs must be called before rollback_create_game and rollback_join_game."))
        return;
    // Set before the argument is looked at, so preferences stay enabled even if the default value
    // is refused. A refused value leaves defaultPrefs as it was, because RollbackPrefs_Serialize
    // writes the record just on success.
    S().usePrefs = true;
    if (argc > 0 && !RollbackPrefs_Serialize(args[0], &S().defaultPrefs))
        Error_Report("rollback_set_player_prefs failed to set the preferences.");
}

BUILTIN_ROUTINE(F_RollbackSetPlayerPrefs) {
    if (!S().usePrefs) return Error_Report("rollback_use_player_prefs must be called before rollback_set_player_prefs.");
    if (S().running) return Error_Report("rollback_set_player_prefs has to be called before rollback_start_game.");
    if (argc < 1) return;
    PrefsRecord record;
    // A value too large for a record is refused as a backend refuses it.
    if (!RollbackPrefs_Serialize(args[0], &record))
        return Error_Report("rollback_set_player_prefs failed to set the preferences.");
    // With no session to take them, the preferences become the defaults, which SetDefaultPrefs
    // hands over when rollback_create_game registers the players. With a live local session they
    // go straight to the backend instead.
    if (!S().session || (S().type == RollbackSessionType::Multiplayer && !S().connected)) {
        S().defaultPrefs = record;
        return;
    }
    if (S().session->SetLocalPrefs(record.data, int32_t(record.size)) != ROLLBACK_OK)
        Error_Report("rollback_set_player_prefs failed to set the preferences.");
}

BUILTIN_ROUTINE(F_RollbackGetPlayerPrefs) {
    if (!S().usePrefs) return Error_Report("rollback_use_player_prefs must be called before rollback_get_player_prefs.");
    const int32_t player = argc > 0 ? QVGetInt32(args, 0) : S().localPlayer;
    // Before the connection exists the local player's preferences have not gone through a session,
    // so they are read from the defaults where rollback_set_player_prefs put them.
    if (S().type == RollbackSessionType::Multiplayer && !S().connected && player == S().localPlayer &&
        S().defaultPrefs.present) {
        result = Rollback_DecodePrefs(S().defaultPrefs);
        return;
    }
    auto found = S().playerPrefs.find(player);
    // Leaves result untouched when nothing is stored for the player, so the script sees whatever
    // value the caller put there beforehand.
    if (found == S().playerPrefs.end() || !found->second.present) return;
    result = Rollback_DecodePrefs(found->second);
}

BUILTIN_ROUTINE(F_RollbackDefinePlayer) {
    const int32_t object = argc > 0 ? QVGetInt32(args, 0) : -1;
    // Repeating the current object is accepted after a session was requested, so code that runs a
    // second time with the same object passes; a different object is refused.
    if (S().sessionRequested && object != S().playerObject)
        return Error_ReportText("rollback_define_player must be called before rollback_create_game and rollback_join_game.");
    // A layer argument that is not a string is ignored, and the layer from an earlier call stays
    // in force.
    if (argc > 1 && args[1].Kind() == VALUE_STRING) S().playerLayer = args[1].CStrOrEmpty();
    S().playerObject = object;
}

BUILTIN_ROUTINE(F_RollbackDefineInput) {
    if (TooLate("rollback_define_input must be called before rollback_create_game and rollback_join_game.")) return;
    if (QVObjectBase* definition = StructArg(argc, args, 0)) Rollback_DefineInput(definition);
}

BUILTIN_ROUTINE(F_RollbackDefineMockInput) {
    if (TooLate("rollback_define_mock_input must be called before rollback_create_game and rollback_join_game."))
        return;
    QVObjectBase* definition = StructArg(argc, args, 1);
    if (!definition) return;
    // Reading args[0] needs no check of its own: StructArg found a struct at position 1, so at
    // least two arguments were passed.
    const double player = args[0].Kind() == VALUE_NUMBER ? args[0].val : RValue_ToReal(&args[0]);
    Rollback_DefineMockInput(int32_t(std::trunc(player)), definition);
}

BUILTIN_ROUTINE(F_RollbackDefineInputFrameDelay) {
    // Without an argument the delay becomes -1. Both local backends inherit the refusing
    // SetInputDelay and its code is dropped here, so with them the value just rests in the state.
    S().inputDelay = argc > 0 ? QVGetInt32(args, 0) : -1;
    if (S().session) S().session->SetInputDelay(S().inputDelay);
}

BUILTIN_ROUTINE(F_RollbackDefineExtraNetworkLatency) {
    S().extraLatency = argc > 0 ? QVGetInt32(args, 0) : 0;
    if (S().session) S().session->SetExtraLatency(S().extraLatency);
}

// The sync test simulates all players here and is given the same defaults for each one. The single
// player backend inherits the refusing SetPlayerPrefs, so it has to be reached through
// SetLocalPrefs, which means player 0. Without stored defaults nothing is sent. Needs a session,
// since the pointer is used unchecked.
void SetDefaultPrefs(bool syncTest, int32_t player) {
    if (!S().defaultPrefs.present) return;
    const PrefsRecord& prefs = S().defaultPrefs;
    const int32_t code = syncTest ? S().session->SetPlayerPrefs(prefs.data, int32_t(prefs.size), player)
                                  : S().session->SetLocalPrefs(prefs.data, int32_t(prefs.size));
    if (code != ROLLBACK_OK) Error_Report("rollback_create_game failed to set the default player preferences.");
}

BUILTIN_ROUTINE(F_RollbackCreateGame) {
    RollbackState& s = S();
    SwitchOn();
    if (self && self->m_pObject && !(self->m_pObject->m_flags & OBJECT_MANAGED))
        Rollback_DebugPrint("Warning: Function rollback_create_game is called from an unmanaged instance.\n");
    const std::string api = CommandLineValue("api_env");
    // A command-line value replaces the stored one; an absent or empty one leaves it alone.
    if (!api.empty()) s.apiEnv = api;
    const std::string frontend = CommandLineValue("frontend_env");
    if (!frontend.empty()) s.frontendEnv = frontend;
    s.playerCount = argc > 0 ? QVGetInt32(args, 0) : 0;
    if (s.playerCount < 1 || s.playerCount > 4)
        return Error_Report("rollback_create_game, number of players set to %d but must be in the range 1 to 4.",
                            int(s.playerCount));
    // Leaving out the second argument selects the sync test. So (2) is a sync test with two
    // players, (1, false) a single player session, and (3, false) a multiplayer session, which is
    // refused below.
    const bool syncTest = argc < 2 || QVGetBool(args, 1);
    s.type = syncTest ? RollbackSessionType::SyncTest
                      : (s.playerCount == 1 ? RollbackSessionType::SinglePlayer : RollbackSessionType::Multiplayer);
    // Must come before StartSyncTest, which receives Rollback_InputBytes() as its input size; a
    // definition changed afterwards would no longer match the size the backend was built with.
    Rollback_DefineDefaultInput();
    if (s.type == RollbackSessionType::Multiplayer)
        return Error_Report("Multiplayer rollback is only supported in the zentrix target.");
    SessionListener* listener = Rollback_GetSessionListener();
    s.session = std::make_unique<RollbackSession>();
    s.localPlayer = 0;
    if (syncTest) {
        Rollback_DebugPrint("Starting in local synctest mode, all events will fire twice.\n");
        s.session->StartSyncTest(listener, "tessaron", s.playerCount, Rollback_InputBytes(), s.manualStart, s.usePrefs);
        // Needed because the sync test backend starts with random input on; this replaces that
        // with the script's choice, which may have been made before the session existed.
        s.session->SetRandomInput(s.randomInput);
        s.deferredDestroy = true;
    } else {
        Rollback_DebugPrint("Starting in single player mode.\n");
        s.session->StartSinglePlayer(listener, s.manualStart, s.usePrefs);
    }
    g_RollbackFrameServices.setFrameFunction(Rollback_Frame, nullptr);
    // The sync test registers all players, the single player session just player 0. For a player
    // the record comes first, then the registration, and the default preferences last. With two
    // players the descriptions are kind 0, number 1 and kind 1, number 2, and the second player is
    // marked as a guest.
    for (int32_t p = 0; p < (syncTest ? s.playerCount : 1); ++p) {
        AddPlayerInfo(p, p != 0);
        PlayerDescription description;
        description.kind = p == 0 ? 0 : 1;
        description.number = p + 1;
        int32_t handle = 0;
        s.session->RegisterPlayer(description, &handle);
        SetDefaultPrefs(syncTest, p);
    }
}

BUILTIN_ROUTINE(F_RollbackJoinGame) {
    // Switches rollback on although no session is made here. Builtins that need one test the
    // session pointer, and the script is told of the refusal by the false result.
    SwitchOn();
    Rollback_DebugPrint("Warning: You can only join multiplayer games in the zentrix target.\n");
    BuiltinResult_Bool(&result, false);
}

BUILTIN_ROUTINE(F_RollbackStartGame) {
    // Does nothing without a session or when the game already runs, so a script may call it
    // repeatedly.
    if (S().session && !S().running) S().session->StartGame();
}

BUILTIN_ROUTINE(F_RollbackLeaveGame) {
    // Rollback becomes inactive at once, but the reset is requested rather than carried out
    // directly as Rollback_EndGame does.
    Rollback_SetActive(false);
    Rollback_RequestReset();
}

BUILTIN_ROUTINE(F_RollbackGetInput) {
    SetNull(result);
    if (!S().running) Error_Report("Do not read player input before the game has started. Call to rollback_get_input().");
    const int32_t player = PlayerIdArg(self, argc, args, "rollback_get_input");
    // The flag tells Rollback_GetInput whether the session is a sync test.
    BuiltinResult_Struct(&result, Rollback_GetInput(player, S().type == RollbackSessionType::SyncTest));
}

BUILTIN_ROUTINE(F_RollbackGetInfo) {
    SetNull(result);
    if (!S().running) Error_Report("Do not read player info before the game has started. Call to rollback_get_info().");
    const int32_t player = PlayerIdArg(self, argc, args, "rollback_get_info");
    BuiltinResult_Struct(&result, GetPlayerInfo(player));
}

BUILTIN_ROUTINE(F_RollbackUseRandomInput) {
    // Calling without an argument turns random input off. The single player backend refuses the
    // setting and that code is ignored.
    S().randomInput = argc > 0 && QVGetBool(args, 0);
    if (S().session) S().session->SetRandomInput(S().randomInput);
}

BUILTIN_ROUTINE(F_RollbackDisplayEvents) {
    S().displayEvents = argc > 0 && QVGetBool(args, 0);
}

BUILTIN_ROUTINE(F_RollbackSyncOnFrame) {
    // False without a session. Both local backends accept the request whatever the argument, so
    // with either of them the script gets true.
    const bool ok = S().session && S().session->SyncOnFrame(false) == ROLLBACK_OK;
    S().userSyncOnFrame = false;
    BuiltinResult_Bool(&result, ok);
}

struct Row {
    const char* name;
    TRoutine routine;
    int32_t argc;
};
// Rollback_RegisterBuiltins walks this table, so a new builtin needs a row here besides its
// routine.
const Row kBuiltins[] = {
    {"rollback_use_manual_start", F_RollbackUseManualStart, 0},
    {"rollback_use_late_join", F_RollbackUseLateJoin, 0},
    {"rollback_chat", F_RollbackChat, 2},
    {"rollback_use_player_prefs", F_RollbackUsePlayerPrefs, 1},
    {"rollback_set_player_prefs", F_RollbackSetPlayerPrefs, 1},
    {"rollback_get_player_prefs", F_RollbackGetPlayerPrefs, 1},
    {"rollback_define_player", F_RollbackDefinePlayer, 1},
    {"rollback_define_input", F_RollbackDefineInput, 1},
    {"rollback_define_mock_input", F_RollbackDefineMockInput, 1},
    {"rollback_define_input_frame_delay", F_RollbackDefineInputFrameDelay, 1},
    {"rollback_define_extra_network_latency", F_RollbackDefineExtraNetworkLatency, 1},
    {"rollback_create_game", F_RollbackCreateGame, 1},
    {"rollback_join_game", F_RollbackJoinGame, 1},
    {"rollback_start_game", F_RollbackStartGame, 1},
    {"rollback_leave_game", F_RollbackLeaveGame, 1},
    {"rollback_get_input", F_RollbackGetInput, 1},
    {"rollback_get_info", F_RollbackGetInfo, 1},
    {"rollback_use_random_input", F_RollbackUseRandomInput, 1},
    {"rollback_display_events", F_RollbackDisplayEvents, 1},
    {"rollback_sync_on_frame", F_RollbackSyncOnFrame, 1},
};

}  // namespace

void Rollback_RegisterBuiltins() {
    for (const Row& row : kBuiltins) Code_Function_Add(row.name, row.routine, row.argc, 0);
}

namespace {

bool GV_CurrentFrame(CInstance*, int, RValue* result) {
    return BuiltinResult_Number(result, double(S().currentFrame));
}
bool GV_ConfirmedFrame(CInstance*, int, RValue* result) {
    // Asks the session at the time of reading, while DestroyManagedDue goes by the confirmedFrame
    // kept in the state. Without a session the answer is -1.
    return BuiltinResult_Number(result, S().session ? double(S().session->ConfirmedFrame()) : -1.0);
}
bool GV_EventId(CInstance*, int, RValue* result) {
    return BuiltinResult_Number(result, double(S().eventId));
}
bool GV_EventParam(CInstance*, int, RValue* result) {
    // The kind is masked before the comparison because the raw field can carry more than the kind.
    // An event without a parameter reads as a struct value without an object, so the script gets
    // the same kind of value either way.
    if ((S().eventParam.kind & KIND_MASK) != VALUE_STRUCT || !S().eventParam.pObj) {
        SetNull(*result);
        return true;
    }
    return BuiltinResult_Struct(result, S().eventParam.pObj);
}
bool GV_GameRunning(CInstance*, int, RValue* result) {
    return BuiltinResult_Bool(result, S().running);
}
bool GV_ApiServer(CInstance*, int, RValue* result) {
    // The command line is read again on each access and wins over the stored environment, so the
    // variable is right even before rollback_create_game has copied the value.
    const std::string api = CommandLineValue("api_env");
    const std::string text = "https://" + (api.empty() ? S().apiEnv : api);
    // The old contents are released and the kind is cleared before the string is stored, so that
    // released contents cannot be taken for a live value.
    result->ReleaseIfHeap();
    result->kind = VALUE_UNDEFINED;
    RValue_SetString(result, text.c_str());
    return true;
}

// Instances awaiting managed destruction go once the confirmed frame has
// reached their frame (all of them when the room ends). Only a rollback
// session defers a destruction, so without one no instance can be waiting
// and the room's instances are not walked every step.
int32_t DestroyManagedDue(CRoom* room, bool roomEnd) {
    if (!S().sessionRequested) return 0;
    // The due instances are collected first and destroyed afterwards, because destroying one while
    // following m_pNext would change the list under the walk. An instance marked for frame 120
    // stays while the confirmed frame is 119 and goes at 120; at the room's end the frame is not
    // looked at.
    std::vector<CInstance*> due;
    for (CInstance* instance = room->m_pFirstActive; instance; instance = instance->m_pNext)
        if ((instance->m_instanceFlags & INSTANCE_AWAITING_MANAGED_DESTROY) &&
            (roomEnd || instance->m_managedDestroyFrame <= S().confirmedFrame))
            due.push_back(instance);
    for (CInstance* instance : due) {
        // Read before the flags are cleared below, since the clearing wipes this one too. The
        // waiting flag is gone before the destruction runs, so the instance no longer counts as
        // due if this is entered again.
        const bool withEvent = (instance->m_instanceFlags & INSTANCE_MANAGED_DESTROY_EVENT) != 0;
        Instance_NoteListChange();
        instance->m_instanceFlags &= ~uint32_t(INSTANCE_AWAITING_MANAGED_DESTROY | INSTANCE_MANAGED_DESTROY_EVENT);
        Instance_Destroy(instance, instance, instance->m_id, withEvent, true);
    }
    return int32_t(due.size());
}

}  // namespace

// Serves more than events: GetPlayerInfo also starts from this empty struct.
QVObjectBase* Rollback_NewEventStruct() {
    RValue made;
    JS_NewObject(&made);
    return made.pObj;
}

// Answers false and leaves the record unchanged when the value needs more bytes than the record's
// array has; one that fills it exactly still fits. On success the whole record is replaced, so no
// setting of an earlier value survives.
bool RollbackPrefs_Serialize(const RValue& value, PrefsRecord* record) {
    const std::vector<uint8_t> bytes = Rollback_SerializeValue(value);
    if (bytes.size() > sizeof record->data) return false;
    *record = PrefsRecord{};
    record->size = uint32_t(bytes.size());
    record->present = 1;
    std::memcpy(record->data, bytes.data(), bytes.size());
    return true;
}

RValue Rollback_DecodePrefs(const PrefsRecord& record) {
    // Limits the stored size to the array, so a record with a size that is too large cannot make
    // the decoder read beyond its data.
    const uint32_t size = record.size > sizeof record.data ? uint32_t(sizeof record.data) : record.size;
    return Rollback_DeserializeValue(record.data, size);
}

void Rollback_EndGame() {
    RollbackState& s = g_Rollback;
    // The reset runs while the state still describes the session. Once the state is replaced
    // further down, there would be nothing left to tell what has to be undone.
    if (s.created || s.session || s.running || s.resetRequested) Rollback_Reset();
    if (s.active) Rollback_SetActive(false);
    // Start values: what the game defined goes with it.
    Rollback_SetEventParam(nullptr);
    // The event parameter lives inside this state, so it is cleared through its setter beforehand;
    // the assignment alone would overwrite it. The input definition has a clearing call of its
    // own.
    g_Rollback = RollbackState{};
    Rollback_ClearInputDefinition();
}

void Rollback_Install() {
    // A fresh program: no session, nothing defined.
    Rollback_SetEventParam(nullptr);
    g_Rollback = RollbackState{};
    Rollback_ClearInputDefinition();
    static const BuiltinVariableBinding kVariables[] = {
        {"rollback_current_frame", GV_CurrentFrame, nullptr},
        {"rollback_confirmed_frame", GV_ConfirmedFrame, nullptr},
        {"rollback_event_id", GV_EventId, nullptr},
        {"rollback_event_param", GV_EventParam, nullptr},
        {"rollback_game_running", GV_GameRunning, nullptr},
        {"rollback_api_server", GV_ApiServer, nullptr},
    };
    Variable_BuiltIn_Bind(kVariables);
    // Answers active, not running: this is already true after a create or join, before the game
    // has started. The hooks read the global when they are called, so they stay right after the
    // state has been replaced.
    g_InstanceCommandServices.rollbackRunning = [] { return g_Rollback.active; };
    g_InstanceCommandServices.rollbackCurrentFrame = [] { return g_Rollback.currentFrame; };
    g_RoomServices.destroyManagedDue = DestroyManagedDue;
    // Null means that no lock is held. The depth decides, not the reason, so a reason left from an
    // earlier lock is not reported.
    g_RoomServices.managedLockReason = []() -> const char* {
        return g_ManagedWriteCheck.lockDepth > 0 ? g_ManagedWriteCheck.reason : nullptr;
    };
}
