// Whole runs of a packed game of two rooms through the real start-up: the
// order of creation events, room changes, a kept room, a travelling
// persistent instance, a room restart and a game restart, as the game's own
// code sees them.
#include <string>
#include <vector>

#include "runtime/core/instance.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/compiled_code.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

std::vector<std::string> g_log;
int g_steps = 0;

void Log(const std::string& line) {
    g_log.push_back(line);
}
std::string Id(CInstance* self) {
    return std::to_string(self->m_id);
}
double Number(const RValue& value) {
    RValue copy = value;
    return RValue_ToReal(&copy);
}
RValue Real(double value) {
    RValue result;
    result.val = value;
    result.kind = VALUE_NUMBER;
    return result;
}

#define EVENT(name) void name([[maybe_unused]] CInstance* self, CInstance*, CCode*, RValue*)

// Every instance reports its creation steps; the create event counts what it
// already sees of the room.
EVENT(PreCreate) {
    Log("pre-create " + Id(self));
}
EVENT(PreCreateCode) {
    Log("pre-create code " + Id(self));
}
EVENT(Create) {
    int all = int(Number(Call(self, "instance_number", {Real(-3)})));
    Log("create " + Id(self) + " sees " + std::to_string(all));
}
EVENT(CreationCode) {
    Log("creation code " + Id(self) + ((self->m_instanceFlags & INSTANCE_CREATED) ? " created" : ""));
}
EVENT(GameStart) {
    Log("game start " + Id(self));
}
// The kept room's own reporter moves at each room start, so a visit shows
// whether the room was kept as it was left.
EVENT(RoomStart) {
    Log("room start " + Id(self) + " x=" + std::to_string(int(self->m_x)));
    if (self->m_objectIndex == 2) self->m_x += 5;
}
EVENT(GameEnd) {
    Log("game end " + Id(self));
}
EVENT(RoomCode) {
    // Every instance of the room has had its creation events by now.
    int created = 0;
    for (CInstance* i = g_pCurrentRoom->m_pFirstActive; i; i = i->m_pNext)
        created += (i->m_instanceFlags & INSTANCE_CREATED) != 0;
    Log("room code " + std::to_string(g_CurrentRoomIndex) + " created " + std::to_string(created));
}
// The persistent instance drives the game from room to room.
EVENT(DriverStep) {
    int step = ++g_steps;
    self->m_y += 1;  // carried state
    Log("step " + std::to_string(step) + " room " + std::to_string(g_CurrentRoomIndex) + " driver " + Id(self) +
        " y=" + std::to_string(int(self->m_y)));
    switch (step) {
        case 1: Call(self, "room_goto", {Real(1)}); break;   // to the kept room
        case 2: Call(self, "room_goto", {Real(0)}); break;   // back: the first room is made afresh
        case 3: Call(self, "room_goto", {Real(1)}); break;   // the kept room as it was left
        case 4: Call(self, "room_restart"); break;           // the driver stays
        case 5: Call(self, "room_goto", {Real(0)}); break;
        case 6: Call(self, "room_restart"); break;           // a fresh first room; the driver stays
        case 7: Call(self, "game_restart"); break;           // the driver of this run is left behind
        default: Call(self, "game_end"); break;
    }
}

enum : uint32_t {
    CODE_PRE_CREATE,
    CODE_PRE_CREATE_CODE,
    CODE_CREATE,
    CODE_CREATION_CODE,
    CODE_GAME_START,
    CODE_ROOM_START,
    CODE_GAME_END,
    CODE_ROOM_CODE,
    CODE_DRIVER_STEP,
    CODE_COUNT,
};
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_any_PreCreate_0", Code_EventAsEntry(PreCreate), nullptr},
    {"kxl_Room_rm_any_PreCreate", Code_EventAsEntry(PreCreateCode), nullptr},
    {"kxl_Object_obj_any_Create_0", Code_EventAsEntry(Create), nullptr},
    {"kxl_Room_rm_any_InstanceCreate", Code_EventAsEntry(CreationCode), nullptr},
    {"kxl_Object_obj_any_Other_2", Code_EventAsEntry(GameStart), nullptr},
    {"kxl_Object_obj_any_Other_4", Code_EventAsEntry(RoomStart), nullptr},
    {"kxl_Object_obj_any_Other_3", Code_EventAsEntry(GameEnd), nullptr},
    {"kxl_Room_rm_any_Create", Code_EventAsEntry(RoomCode), nullptr},
    {"kxl_Object_obj_driver_Step_0", Code_EventAsEntry(DriverStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, CODE_COUNT, kNoRecords, kNoRecords, kEntries, nullptr};

// The event types the fixtures use.
enum : uint32_t { TYPE_CREATE = 0, TYPE_STEP = 3, TYPE_OTHER = 7, TYPE_PRE_CREATE = 14 };

ObjectSource Object(const char* name, std::vector<std::pair<uint32_t, EventSource>> events) {
    ObjectSource object;
    object.present = true;
    object.name = name;
    object.events.resize(15);
    for (auto& [type, event] : events) object.events[type].push_back(event);
    return object;
}

// An object that reports its creation, the game start and end and its room starts.
ObjectSource Reporter(const char* name, std::vector<std::pair<uint32_t, EventSource>> more = {}) {
    std::vector<std::pair<uint32_t, EventSource>> events{
        {TYPE_PRE_CREATE, Handler(0, CODE_PRE_CREATE)}, {TYPE_CREATE, Handler(0, CODE_CREATE)},
        {TYPE_OTHER, Handler(2, CODE_GAME_START)},      {TYPE_OTHER, Handler(4, CODE_ROOM_START)},
        {TYPE_OTHER, Handler(3, CODE_GAME_END)},
    };
    events.insert(events.end(), more.begin(), more.end());
    return Object(name, events);
}

RoomInstanceEntry Entry(int32_t object, int32_t id, bool withCode = true) {
    RoomInstanceEntry entry;
    entry.x = 10;
    entry.y = 20;
    entry.object = object;
    entry.id = id;
    if (withCode) {
        entry.preCreateCode = CODE_PRE_CREATE_CODE;
        entry.creationCode = CODE_CREATION_CODE;
    }
    return entry;
}

RoomRecord Room(const char* name, std::vector<RoomInstanceEntry> instances, bool persistent) {
    RoomRecord room;
    room.present = true;
    room.name = name;
    room.caption = "";
    room.persistent = persistent;
    room.creationCode = CODE_ROOM_CODE;
    room.instances = std::move(instances);
    return room;
}

class RoomRunTest : public ProgramRunTest {
protected:
    RoomRunTest() : ProgramRunTest("room_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_log.clear();
        g_steps = 0;
    }

    std::string PackTwoRooms(std::vector<RoomRecord> rooms) const {
        GameHeader header = SmallHeader();
        header.gameName = "rooms";
        header.windowWidth = 160;
        header.windowHeight = 120;
        header.roomOrder = {0, 1};
        std::vector<ObjectSource> objects{
            Reporter("obj_driver", {{TYPE_STEP, Handler(0, CODE_DRIVER_STEP)}}),
            Reporter("obj_plain"),
            Reporter("obj_kept"),
        };
        objects[0].persistent = true;
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_OBJT(writer, objects, header.version);
        Pack_ROOM(writer, rooms);
        return WriteGame(writer.Finish(), "rooms.win");
    }
};

using Lines = std::vector<std::string>;

// The creation steps of one room-data instance, in their order.
Lines Created(const std::string& id, int sees) {
    return {"pre-create " + id, "pre-create code " + id, "create " + id + " sees " + std::to_string(sees),
            "creation code " + id};
}

Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(RoomRunTest, TwoRoomsCreateInOrderChangeKeepCarryAndRestart) {
    // The first room: the persistent driver, an instance of each other kind
    // and an entry of no object. The second, kept room: two instances and an
    // entry under the driver's id, which the travelling driver takes.
    std::string game = PackTwoRooms({
        Room("rm_first", {Entry(0, 100001), Entry(1, 100002), Entry(-1, 100003), Entry(2, 100004)}, false),
        Room("rm_kept", {Entry(2, 100011), Entry(1, 100012, false), Entry(0, 100001)}, true),
    });

    EXPECT_EQ(RunGame(game), 0);

    Lines firstRoom = Join({Created("100001", 3), Created("100002", 3), Created("100004", 3)});
    Lines firstStarts = {"room start 100001 x=10", "room start 100002 x=10", "room start 100004 x=10"};
    Lines expected = Join({
        // Every instance exists before the first event; each one's steps run
        // in full before the next one's; then game start, room code, room start.
        firstRoom,
        {"game start 100001", "game start 100002", "game start 100004", "room code 0 created 3"},
        firstStarts,
        {"step 1 room 0 driver 100001 y=21"},
        // The kept room: the driver arrives first; its own entry under the
        // driver's id makes nothing and runs nothing.
        Created("100011", 3),
        {"pre-create 100012", "create 100012 sees 3", "room code 1 created 3", "room start 100001 x=10",
         "room start 100011 x=10", "room start 100012 x=10", "step 2 room 1 driver 100001 y=22"},
        // Back to the first room, made afresh: the driver's entry gives way to it.
        Created("100002", 3),
        Created("100004", 3),
        {"room code 0 created 3", "room start 100001 x=10", "room start 100002 x=10", "room start 100004 x=10",
         "step 3 room 0 driver 100001 y=23"},
        // The kept room as it was left (its mover moved at its room start): no
        // creation events again, its room start does run.
        {"room start 100001 x=10", "room start 100011 x=15", "room start 100012 x=10",
         "step 4 room 1 driver 100001 y=24"},
        // A room restart of the kept room keeps everything, the driver too.
        {"room start 100001 x=10", "room start 100011 x=20", "room start 100012 x=10",
         "step 5 room 1 driver 100001 y=25"},
        Created("100002", 3),
        Created("100004", 3),
        {"room code 0 created 3", "room start 100001 x=10", "room start 100002 x=10", "room start 100004 x=10",
         "step 6 room 0 driver 100001 y=26"},
        // A room restart of a room made afresh: the driver is carried over.
        Created("100002", 3),
        Created("100004", 3),
        {"room code 0 created 3", "room start 100001 x=10", "room start 100002 x=10", "room start 100004 x=10",
         "step 7 room 0 driver 100001 y=27"},
        // The game restarts: game end, then the first room from nothing; the
        // old driver is not carried, a new one is made from the room data.
        {"game end 100001", "game end 100002", "game end 100004"},
        firstRoom,
        {"game start 100001", "game start 100002", "game start 100004", "room code 0 created 3"},
        firstStarts,
        {"step 8 room 0 driver 100001 y=21"},
        {"game end 100001", "game end 100002", "game end 100004"},
    });
    EXPECT_EQ(g_log, expected);
}

}  // namespace
