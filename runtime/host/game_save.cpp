#include "runtime/host/game_save.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/value.h"
#include "runtime/host/game_data.h"
#include "runtime/host/room_change.h"
#include "runtime/host/room_save.h"
#include "runtime/host/save_stream.h"
#include "runtime/input/virtual_keys.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/io/load_save.h"
#include "runtime/script/console_log.h"
#include "runtime/script/debug_log.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script.h"
#include "runtime/script/variable_global.h"
#include "runtime/world/camera.h"
#include "runtime/world/instance_registry.h"
#include "runtime/world/room_lifecycle.h"
#include "runtime/world/run_world.h"

namespace {

// Opens the runner block, so a buffer that holds no save fails at once.
constexpr int32_t kRunnerBlockMark = 852;
constexpr int kSaveFileBufferSize = 0x20000;

// The one load that may wait for the next frame: a buffer read from a file
// (ours to delete), or a script's buffer by its index (looked up again when
// the load runs, so a buffer deleted meanwhile is never read).
struct PendingLoad {
    bool queued = false;
    std::unique_ptr<Buffer_Standard> file;
    int32_t bufferIndex = -1;
};
PendingLoad g_pending;
// The name the last file load was given: a saved game that carries the load
// room-change code has the game load that file again when the frame ends.
std::string g_storedLoadName;
bool g_hasStoredLoadName = false;

// ---- Runner block ------------------------------------------------------------------------

struct RunnerState {
    int32_t gameId = 0, room = -1, newRoom = -1, transitionKind = 0, score = 0;
    bool showScore = false, showScoreSet = false;
    std::string captionScore;
    int32_t lives = 0;
    bool showLives = false;
    std::string captionLives;
    double health = 0;
    bool showHealth = false;
    std::string captionHealth;
    int32_t cursorSprite = -1, cursorFrames = 0;
    bool drawEvent = true;
};

void WriteRunner(SaveWriter& out) {
    const GameVariables& g = g_GameVariables;
    out.S32(kRunnerBlockMark);
    out.S32(int32_t(g_GameHeader.gameId[0]));
    out.S32(g_CurrentRoomIndex);
    out.S32(g_NewRoom);
    out.S32(g_TransitionKind);
    out.S32(g.score);
    out.Flag(g.showScore);
    out.Flag(g.showScoreSet);
    out.Text(GameVariables_CaptionScore());
    out.S32(g.lives);
    out.Flag(g.showLives);
    out.Text(GameVariables_CaptionLives());
    out.F64(g.health);
    out.Flag(g.showHealth);
    out.Text(GameVariables_CaptionHealth());
    out.S32(g.cursorSprite);
    out.S32(0);  // the cursor sprite's frame counter: no cursor sprite is drawn yet
    out.Flag(g_RunWorld.drawingEnabled());
}

bool ReadRunner(SaveReader& in, RunnerState& s) {
    if (in.S32() != kRunnerBlockMark) return false;
    s.gameId = in.S32();
    s.room = in.S32();
    s.newRoom = in.S32();
    s.transitionKind = in.S32();
    s.score = in.S32();
    s.showScore = in.Flag();
    s.showScoreSet = in.Flag();
    s.captionScore = in.Text();
    s.lives = in.S32();
    s.showLives = in.Flag();
    s.captionLives = in.Text();
    s.health = in.F64();
    s.showHealth = in.Flag();
    s.captionHealth = in.Text();
    s.cursorSprite = in.S32();
    s.cursorFrames = in.S32();
    s.drawEvent = in.Flag();
    return in.Ok();
}

void SetCaption(bool (*setter)(CInstance*, int, RValue*), const std::string& text) {
    RValue value;
    RValue_SetString(&value, text.c_str());
    setter(nullptr, 0, &value);
}

// The room index waits for the rooms block, which makes that room current.
void ApplyRunner(const RunnerState& s) {
    GameVariables& g = g_GameVariables;
    g_NewRoom = s.newRoom;
    g_TransitionKind = s.transitionKind;
    g.score = s.score;
    g.showScore = s.showScore;
    g.showScoreSet = s.showScoreSet;
    SetCaption(SV_CaptionScore, s.captionScore);
    g.lives = s.lives;
    g.showLives = s.showLives;
    SetCaption(SV_CaptionLives, s.captionLives);
    g.health = s.health;
    g.showHealth = s.showHealth;
    SetCaption(SV_CaptionHealth, s.captionHealth);
    g.cursorSprite = s.cursorSprite;
    g_RunWorld.setDrawingEnabled(s.drawEvent);
}

// ---- Camera block ------------------------------------------------------------------------
// The whole camera table: per slot a presence flag and the camera's record.
// Scripts are saved as their indices (a method as -1, none). A read keeps
// the records aside until the rest of the save has been read, so a damaged
// save leaves the running cameras as they were.

struct SavedCamera {
    int32_t id = -1;
    Matrix matrices[CCamera::kSavedMatrices];
    float values[9] = {};  // view x, y, width, height, speed x, y, border x, y, angle
    int32_t target = -1;
    int32_t scripts[3] = {-1, -1, -1};  // begin, end, update
    bool matrixFlag = true, viewDirty = false;
};

int32_t SavedScript(const RValue& script) {
    if (script.Kind() == VALUE_STRUCT) return -1;
    return RValue_ToInt32(&script);
}

void WriteCameras(SaveWriter& out) {
    const int32_t slots = g_CameraManager.Capacity();
    out.S32(slots);
    for (int32_t i = 0; i < slots; ++i) {
        const CCamera* camera = g_CameraManager.At(i);
        out.Flag(camera != nullptr);
        if (!camera) continue;
        out.S32(camera->GetID());
        for (int m = 0; m < CCamera::kSavedMatrices; ++m)
            for (float element : camera->SavedMatrix(m).m) out.F32(element);
        for (float value : {camera->GetViewX(), camera->GetViewY(), camera->GetViewWidth(), camera->GetViewHeight(),
                            camera->m_speedX, camera->m_speedY, camera->m_borderX, camera->m_borderY,
                            camera->GetViewAngle()})
            out.F32(value);
        out.S32(camera->m_target);
        for (const RValue* script : {&camera->BeginScript(), &camera->EndScript(), &camera->UpdateScript()})
            out.S32(SavedScript(*script));
        out.S32(camera->m_matrixFlag);
        out.S32(camera->m_viewDirty);
    }
}

bool ReadCameras(SaveReader& in, std::vector<SavedCamera>& cameras) {
    int32_t slots = in.Count(4);
    for (int32_t i = 0; i < slots && in.Ok(); ++i) {
        if (!in.Flag()) continue;
        SavedCamera c;
        c.id = in.S32();
        for (Matrix& m : c.matrices)
            for (float& element : m.m) element = in.F32();
        for (float& value : c.values) value = in.F32();
        c.target = in.S32();
        for (int32_t& script : c.scripts) script = in.S32();
        c.matrixFlag = in.Flag();
        c.viewDirty = in.Flag();
        // Ids are slots: one outside the table the save describes is damage.
        if (c.id < 0 || c.id >= slots) in.Fail();
        cameras.push_back(c);
    }
    return in.Ok();
}

void ApplyCameras(const std::vector<SavedCamera>& cameras) {
    g_CameraManager.DestroyAll();
    for (const SavedCamera& c : cameras) {
        CCamera* camera = new CCamera;
        camera->RestoreMatrices(c.matrices);
        camera->SetViewX(c.values[0]), camera->SetViewY(c.values[1]);
        camera->SetViewWidth(c.values[2]), camera->SetViewHeight(c.values[3]);
        camera->m_speedX = c.values[4], camera->m_speedY = c.values[5];
        camera->m_borderX = c.values[6], camera->m_borderY = c.values[7];
        camera->SetViewAngle(c.values[8]);
        camera->m_target = c.target;
        camera->SetBeginScript(RValue(double(c.scripts[0])));
        camera->SetEndScript(RValue(double(c.scripts[1])));
        camera->SetUpdateScript(RValue(double(c.scripts[2])));
        camera->m_matrixFlag = c.matrixFlag ? 1 : 0;
        camera->m_viewDirty = c.viewDirty ? 1 : 0;
        if (!g_CameraManager.AddCamera(camera, c.id)) delete camera;
    }
    g_CameraManager.RefreshViewCameras();
}

// ---- Rooms block -------------------------------------------------------------------------

void WriteRooms(SaveWriter& out) {
    int count = Run_LiveRoomCount();
    out.S32(count);
    out.S32(g_NextInstanceId);
    out.S32(g_NextTileId);
    for (int i = 0; i < count; ++i) {
        CRoom* room = Run_LiveRoom(i);
        out.Flag(room != nullptr);
        if (room) Room_WriteToBuffer(room, out);
    }
}

// Ids above this are refused: numbering on from any loaded id must never
// overflow (the id counters are held at or below it too).
constexpr int32_t kLargestId = INT32_MAX / 2;

// The largest instance and tile ids of the loaded rooms.
struct LoadedIds {
    int64_t instance = 0, tile = 0;
};

// The loaded ids must be what a running game can hold: positive, within the
// id range and, for instances, each given once whichever room holds it.
bool CheckLoadedIds(const std::vector<CRoom*>& rooms, LoadedIds& largest) {
    std::unordered_set<int32_t> seen;
    for (CRoom* room : rooms) {
        if (!room) continue;
        for (CInstance* first : {room->m_pFirstActive, room->m_pFirstInactive}) {
            for (CInstance* instance = first; instance; instance = instance->m_pNext) {
                int32_t id = instance->m_id;
                if (id <= 0 || id > kLargestId || !seen.insert(id).second) return false;
                largest.instance = std::max<int64_t>(largest.instance, id);
            }
        }
        for (const CRoomTile& tile : room->m_tiles) {
            if (tile.id < 0 || tile.id > kLargestId) return false;
            largest.tile = std::max<int64_t>(largest.tile, tile.id);
        }
    }
    return true;
}

// Every room is read aside first: only a block read whole replaces the live
// rooms, so a damaged one leaves the game as it was.
bool ReadRooms(SaveReader& in, int32_t current) {
    int32_t count = in.Count(4);
    int32_t lastInstanceId = in.S32();
    int32_t lastTileId = in.S32();
    std::vector<CRoom*> rooms(size_t(in.Ok() ? count : 0), nullptr);
    {
        // A damaged value is the block's failure, not a runtime error.
        ErrorSuppressScope quiet;
        for (CRoom*& room : rooms) {
            if (!in.Flag()) continue;
            room = g_RunWorld.roomNew();
            if (!Room_ReadFromBuffer(room, in)) break;
        }
    }
    LoadedIds largest;
    if (!in.Ok() || !CheckLoadedIds(rooms, largest) || current < 0 || size_t(current) >= rooms.size() || !rooms[size_t(current)]) {
        for (CRoom* room : rooms)
            if (room) g_RunWorld.roomDelete(room);
        in.Fail();
        return false;
    }
    Run_ReplaceLiveRooms(rooms.data(), int(rooms.size()), current);
    // A counter saved below a loaded id would hand that id out again.
    Instance_SetIdCounters(std::max<int64_t>(lastInstanceId, largest.instance),
                           std::max<int64_t>(lastTileId, largest.tile));
    Room_RegisterInstances(rooms[size_t(current)]);
    // The running room's layers are set up and its instances go back onto
    // the layers their records name.
    g_RunWorld.roomInstantiateLayers(rooms[size_t(current)]);
    return true;
}

// The globals block. A save from a build with another number of globals is a
// runtime error; any other damage only fails the block.
bool ReadGlobals(Buffer_Standard* buffer) {
    int32_t start = buffer->position;
    SaveReader peek(buffer);
    int32_t count = peek.S32();
    buffer->Seek(0, start);
    if (!peek.Ok()) return false;
    if (count != Variable_Global_SlotCount()) return Variable_Global_Load(buffer);
    ErrorSuppressScope quiet;
    return Variable_Global_Load(buffer);
}

// ---- Virtual-key block -------------------------------------------------------------------

// Each key: two s16 and ten s32.
constexpr int32_t kVirtualKeyBytes = 2 * 2 + 10 * 4;

void WriteVirtualKeys(SaveWriter& out) {
    // Without a key table the block is still whole: its mark and no keys.
    if (IO_VirtualKeysSave(out.Buffer())) return;
    out.S32(IO_VIRTUAL_KEY_SAVE_TAG);
    out.S32(0);
}

// The key table reads what it is given; a block cut short is refused here
// before it is read.
bool ReadVirtualKeys(Buffer_Standard* buffer) {
    int32_t start = buffer->position;
    SaveReader in(buffer);
    in.S32();
    int32_t keys = std::min(in.Count(0), IO_VIRTUAL_KEY_SLOTS);
    if (!in.Ok() || buffer->Remaining() < int64_t(keys) * kVirtualKeyBytes) return false;
    buffer->Seek(0, start);
    return IO_VirtualKeysLoad(buffer);
}

// The path a load reads: the save area's file when there is one, else the
// program folder's; empty when neither exists.
std::string LoadPath(const char* name) {
    std::string path = LoadSave_SavePath(name);
    if (!path.empty() && LoadSave_FileExists(path.c_str())) return path;
    path = LoadSave_ReadPath(name);
    return !path.empty() && LoadSave_FileExists(path.c_str()) ? path : std::string();
}

}  // namespace

void Game_WriteSave(Buffer_Standard* buffer) {
    SaveWriter out(buffer);
    WriteRunner(out);
    Variable_Global_Save(buffer);
    WriteCameras(out);
    WriteRooms(out);
    WriteVirtualKeys(out);
    Debug_QueueLogMessage(DebugLogKind::GameFlow, "Save game");
}

bool Game_ReadSave(Buffer_Standard* buffer) {
    SaveReader in(buffer);
    RunnerState runner;
    if (!ReadRunner(in, runner)) return false;
    ApplyRunner(runner);
    std::vector<SavedCamera> cameras;
    if (!ReadGlobals(buffer) || !ReadCameras(in, cameras) || !ReadRooms(in, runner.room)) return false;
    ApplyCameras(cameras);
    return ReadVirtualKeys(buffer);
}

void Game_SaveToFile(const char* name) {
    Buffer_Standard buffer(kSaveFileBufferSize, BUFFER_TYPE_GROW, 1);
    Game_WriteSave(&buffer);
    if (!LoadSave_WriteSaveFile(name, buffer.data, buffer.position))
        Log_Debug("WARNING: Game save failed, %s could not be written\n", name ? name : "");
}

bool Game_SaveToBuffer(int32_t bufferIndex) {
    Buffer_Standard* buffer = Buffer_Get(bufferIndex);
    if (!buffer) return false;
    Game_WriteSave(buffer);
    return true;
}

void Game_LoadFromFile(const char* name) {
    if (name) g_storedLoadName = name;
    g_hasStoredLoadName = name != nullptr;
    if (!name) {
        Log_Debug("WARNING: Game load failed, null filename passed\n");
        return;
    }
    std::string path = LoadPath(name);
    int64_t size = 0;
    char* bytes = path.empty() ? nullptr : LoadSave_ReadWholeFile(path.c_str(), &size);
    if (!bytes) {
        Log_Debug("WARNING: Game load failed, %s not found\n", path.c_str());
        return;
    }
    if (g_pending.queued || size > INT_MAX) {
        if (g_pending.queued)
            Log_Debug("WARNING: Load game being ignored due to load game already queued\n");
        else
            Log_Debug("WARNING: Game load failed, %s is too large\n", path.c_str());
        MemoryManager::Free(bytes);
        return;
    }
    g_pending.file.reset(Buffer_Standard::FromMemory(bytes, int(size), BUFFER_TYPE_GROW, 1, true));
    g_pending.file->usedSize = int(size);
    g_pending.bufferIndex = -1;
    g_pending.queued = true;
    Debug_QueueLogMessage(DebugLogKind::GameFlow, "Load game");
}

bool Game_LoadFromBuffer(int32_t bufferIndex) {
    if (g_pending.queued) {
        Log_Debug("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (!Buffer_Get(bufferIndex)) {
        Log_Debug("WARNING: No buffer available for %d\n", bufferIndex);
        return false;
    }
    g_pending.file.reset();
    g_pending.bufferIndex = bufferIndex;
    g_pending.queued = true;
    Debug_QueueLogMessage(DebugLogKind::GameFlow, "Load game");
    return true;
}

bool Game_PerformPendingLoad() {
    if (!g_pending.queued) return false;
    PendingLoad load = std::move(g_pending);
    g_pending = PendingLoad{};
    Buffer_Standard* buffer = load.file ? load.file.get() : Buffer_Get(load.bufferIndex);
    if (!buffer) {
        Log_Debug("WARNING: No buffer available for %d\n", load.bufferIndex);
        return false;
    }
    buffer->Seek(0, 0);
    bool loaded = Game_ReadSave(buffer);
    if (!loaded) Log_Debug("WARNING: Game load failed, the saved game could not be read\n");
    return loaded;
}

void Game_LoadStoredFile() {
    Game_LoadFromFile(g_hasStoredLoadName ? g_storedLoadName.c_str() : nullptr);
}

void Game_ClearPendingLoad() {
    g_pending = PendingLoad{};
    g_storedLoadName.clear();
    g_hasStoredLoadName = false;
}
