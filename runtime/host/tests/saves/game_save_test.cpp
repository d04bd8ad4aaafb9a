/*
 * Writes a running game into a byte vector, changes the game or damages the bytes, reads them back
 * and checks what the game holds afterwards. Save and Read wrap Game_WriteSave and Game_ReadSave,
 * so a test can cut the bytes short or overwrite a field in between. A load that succeeds puts new
 * rooms, instances and cameras in place of the live ones, so the tests note ids and pointers first
 * and compare with them later. The queue tests go through Game_LoadFromBuffer, which only records
 * the request, and Game_PerformPendingLoad, which carries it out.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/host/game_save.h"
#include "runtime/host/room_change.h"
#include "runtime/host/room_save.h"
#include "runtime/host/save_stream.h"
#include "runtime/host/tests/events_test_support.h"
#include "runtime/input/virtual_keys.h"
#include "runtime/io/buffer.h"
#include "runtime/io/buffer_table.h"
#include "runtime/script/game_variables.h"

#include "runtime/world/camera.h"
#include "runtime/world/run_world.h"

using namespace events_test;

namespace {

std::vector<int32_t> Ids(CInstance* first) {
    std::vector<int32_t> ids;
    for (CInstance* i = first; i; i = i->m_pNext) ids.push_back(i->m_id);
    return ids;
}

// A loaded game whose one live room is current, with the virtual-key table
// the save includes.
class GameSaveTest : public RoomEventsTest {
protected:
    void SetUp() override {
        RoomEventsTest::SetUp();
        // The reset comes before Room_Install, because roomNew below is called through this table.
        g_RunWorld = {};
        Room_Install();
        ASSERT_TRUE(LoadObjects({Obj("obj_a", -1, {}), Obj("obj_b", -1, {})}));
        CRoom* live = g_RunWorld.roomNew();
        Run_ReplaceLiveRooms(&live, 1, 0);
        IO_VirtualKeysCreate();
        g_GameVariables.score = 0;
        Game_ClearPendingLoad();
    }
    void TearDown() override {
        Game_ClearPendingLoad();
        Run_FreeLiveRooms();
        IO_VirtualKeysFree();
        g_RunWorld = {};
        g_pCurrentRoom = &m_room;
        RoomEventsTest::TearDown();
    }
    CInstance* MakeLive(int32_t object, float x) {
        return Room_CreateInstance(g_pCurrentRoom, x, 0, object);
    }
    std::vector<uint8_t> Save() {
        Buffer_Standard buffer(64, BUFFER_TYPE_GROW, 1);
        Game_WriteSave(&buffer);
        // Only the bytes up to the write position belong to the save; the growing buffer may have
        // more space than that.
        return std::vector<uint8_t>(buffer.data, buffer.data + buffer.position);
    }
    static bool Read(std::vector<uint8_t> bytes) {
        // The buffer is fixed at exactly the given size, so a shortened vector ends the data right
        // at the cut.
        Buffer_Standard* buffer = Buffer_Standard::FromMemory(bytes.data(), int(bytes.size()), BUFFER_TYPE_FIXED, 1, false);
        bool read = Game_ReadSave(buffer);
        delete buffer;
        return read;
    }
};

TEST_F(GameSaveTest, AReadBackSaveRestoresTheRoomsInstancesAndScore) {
    CInstance* a = MakeLive(0, 12.5f);
    a->SetSpeed(3);
    a->m_friction = 0.25f;
    a->SetAlarm(11, 7);
    a->m_instanceFlags |= INSTANCE_PERSISTENT;
    // This gives a its path record; b gets none, which the last check of the test relies on.
    a->SetPathPosition(0.5f);
    RValue note(42.0);
    RValue_Copy(a->GetMemberRef(100003), &note);
    CInstance* b = MakeLive(1, 3);
    // The flag is set by hand, so Room_UpdateActivation below has to sort b into the inactive list
    // before the save, which must keep the two lists apart.
    b->m_instanceFlags |= INSTANCE_DEACTIVATED;
    CRoomTile tile;
    tile.x = 4.5f;
    tile.background = 2;
    tile.id = 10000123;
    tile.visible = false;
    g_pCurrentRoom->m_tiles.push_back(tile);
    Room_UpdateActivation(g_pCurrentRoom);
    // Ids are noted now, as after the load the old pointers no longer lead to the live instances.
    int32_t idA = a->m_id, idB = b->m_id;
    g_GameVariables.score = 77;
    int32_t nextId = g_NextInstanceId;
    CRoom* before = g_pCurrentRoom;
    std::vector<uint8_t> save = Save();

    // Everything changes after the save.
    g_GameVariables.score = 1;
    // Making an instance also advances g_NextInstanceId, so the check against nextId shows that
    // the counter is loaded too.
    MakeLive(0, 99);
    a->SetPosition(500, 500);

    ASSERT_TRUE(Read(save));
    EXPECT_NE(g_pCurrentRoom, before) << "the loaded room replaces the live copy";
    EXPECT_EQ(g_GameVariables.score, 77);
    EXPECT_EQ(g_NextInstanceId, nextId);
    EXPECT_EQ(Ids(g_pCurrentRoom->m_pFirstActive), (std::vector<int32_t>{idA}));
    EXPECT_EQ(Ids(g_pCurrentRoom->m_pFirstInactive), (std::vector<int32_t>{idB}));
    ASSERT_EQ(g_pCurrentRoom->m_tiles.size(), 1u);
    EXPECT_EQ(g_pCurrentRoom->m_tiles[0].id, 10000123);
    EXPECT_FLOAT_EQ(g_pCurrentRoom->m_tiles[0].x, 4.5f);
    EXPECT_EQ(g_pCurrentRoom->m_tiles[0].background, 2);
    EXPECT_FALSE(g_pCurrentRoom->m_tiles[0].visible);

    CInstance* loaded = Instance_FindById(idA);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, a);
    EXPECT_FLOAT_EQ(loaded->m_x, 12.5f);
    EXPECT_FLOAT_EQ(loaded->m_speed, 3);
    // SetSpeed was called with the direction at its start value, so all of the 3 lies along x.
    EXPECT_FLOAT_EQ(loaded->m_hspeed, 3);
    EXPECT_FLOAT_EQ(loaded->m_friction, 0.25f);
    EXPECT_EQ(loaded->GetAlarm(11), 7);
    EXPECT_TRUE(loaded->m_instanceFlags & INSTANCE_PERSISTENT);
    ASSERT_NE(loaded->m_pPathTimeline, nullptr);
    EXPECT_FLOAT_EQ(loaded->m_pPathTimeline->path_position, 0.5f);
    ASSERT_NE(loaded->FindMember(100003), nullptr);
    EXPECT_EQ(loaded->FindMember(100003)->val, 42.0);
    // Only the active instance joins its object's lists; the inactive one is
    // still known by its id.
    EXPECT_EQ(Object_FindByIndex(0)->m_directInstances.m_count, 1);
    EXPECT_EQ(Object_FindByIndex(1)->m_directInstances.m_count, 0);
    ASSERT_NE(Instance_FindById(idB), nullptr);
    EXPECT_EQ(Instance_FindById(idB)->m_pPathTimeline, nullptr) << "no path record was saved for it";
}

TEST_F(GameSaveTest, ACutShortSaveNeverReplacesTheRoomsWithPartOfThem) {
    MakeLive(0, 1)->m_instanceFlags |= INSTANCE_PERSISTENT;
    MakeLive(1, 2);
    RValue text;
    RValue_SetString(&text, "kept");
    RValue_Copy(g_pCurrentRoom->m_pFirstActive->GetMemberRef(100001), &text);
    g_GameVariables.score = 5;
    std::vector<uint8_t> save = Save();
    // The virtual-key block closes the save: its mark, its count and 128 keys.
    size_t roomsEnd = save.size() - (8 + 128 * 44);
    CRoom* room = g_pCurrentRoom;
    std::vector<int32_t> ids = Ids(room->m_pFirstActive);

    // Each length from 0 to one byte short of the whole has to fail. Cuts before roomsEnd must
    // also leave the old room, its list and the lookup by id as they were.
    for (size_t length = 0; length < save.size(); ++length) {
        std::vector<uint8_t> cut(save.begin(), save.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(Read(cut)) << length;
        // The last block is 8 + 5632 = 5640 bytes. A cut inside it comes after the rooms are
        // complete, so they may have been replaced already, and room is not followed from there
        // on.
        if (length >= roomsEnd) continue;
        ASSERT_EQ(g_pCurrentRoom, room) << length;
        EXPECT_EQ(Ids(room->m_pFirstActive), ids) << length;
        for (int32_t id : ids) EXPECT_NE(Instance_FindById(id), nullptr) << length;
    }
}

// Where the fields a damaged save gets wrong lie in a save of the fixture
// below: the rooms block's count, and the records of instances a and b.
struct SaveSpots {
    size_t roomCount, tileId, a, b;
};

void Put32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// Save fields sit at any byte, so they are read by copy, never through an
// int32_t pointer.
int32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
    int32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Gives the offset of the first match at or after from, so a caller can step past an earlier match
// of the same bytes.
size_t Find(const std::vector<uint8_t>& bytes, const void* pattern, size_t length, size_t from) {
    auto begin = reinterpret_cast<const uint8_t*>(pattern);
    auto found = std::search(bytes.begin() + std::ptrdiff_t(from), bytes.end(), begin, begin + length);
    EXPECT_NE(found, bytes.end());
    return size_t(found - bytes.begin());
}

TEST_F(GameSaveTest, ADamagedSaveFailsItsBlockWithoutAnErrorAndIdsNeverCollide) {
    // The smallest instance record holds its variable count 180 bytes after
    // its id; a variable is its slot, its kind word and then its payload.
    constexpr size_t kVariableCount = 180, kArrayLength = 192;
    g_pCurrentRoom->m_caption = "ROOMMARK";
    CRoomTile tile;
    tile.id = 10000077;
    g_pCurrentRoom->m_tiles.push_back(tile);
    CInstance* a = MakeLive(0, 1);
    // a gets one variable, an array with one element. Counted from the id, its record has the
    // variable count at 180, the slot at 184, the kind at 188 and the payload, which opens with
    // the array length, at 192.
    RValue list;
    list.pArray = Array_New();
    list.kind = VALUE_ARRAY;
    RValue one(1.0);
    RValue_StoreArrayElement(&list, &one, nullptr, 0);
    RValue_Copy(a->GetMemberRef(100009), &list);
    CInstance* b = MakeLive(1, 2);
    int32_t idA = a->m_id, idB = b->m_id;
    // The counter holds the last id given out, not the next free one; the final case relies on
    // this.
    ASSERT_EQ(g_NextInstanceId, idB);
    const std::vector<uint8_t> save = Save();
    SaveSpots at{};
    // The nine bytes are the eight letters and the closing zero. The caption starts 16 bytes after
    // the count, so with the caption at 500 the count is at 484, the id counter at 488 and the
    // word for the current room's record at 496.
    at.roomCount = Find(save, "ROOMMARK", 9, 0) - 16;
    at.tileId = Find(save, &tile.id, 4, at.roomCount + 16);
    at.a = Find(save, &idA, 4, at.tileId + 4);
    at.b = Find(save, &idB, 4, at.a + 4);

    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&, const SaveSpots&);
        bool loads;
    };
    // The tile count is 36 bytes before the id: 4 for the count itself and 32 for the eight fields
    // in front of the id. The one case that loads stands last, because it replaces the room and
    // then adds an instance, which would upset the id lists compared for the others.
    const Case cases[] = {
        {"room count beyond the data", [](auto& s, auto& p) { Put32(s, p.roomCount, 0x7fffffff); }, false},
        {"negative room count", [](auto& s, auto& p) { Put32(s, p.roomCount, -1); }, false},
        {"no record for the current room", [](auto& s, auto& p) { Put32(s, p.roomCount + 12, 0); }, false},
        // The tile count stands before the tile's record, whose ninth field is its id.
        {"tile count beyond the data", [](auto& s, auto& p) { Put32(s, p.tileId - 36, 0x7fffffff); }, false},
        {"a tile id past the id range", [](auto& s, auto& p) { Put32(s, p.tileId, 0x7ffffff0); }, false},
        {"instance count beyond the data", [](auto& s, auto& p) { Put32(s, p.a - 4, 0x10000000); }, false},
        {"variable count beyond the data", [](auto& s, auto& p) { Put32(s, p.a + kVariableCount, 0x7fffffff); }, false},
        {"array length beyond the data", [](auto& s, auto& p) { Put32(s, p.a + kArrayLength, 0x7fffffff); }, false},
        {"two instances under one id", [](auto& s, auto& p) { Put32(s, p.b, Get32(s, p.a)); }, false},
        {"an id of 0", [](auto& s, auto& p) { Put32(s, p.a, 0); }, false},
        {"an id past the id range", [](auto& s, auto& p) { Put32(s, p.a, 0x7ffffff0); }, false},
        {"a counter saved below the loaded ids", [](auto& s, auto& p) { Put32(s, p.roomCount + 4, 100); }, true},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps the damages from adding up.
        std::vector<uint8_t> damaged = save;
        c.damage(damaged, at);
        CRoom* room = g_pCurrentRoom;
        g_capturedErrors.clear();
        EXPECT_EQ(Read(damaged), c.loads) << c.what;
        // The text after << is evaluated only when the check fails, so g_capturedErrors[0] is read
        // only if there is an entry.
        EXPECT_TRUE(g_capturedErrors.empty()) << c.what << ": " << g_capturedErrors[0];
        if (!c.loads) {
            EXPECT_EQ(g_pCurrentRoom, room) << c.what;
            EXPECT_EQ(Ids(room->m_pFirstActive), (std::vector<int32_t>{idA, idB})) << c.what;
            continue;
        }
        // Numbering goes on above every loaded id.
        EXPECT_EQ(g_NextInstanceId, idB) << c.what;
        EXPECT_GT(MakeLive(0, 3)->m_id, idB) << c.what;
    }
}

// The camera table comes back slot for slot with its views, follow rules,
// scripts and matrices; a damaged camera record leaves the running cameras.
TEST_F(GameSaveTest, TheCameraTableIsSavedAndReadBackSlotForSlot) {
    // Emptying the table first makes the three new cameras take slots 0, 1 and 2.
    g_CameraManager.ReleaseAll();
    CCamera* first = g_CameraManager.CreateCamera();
    CCamera* gone = g_CameraManager.CreateCamera();
    CCamera* kept = g_CameraManager.CreateCamera();
    kept->SetViewX(40), kept->SetViewY(30), kept->SetViewWidth(320), kept->SetViewHeight(240);
    kept->SetViewAngle(15);
    kept->m_speedX = 4, kept->m_borderY = 24, kept->m_target = 100007;
    kept->SetUpdateScript(RValue(3.0));
    // Brings the view matrix in line with the values set above before GetViewMat copies it for the
    // comparison.
    kept->RebuildView();
    // Leaves a hole in slot 1, so a loader that packed the cameras together would put kept in the
    // wrong slot.
    g_CameraManager.DestroyCamera(gone->GetID());
    float view[16];
    kept->GetViewMat(view);
    const std::vector<uint8_t> save = Save();

    g_CameraManager.DestroyAll();
    // This camera takes slot 0, where the loaded one must push it out, so its 999 may not survive.
    g_CameraManager.CreateCamera()->SetViewX(999);
    ASSERT_TRUE(Read(save));
    EXPECT_NE(g_CameraManager.GetCamera(0), nullptr);
    EXPECT_NE(g_CameraManager.GetCamera(0), first) << "a new camera in the saved slot";
    EXPECT_EQ(g_CameraManager.GetCamera(0)->GetViewX(), 0) << "the camera made after the save is gone";
    EXPECT_EQ(g_CameraManager.GetCamera(1), nullptr) << "an empty slot stays empty";
    CCamera* loaded = g_CameraManager.GetCamera(2);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetViewX(), 40);
    EXPECT_EQ(loaded->GetViewHeight(), 240);
    EXPECT_EQ(loaded->GetViewAngle(), 15);
    EXPECT_EQ(loaded->m_speedX, 4);
    EXPECT_EQ(loaded->m_borderY, 24);
    EXPECT_EQ(loaded->m_target, 100007);
    EXPECT_EQ(loaded->UpdateScript().val, 3);
    float loadedView[16];
    loaded->GetViewMat(loadedView);
    EXPECT_EQ(std::vector<float>(loadedView, loadedView + 16), std::vector<float>(view, view + 16));

    // A camera record: id, six matrices, nine values, target, three scripts
    // and two flags. Make the third slot's id name a slot past the table.
    constexpr size_t kRecord = 4 + 6 * 64 + 9 * 4 + 4 + 3 * 4 + 2 * 4;
    const int32_t header[2] = {g_CameraManager.Capacity(), 1};  // slot count, first slot present
    const size_t table = Find(save, header, sizeof header, 0);
    // kRecord is 448 bytes. From the table's start come the slot count (4), the first slot's flag
    // (4) and record (448), the empty slot's flag (4) and the third slot's flag (4), so the id
    // lies at table + 464.
    const size_t id = table + 4 + 4 + kRecord + 4 + 4;
    std::vector<uint8_t> damaged = save;
    int32_t two = 2;
    // Makes sure the word about to be overwritten really is the id of slot 2; if the record layout
    // changes, the test stops here.
    ASSERT_EQ(std::memcmp(&damaged[id], &two, 4), 0);
    Put32(damaged, id, g_CameraManager.Capacity() + 5);
    CCamera* before = g_CameraManager.GetCamera(2);
    EXPECT_FALSE(Read(damaged));
    EXPECT_EQ(g_CameraManager.GetCamera(2), before) << "the running cameras stay";
    g_CameraManager.ReleaseAll();
}

TEST_F(GameSaveTest, ARoomRecordThatEndsTheDataIsReadWhole) {
    // The smallest instance records: no path, no variables.
    for (float x : {1.0f, 2.0f, 3.0f}) MakeLive(0, x);
    // Three records of the smallest size end exactly with the data. A reader that asked for more
    // bytes per instance when checking the count against what is left would refuse them.
    Buffer_Standard out(64, BUFFER_TYPE_GROW, 1);
    SaveWriter writer(&out);
    Room_WriteToBuffer(g_pCurrentRoom, writer);
    std::vector<uint8_t> bytes(out.data, out.data + out.position);

    Buffer_Standard* in = Buffer_Standard::FromMemory(bytes.data(), int(bytes.size()), BUFFER_TYPE_FIXED, 1, false);
    SaveReader reader(in);
    CRoom* room = g_RunWorld.roomNew();
    EXPECT_TRUE(Room_ReadFromBuffer(room, reader));
    EXPECT_EQ(room->m_activeCount, 3);
    EXPECT_EQ(in->Remaining(), 0);
    // This room was never made a live one, so the test deletes it itself.
    g_RunWorld.roomDelete(room);
    delete in;
}

TEST_F(GameSaveTest, AQueuedLoadWaitsForTheFrameAndTheFirstOneWins) {
    g_GameVariables.score = 31;
    std::vector<uint8_t> save = Save();
    int first = Buffer_Create(int(save.size()), BUFFER_TYPE_GROW, 1);
    int second = Buffer_Create(8, BUFFER_TYPE_GROW, 1);
    Buffer_Get(first)->WriteBytes(BUFFER_DT_U8, save.data(), int(save.size()));
    g_GameVariables.score = 0;

    // Queuing stores the request only. It stays the one pending load until it is performed, so
    // second is refused here but accepted further down.
    EXPECT_TRUE(Game_LoadFromBuffer(first));
    EXPECT_FALSE(Game_LoadFromBuffer(second));
    EXPECT_TRUE(Logged(HostConsole::Debug, "WARNING: Load game being ignored due to load game already queued\n"));
    EXPECT_EQ(g_GameVariables.score, 0) << "nothing happens before the next frame";
    EXPECT_TRUE(Game_PerformPendingLoad());
    EXPECT_EQ(g_GameVariables.score, 31);
    EXPECT_TRUE(Buffer_Get(first)) << "the script keeps its buffer";
    EXPECT_FALSE(Game_PerformPendingLoad()) << "nothing is queued any more";

    // A buffer deleted while its load waits is never read.
    EXPECT_TRUE(Game_LoadFromBuffer(second));
    // The buffer is looked up by its id when the load is performed, so deleting it first ends in a
    // warning.
    Buffer_Delete(second);
    EXPECT_FALSE(Game_PerformPendingLoad());
    EXPECT_TRUE(Logged(HostConsole::Debug, "WARNING: No buffer available for " + std::to_string(second) + "\n"));
    Buffer_Delete(first);
}

TEST_F(GameSaveTest, LoadsThatFindNothingToReadChangeNothing) {
    g_GameVariables.score = 12;
    Game_LoadFromFile(nullptr);
    EXPECT_TRUE(Logged(HostConsole::Debug, "WARNING: Game load failed, null filename passed\n"));
    Game_LoadFromFile("never_saved.sav");
    EXPECT_TRUE(Logged(HostConsole::Debug, "WARNING: Game load failed,  not found\n"));
    // An id with no buffer is refused at once, so the next call finds nothing queued.
    EXPECT_FALSE(Game_LoadFromBuffer(4000));
    EXPECT_TRUE(Logged(HostConsole::Debug, "WARNING: No buffer available for 4000\n"));
    EXPECT_FALSE(Game_PerformPendingLoad());

    // A buffer that does not open with the runner block's mark fails at once.
    std::vector<uint8_t> save = Save();
    // Flipping one bit changes the mark whatever its first byte is.
    save[0] ^= 1;
    EXPECT_FALSE(Read(save));
    EXPECT_EQ(g_GameVariables.score, 12);
}

}  // namespace
