// The game side of a rollback session: saves and loads the whole state of a
// frame (header, instance section, input block, random record), re-simulates
// a frame, logs and compares states for the sync test and turns session
// events into script events 78.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/timing.h"
#include "runtime/rollback/rollback_diff.h"
#include "runtime/rollback/rollback_input.h"
#include "runtime/rollback/rollback_log.h"
#include "runtime/rollback/rollback_session.h"
#include "runtime/rollback/rollback_snapshot.h"
#include "runtime/rollback/rollback_state.h"
#include "runtime/script/script_world.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/game_object.h"
#include "runtime/world/instance_commands.h"
#include "runtime/world/layer.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// Buffers handed out through the listener come from malloc because ReleaseBuffer gives them back
// with free. A size of 0 still allocates one byte, so an empty id list is a non-null pointer;
// LoadState takes a null list to mean something else. The memcpy is skipped then, as the source of
// an empty vector may be null.
uint8_t* Copy(const void* bytes, size_t size) {
    auto* out = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(out, bytes, size);
    return out;
}

// Only sets flags: nothing is torn down here, while the session is still inside its OnEvent call.
// Clearing running also makes PlayersReady check the players again.
void EndGame() {
    g_Rollback.resetRequested = true;
    g_Rollback.running = false;
}

// Runs on SESSION_RUNNING and uses the player number, count and start frame that GameInfo stored,
// so that event has to be handled first where a session sends it. An entry of -1 in
// playerInstances means a player without an instance so far.
void GameStart() {
    RollbackState& s = g_Rollback;
    Rollback_DebugPrint("Game is running! You are player %u.\n", unsigned(s.localPlayer));
    if (!s.lateJoin) s.playerInstances[s.localPlayer] = -1;
    if (s.type == RollbackSessionType::SyncTest)
        for (int32_t p = 0; p < s.playerCount; ++p) s.playerInstances[p] = -1;
    // These two session types set the player count here as well, without relying on a GameInfo
    // event to have done it.
    if (s.type == RollbackSessionType::SinglePlayer || s.type == RollbackSessionType::SyncTest)
        Rollback_SetPlayerCount(s.playerCount);
    s.running = true;
    // The frame is 0 for a normal start and the event's start frame for a late joiner, for example
    // 600 when startFrame was 600.
    Rollback_SetCurrentFrame(s.currentFrame);
    // A late joiner leaves the random generator and the animation positions as they are. Everyone
    // else starts from the session seed and image index 0, since a re-simulated game only matches
    // if both begin equal.
    if (s.lateJoin) return;
    Random_SetSeed(s.seed);
    if (g_pCurrentRoom)
        for (CInstance* instance : Rollback_ManagedInstances()) instance->m_imageIndex = 0;
}

// Fills the script event's struct and stores the session facts that GameStart reads later. OnEvent
// raises the event after this returns.
void GameInfo(const SessionEvent& event, QVObjectBase* param) {
    RollbackState& s = g_Rollback;
    Rollback_DebugPrint("Server says you are player %d of total %d players.\n", int(event.player), int(event.count));
    Random_SetSeed(s.seed);
    param->SetMemberInt("player_id", event.player, 0);
    param->SetMemberInt("num_players", event.count, 0);
    s.currentFrame = 0;
    // The field defaults to -1, which means a start from the beginning. Any other start, frame 0
    // included, counts as a late join.
    if (event.startFrame >= 0) {
        s.lateJoin = true;
        s.currentFrame = event.startFrame;
    }
    s.localPlayer = event.player;
    s.playerCount = event.count;
    s.gameInfoReceived = true;
    if (s.session) {
        s.session->SetInputDelay(s.inputDelay);
        s.session->SetExtraLatency(s.extraLatency);
        if (s.usePrefs && s.defaultPrefs.present)
            s.session->SetLocalPrefs(s.defaultPrefs.data, int32_t(s.defaultPrefs.size));
    }
    Rollback_SetPlayerCount(s.playerCount);
}

class KXSessionListener final : public SessionListener {
public:
    // Writes the layout that LoadState and PrintStateSummary read back in the same order: 8 bytes
    // of frame, 4 of room index, the instance section, the raw previous inputs, then the random
    // record. A change to the order or a width here must be made in both readers.
    bool SaveState(uint8_t** state, int32_t* size, uint8_t** ids, int32_t* idsSize) override {
        RollbackByteWriter out;
        out.U64(uint64_t(g_Rollback.currentFrame));
        out.S32(g_CurrentRoomIndex);
        // The section starts after the 12 header bytes, so stateBytes counts the instances alone,
        // without header, inputs or random record.
        const size_t sectionAt = out.Position();
        std::vector<int32_t> kept;
        // Failing here leaves all four output arguments untouched, so the caller has no buffer to
        // release.
        if (!Rollback_WriteInstances(out, &kept)) return false;
        if (g_Rollback.session) {
            g_Rollback.session->Stats().stateBytes = int32_t(out.Position() - sectionAt);
            g_Rollback.session->Stats().stateInstances = int32_t(kept.size());
        }
        const InputBuffer& previous = Rollback_PreviousInputs();
        // No length is stored with the inputs. The readers take as many bytes as their own
        // previous-input buffer holds, so the input definition and player count must be the same
        // at saving and loading.
        out.Raw(previous.bytes.data(), previous.bytes.size());
        RandomStateRecord random;
        Random_GetState(&random);
        out.Raw(&random, sizeof random);
        *size = int32_t(out.Position());
        *state = Copy(out.Bytes().data(), out.Position());
        const std::vector<uint8_t> list = Rollback_InstanceIdList(kept);
        *idsSize = int32_t(list.size());
        *ids = Copy(list.data(), list.size());
        return true;
    }

    // The id list selects the mode. With a list, the instances are read against it and the room
    // stays; without one, the saved room is entered and its managed instances are destroyed before
    // the saved ones are read.
    bool LoadState(const uint8_t* state, int32_t size, const uint8_t* ids, int32_t idsSize) override {
        RollbackByteReader in(state, size_t(size > 0 ? size : 0));
        Rollback_SetCurrentFrame(int64_t(in.U64()));
        const int32_t room = in.S32();
        // The room index must be known to be complete before it can cause a room switch; a state
        // shorter than the 12 header bytes stops here.
        if (in.Failed()) return false;
        if (!ids) {
            if (room != g_CurrentRoomIndex) g_RollbackFrameServices.switchRoom(room);
            if (g_pCurrentRoom) g_pCurrentRoom->DestroyManagedInstances();
        }
        if (!Rollback_ReadInstances(in, Rollback_InstanceIds(ids, idsSize), g_Rollback.currentFrame)) return false;
        InputBuffer& previous = Rollback_PreviousInputs();
        in.Raw(previous.bytes.data(), previous.bytes.size());
        RandomStateRecord random;
        in.Raw(&random, sizeof random);
        // One check covers both reads above, so a state cut short in the inputs or the random
        // record never reaches the generator.
        if (in.Failed()) return false;
        Random_SetState(&random);
        return true;
    }

    bool CompressState(const uint8_t* bytes, int32_t size, uint8_t** out, int32_t* outSize) override {
        if (!bytes || size <= 0) return false;
        // The length goes in as the capacity of the buffer, set to zlib's worst case, and comes
        // back as the packed size. Only that many bytes are copied out.
        uLongf length = compressBound(uLong(size));
        std::vector<uint8_t> packed(length);
        if (compress2(packed.data(), &length, bytes, uLong(size), Z_DEFAULT_COMPRESSION) != Z_OK || length == 0)
            return false;
        *out = Copy(packed.data(), length);
        *outSize = int32_t(length);
        return true;
    }

    // The unpacked size is not stored with the data, so the output grows in pieces of up to 16384
    // bytes until zlib reports the end of the stream.
    bool DecompressState(const uint8_t* bytes, int32_t size, uint8_t** out, int32_t* outSize) override {
        if (!bytes || size <= 0) return false;
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK) return false;
        stream.next_in = const_cast<Bytef*>(bytes);
        stream.avail_in = uInt(size);
        std::vector<uint8_t> unpacked;
        uint8_t chunk[16384];
        int code = Z_OK;
        while (code == Z_OK) {
            stream.next_out = chunk;
            stream.avail_out = sizeof chunk;
            code = inflate(&stream, Z_NO_FLUSH);
            // avail_out is the unused rest of the chunk: if 384 bytes are left, 16000 are
            // appended.
            unpacked.insert(unpacked.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
            // Output above 268435456 bytes (256 MiB) ends the loop with an error code, even if the
            // stream has just finished, and the call then fails.
            if (unpacked.size() > (256u << 20)) code = Z_MEM_ERROR;
        }
        inflateEnd(&stream);
        // Truncated input also ends here: with no input left inflate makes no progress and returns
        // an error instead of Z_STREAM_END.
        if (code != Z_STREAM_END || unpacked.empty()) return false;
        *out = Copy(unpacked.data(), unpacked.size());
        *outSize = int32_t(unpacked.size());
        return true;
    }

    // The file name is ignored and the dump goes to the debug console, 32 bytes to a row. The
    // result is false in every case.
    bool LogState(const char*, const uint8_t* state, int32_t size) override {
        Rollback_DebugPrint("--------------------------\n");
        Rollback_PrintStateSummary(state, size);
        Rollback_DebugPrint("\n");
        for (int32_t i = 0; state && i < size; ++i) {
            Rollback_DebugPrint("%02x ", state[i]);
            if ((i + 1) % 32 == 0) Rollback_DebugPrint("\n");
        }
        Rollback_DebugPrint("\n--------------------------\n");
        return false;
    }

    // The result is true whatever the comparison finds; it does not tell whether the states are
    // equal.
    bool CompareStates(const uint8_t* first, int32_t firstSize, const uint8_t* second, int32_t secondSize) override {
        RollbackStateDiff diff;
        diff.Diff(first, firstSize, second, secondSize);
        return true;
    }

    uint8_t* AllocateBuffer(int32_t size) override {
        return static_cast<uint8_t*>(std::malloc(size_t(size > 0 ? size : 1)));
    }
    void ReleaseBuffer(uint8_t* buffer) override { std::free(buffer); }
    bool AdvanceFrame() override { return Rollback_AdvanceFrame(); }

    bool OnEvent(const SessionEvent& event) override;

    // Once the game runs nothing is checked. Before that, each player in playerInstances needs a
    // record and an avatar sprite that is ready; with no entries the answer is true.
    bool PlayersReady() override {
        if (g_Rollback.running) return true;
        for (const auto& entry : g_Rollback.playerInstances) {
            auto record = g_Rollback.playerRecords.find(entry.first);
            if (record == g_Rollback.playerRecords.end()) return false;
            if (!g_RollbackFrameServices.avatarReady(record->second.avatarSprite)) return false;
        }
        return true;
    }

    static void PrintStateSummary(const uint8_t* state, int32_t size);
};

// Each event updates the rollback state and fills a struct for scripts, and the common tail then
// raises event 78. Running and frames-ahead events are handled internally and not raised; an
// unknown kind is raised with nothing added to the struct.
bool KXSessionListener::OnEvent(const SessionEvent& event) {
    RollbackState& s = g_Rollback;
    QVObjectBase* param = Rollback_NewEventStruct();
    bool raise = true;
    switch (event.kind) {
    case SESSION_CONNECTED:
        Rollback_DebugPrint("Connected to player %d.\n", int(event.player));
        param->SetMemberInt("player_id", event.player, 0);
        s.playerInstances[event.player] = -1;
        break;
    case SESSION_SYNCHRONIZING:
        // Printed for the first step only, as one step's share of the total: with a total of 5 it
        // shows 20%. A total of 0 is replaced by 1 to avoid dividing by zero.
        if (event.count == 1)
            Rollback_DebugPrint("Synchronizing with player %d, progress: %d%%\n", int(event.player),
                                int(100 / (event.total ? event.total : 1)));
        param->SetMemberInt("player_id", event.player, 0);
        param->SetMemberInt("count", event.count, 0);
        param->SetMemberInt("total", event.total, 0);
        break;
    case SESSION_SYNCHRONIZED:
        Rollback_DebugPrint("Synchronized with player %d.\n", int(event.player));
        param->SetMemberInt("player_id", event.player, 0);
        break;
    case SESSION_RUNNING:
        GameStart();
        raise = false;
        break;
    case SESSION_DISCONNECTED: {
        Rollback_DebugPrint("Disconnected from player %u.\n", unsigned(event.player));
        param->SetMemberInt("player_id", event.player, 0);
        auto found = s.playerInstances.find(event.player);
        if (found != s.playerInstances.end()) {
            // The instance may be missing (-1) or already gone, so it is looked up by id before
            // being destroyed. Erasing the entry also stops PlayersReady from waiting for this
            // player.
            if (found->second != -1)
                if (CInstance* instance = Instance_FindAlive(found->second))
                    Instance_Destroy(instance, instance, instance->m_id, true, false);
            s.playerInstances.erase(found);
        }
        Rollback_SetPlayerStatus(event.player, "DISCONNECTED");
        break;
    }
    case SESSION_FRAMES_AHEAD: {
        // Turns a lead in frames into a time to wait until: 3 frames at 60 fps give 3000000 / 60 =
        // 50000 added to the current time. The product is formed unsigned because signed overflow
        // would be undefined.
        const int32_t product = int32_t(uint32_t(event.frames) * 1000000u);
        s.waitUntil = int64_t(double(Timing_Now()) + double(product) / g_RollbackFrameServices.gameFps());
        raise = false;
        break;
    }
    case SESSION_INTERRUPTED:
        Rollback_DebugPrint("Connection to player %u interrupted, timeout: %d\n", unsigned(event.player),
                            int(event.timeout));
        param->SetMemberInt("player_id", event.player, 0);
        param->SetMemberInt("timeout", event.timeout, 0);
        Rollback_SetPlayerStatus(event.player, "INTERRUPTED");
        break;
    case SESSION_RESUMED:
        Rollback_DebugPrint("Connection to player %u resumed.\n", unsigned(event.player));
        param->SetMemberInt("player_id", event.player, 0);
        Rollback_SetPlayerStatus(event.player, "RESUMED");
        break;
    case SESSION_GAME_FULL: Rollback_DebugPrint("Game is full!\n"); EndGame(); break;
    case SESSION_GAME_INFO: GameInfo(event, param); break;
    case SESSION_CLIENT_VERSION: Rollback_DebugPrint("Client version unsupported\n"); EndGame(); break;
    case SESSION_PROTOCOL_VERSION:
        // The message starts at the second character of the text; the first is left out.
        Rollback_DebugPrint("Unsupported protocol version. Error: %s\n", event.text + 1);
        EndGame();
        break;
    case SESSION_GAME_ENDED:
        Rollback_DebugPrint("The game has ended. Error: %s\n", event.text);
        Rollback_SetActive(false);
        EndGame();
        break;
    case SESSION_CHAT:
        // A recipient of -1 means everyone; it affects only the console line, and scripts receive
        // the number itself.
        if (event.to == -1)
            Rollback_DebugPrint("Received chat message from player %d to everyone: \"%s\".\n", int(event.from),
                                event.text);
        else
            Rollback_DebugPrint("Received chat message from player %d to %d: \"%s\".\n", int(event.from),
                                int(event.to), event.text);
        param->SetMemberString("message", event.text, 0);
        param->SetMemberInt("from", event.from, 0);
        param->SetMemberInt("to", event.to, 0);
        break;
    case SESSION_PREFERENCES: {
        Rollback_DebugPrint("Preferences set for player %d.\n", int(event.player));
        PrefsRecord& record = s.playerPrefs[event.player];
        record.size = uint32_t(event.size);
        record.present = 1;
        std::memcpy(record.data, event.data, sizeof record.data);
        RValue decoded = Rollback_DecodePrefs(record);
        param->SetMemberValue("preferences", &decoded, 0);
        param->SetMemberInt("player_id", event.player, 0);
        break;
    }
    case SESSION_LATENCY: Rollback_DebugPrint("Latency too high, not allowed to join game.\n"); EndGame(); break;
    case SESSION_PLAYER_JOINED: {
        Rollback_DebugPrint("Player %d joined the game.\n", int(event.player));
        // An empty layer name falls back to "Instances". With no current room or no such layer the
        // error is reported and no player object is made, but the script event is still raised.
        const char* layerName = s.playerLayer.empty() ? "Instances" : s.playerLayer.c_str();
        CLayer* layer = g_pCurrentRoom ? Layer_FindByName(g_pCurrentRoom, layerName) : nullptr;
        if (!layer)
            Error_Report(
                "Could not get the layer to create players. You should pass layer name to the "
                "rollback_define_player function or create Instances layer.");
        else
            Rollback_CreatePlayerObject(layer, event.player);
        break;
    }
    default: break;
    }
    if (raise) {
        // The id and the struct must be in place before the event is performed, since handlers
        // read them while it runs.
        s.eventId = uint64_t(int64_t(event.kind));
        Rollback_SetEventParam(param);
        PerformEventAll(EVENT_OTHER, 78);
    }
    return true;
}

// Walks a saved state in SaveState's order for printing, building detached instances that this
// method owns and must delete.
void KXSessionListener::PrintStateSummary(const uint8_t* state, int32_t size) {
    RollbackByteReader in(state, size_t(size > 0 ? size : 0));
    const uint64_t frame = in.U64();
    const int32_t room = in.S32();
    Rollback_DebugPrint("** state summary **\n");
    Rollback_DebugPrint("current frame: %d, current room: %d\n", int(uint32_t(frame)), int(room));
    Rollback_DebugPrint("size: %d bytes\n\n", int(size));
    std::vector<CInstance*> instances;
    if (!Rollback_ReadDetachedInstances(in, &instances)) {
        // A failed read may already have built some instances, so they are deleted on this path
        // too.
        Rollback_DeleteDetached(instances);
        return;
    }
    Rollback_DebugPrint("number of instances: %d\n", int(instances.size()));
    for (CInstance* instance : instances)
        Rollback_DebugPrint("- %s, x: %4f, y: %4f\n", Object_GetName(instance->m_objectIndex), double(instance->m_x),
                            double(instance->m_y));
    Rollback_DebugPrint("\n");
    // The size comes from the live previous-input buffer, because the state does not record it.
    std::vector<uint8_t> inputs(Rollback_PreviousInputs().bytes.size());
    in.Raw(inputs.data(), inputs.size());
    Rollback_DebugPrint("\ninput data:\n");
    for (uint8_t b : inputs) Rollback_DebugPrint("%02x ", b);
    Rollback_DebugPrint("\n");
    RandomStateRecord random{};
    in.Raw(&random, sizeof random);
    Rollback_DebugPrint("random state:\n");
    Rollback_DebugPrint("seed: %d\n", int(random.m_seed));
    Rollback_DebugPrint("index: %d\n", int(random.m_index));
    Rollback_DebugPrint("state: ");
    for (uint32_t word : random.m_state) Rollback_DebugPrint("%04x ", word);
    Rollback_DebugPrint("\n");
    Rollback_DeleteDetached(instances);
}

// One listener serves the whole program. It holds no data of its own, as session state lives in
// g_Rollback, and callers must not delete it.
KXSessionListener g_listener;

}  // namespace

SessionListener* Rollback_GetSessionListener() {
    return &g_listener;
}

// Makes the summary reachable from outside the unnamed namespace that hides the class; LogState
// goes through it as well.
void Rollback_PrintStateSummary(const uint8_t* state, int32_t size) {
    KXSessionListener::PrintStateSummary(state, size);
}
