// Whole runs of small packed games that move between rooms, restart the room
// and the game, make rooms while they run, save and load the game and end
// with an exit code, all through the game's builtins as its code calls them.
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/instance.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/variable_access.h"
#include "runtime/world/instance_registry.h"
#include "runtime/world/room_lifecycle.h"
#include "runtime/world/run_state.h"

namespace {

std::vector<std::string> g_log;
int g_step = 0;
int32_t g_markerId = 0;

double Variable(CInstance* self, const char* name) {
    RValue value;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find(name), ARRAY_INDEX_NONE, &value);
    return RValue_ToReal(&value);
}
std::string Room() {
    return std::to_string(g_CurrentRoomIndex);
}

#define EVENT(name) void name([[maybe_unused]] CInstance* self, CInstance*, CCode*, RValue*)

EVENT(WalkerCreate) {
    g_log.push_back("create " + Room());
}
EVENT(WalkerGameStart) {
    g_log.push_back("game start " + Room());
}
EVENT(WalkerRoomStart) {
    g_log.push_back("start " + Room());
}
EVENT(WalkerStep) {
    g_log.push_back("step " + Room());
    switch (++g_step) {
        case 1: Call(self, "room_goto_next"); break;
        case 2: Call(self, "room_goto", {RValue(0.0)}); break;
        case 3: Call(self, "room_restart"); break;
        case 4: Call(self, "game_restart"); break;
        case 5: {
            RValue room = Call(self, "room_add");
            Call(self, "room_set_width", {room, RValue(200.0)});
            RValue id = Call(self, "room_instance_add", {room, RValue(7.0), RValue(8.0), RValue(1.0)});
            g_markerId = int32_t(id.v64 & 0xffffffff);
            Call(self, "room_goto", {room});
            // A later request in the same frame replaces an earlier one...
            Call(self, "room_goto", {room});
            break;
        }
    }
}
EVENT(GotoEmptyStep) {
    g_log.push_back("step " + Room());
    Call(self, "room_goto", {RValue(1.0)});
}
EVENT(MarkerCreate) {
    g_log.push_back("marker " + Room() + " id=" + std::to_string(int32_t(Variable(self, "id"))) +
                    " x=" + std::to_string(int(Variable(self, "x"))) + " y=" + std::to_string(int(Variable(self, "y"))) +
                    " width=" + std::to_string(int(Variable(self, "room_width"))));
}
EVENT(MarkerStep) {
    g_log.push_back("marker step");
    Call(self, "game_end", {RValue(3.0)});
    // ...but no room change replaces the game's end.
    Call(self, "room_goto", {RValue(0.0)});
}

// -- saving a kept room --
int32_t g_savedNext = 0, g_addedId = 0;
int g_phase = 0;
double g_reloadBuffer = -1;

double Own(CInstance* self, const char* name) {
    RValue value;
    Variable_GetValueDirect(self, Code_Variable_FindAllocSlot(name), ARRAY_INDEX_NONE, &value, false, false);
    // A variable never set counts from 0.
    return (value.kind & KIND_MASK) == VALUE_NUMBER ? value.val : 0;
}
void SetOwn(CInstance* self, const char* name, double number) {
    RValue value(number);
    Variable_SetValueDirect(self, Code_Variable_FindAllocSlot(name), ARRAY_INDEX_NONE, &value);
}
EVENT(KeeperStep) {
    double n = Own(self, "n") + 1;
    SetOwn(self, "n", n);
    g_log.push_back("keeper n=" + std::to_string(int(n)));
    Call(self, "room_goto", {RValue(1.0)});
}
EVENT(SaverStep) {
    switch (++g_phase) {
        case 1:
            g_log.push_back("save");
            g_savedNext = g_NextInstanceId;
            Call(self, "game_save", {::Text("slot.sav")});
            Call(self, "room_goto", {RValue(0.0)});
            break;
        case 2:
            // An instance made after the save takes the next id; the load
            // takes the game back to before it.
            Call(self, "instance_create_depth", {RValue(0.0), RValue(0.0), RValue(0.0), RValue(2.0)});
            g_log.push_back("load, made " + std::to_string(g_NextInstanceId - g_savedNext));
            Call(self, "game_load", {::Text("slot.sav")});
            break;
        case 3: {
            g_log.push_back("loaded room " + Room() + ", next " + std::to_string(g_NextInstanceId - g_savedNext));
            RValue id = Call(self, "room_instance_add", {RValue(1.0), RValue(4.0), RValue(5.0), RValue(2.0)});
            g_addedId = int32_t(id.v64 & 0xffffffff);
            Call(self, "room_goto", {RValue(0.0)});
            break;
        }
        default:
            g_log.push_back("end");
            Call(self, "game_end");
    }
}
// -- a saved game that carries the load room-change code --
int g_reloadPhase = 0;
void SetScore(CInstance* self, double score) {
    RValue value(score);
    Variable_BuiltIn_Set(self, Variable_BuiltIn_Find("score"), ARRAY_INDEX_NONE, &value);
}
EVENT(ReloaderStep) {
    switch (++g_reloadPhase) {
        case 1: {
            SetScore(self, 5);
            Call(self, "game_save", {::Text("back.sav")});
            // A save whose pending room change is the load code, made by
            // writing that code over the runner block's fourth word.
            SetScore(self, 9);
            RValue buffer = Call(self, "buffer_create", {RValue(1024.0), RValue(1.0), RValue(1.0)});
            g_reloadBuffer = RValue_ToReal(&buffer);
            Call(self, "game_save_buffer", {buffer});
            Call(self, "buffer_poke", {buffer, RValue(12.0), RValue(6.0), RValue(-300.0)});
            Call(self, "game_load", {::Text("back.sav")});
            break;
        }
        case 2:
            g_log.push_back("file score=" + std::to_string(int(Variable(self, "score"))));
            Call(self, "game_load_buffer", {RValue(g_reloadBuffer)});
            break;
        default:
            // The buffer's load set the code; the frame it ran in ended with
            // the file named by the last game_load queued again.
            g_log.push_back("after score=" + std::to_string(int(Variable(self, "score"))));
            Call(self, "game_end");
    }
}
// -- a room assigned from another, then entered --
int g_copiedFrames = 0;
constexpr int kPlacedId = 100001;
EVENT(CopiedCreate) {
    g_log.push_back("create " + Room());
}
EVENT(CopiedStep) {
    if (g_CurrentRoomIndex == 0) {
        // The assigned definition holds an instance made from room 0's data.
        Call(self, "room_assign", {RValue(1.0), RValue(0.0)});
        Call(self, "room_goto", {RValue(1.0)});
        return;
    }
    // Only the running room's instances: the definition's own one keeps the
    // placed id, which the room's instances give way to.
    if (g_copiedFrames == 0 && int(Variable(self, "id")) != kPlacedId)
        g_log.push_back("step " + Room() + " x=" + std::to_string(int(Variable(self, "x"))) +
                        " xscale=" + std::to_string(int(Variable(self, "image_xscale"))) +
                        " angle=" + std::to_string(int(Variable(self, "image_angle"))) +
                        " alpha=" + std::to_string(Variable(self, "image_alpha")));
}
EVENT(CopiedEndStep) {
    if (g_CurrentRoomIndex == 1 && ++g_copiedFrames == 2) Call(self, "game_end");
}
EVENT(AddedCreate) {
    if (int32_t(Variable(self, "id")) == g_addedId) g_log.push_back("added x=" + std::to_string(int(Variable(self, "x"))));
}

// -- the room's lists of active and deactivated instances across a restart --
int g_clearPhase = 0;
const CRoom* g_clearedRoom = nullptr;
bool g_sameRoomMemory = false;
EVENT(ClearerStep) {
    switch (++g_clearPhase) {
        case 1:
            // Everything goes; deactivating all then finds nothing live, and
            // the room's list of active instances is left empty and up to date.
            Call(self, "instance_destroy", {RValue(-3.0)});
            Call(self, "instance_deactivate_all", {RValue(0.0)});
            g_clearedRoom = g_pCurrentRoom;
            Call(self, "room_restart");
            break;
        case 2: {
            // The room made again: a list kept from before would leave the
            // new dot active.
            Call(self, "instance_deactivate_all", {RValue(1.0)});
            RValue dots = Call(self, "instance_number", {RValue(1.0)});
            RValue clearer = Call(self, "instance_number", {RValue(0.0)});
            g_log.push_back("dots " + std::to_string(int(RValue_ToReal(&dots))) + " clearers " +
                            std::to_string(int(RValue_ToReal(&clearer))));
            g_sameRoomMemory = g_pCurrentRoom == g_clearedRoom;
            Call(self, "game_end");
            break;
        }
    }
}

enum : uint32_t {
    CODE_WALKER_CREATE,
    CODE_WALKER_GAME_START,
    CODE_WALKER_ROOM_START,
    CODE_WALKER_STEP,
    CODE_MARKER_CREATE,
    CODE_MARKER_STEP,
    CODE_KEEPER_STEP,
    CODE_GOTO_EMPTY_STEP,
    CODE_SAVER_STEP,
    CODE_ADDED_CREATE,
    CODE_RELOADER_STEP,
    CODE_COPIED_CREATE,
    CODE_COPIED_STEP,
    CODE_COPIED_END_STEP,
    CODE_CLEARER_STEP,
    CODE_COUNT,
};
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_walker_Create_0", Code_EventAsEntry(WalkerCreate), nullptr},
    {"kxl_Object_obj_walker_Other_2", Code_EventAsEntry(WalkerGameStart), nullptr},
    {"kxl_Object_obj_walker_Other_4", Code_EventAsEntry(WalkerRoomStart), nullptr},
    {"kxl_Object_obj_walker_Step_0", Code_EventAsEntry(WalkerStep), nullptr},
    {"kxl_Object_obj_marker_Create_0", Code_EventAsEntry(MarkerCreate), nullptr},
    {"kxl_Object_obj_marker_Step_0", Code_EventAsEntry(MarkerStep), nullptr},
    {"kxl_Object_obj_keeper_Step_0", Code_EventAsEntry(KeeperStep), nullptr},
    {"kxl_Object_obj_goer_Step_0", Code_EventAsEntry(GotoEmptyStep), nullptr},
    {"kxl_Object_obj_saver_Step_0", Code_EventAsEntry(SaverStep), nullptr},
    {"kxl_Object_obj_added_Create_0", Code_EventAsEntry(AddedCreate), nullptr},
    {"kxl_Object_obj_reloader_Step_0", Code_EventAsEntry(ReloaderStep), nullptr},
    {"kxl_Object_obj_copied_Create_0", Code_EventAsEntry(CopiedCreate), nullptr},
    {"kxl_Object_obj_copied_Step_0", Code_EventAsEntry(CopiedStep), nullptr},
    {"kxl_Object_obj_copied_Step_2", Code_EventAsEntry(CopiedEndStep), nullptr},
    {"kxl_Object_obj_clearer_Step_0", Code_EventAsEntry(ClearerStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, CODE_COUNT, kNoRecords, kNoRecords, kEntries, nullptr};

RoomRecord RoomOf(const char* name, std::vector<RoomInstanceEntry> instances, bool persistent = false) {
    RoomRecord room;
    room.present = true;
    room.persistent = persistent;
    room.name = name;
    room.caption = "";
    room.instances = std::move(instances);
    return room;
}

class GameRoomRunTest : public ProgramRunTest {
protected:
    GameRoomRunTest() : ProgramRunTest("game_room_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_log.clear();
        g_step = 0;
        g_markerId = 0;
        g_savedNext = g_addedId = 0;
        g_phase = 0;
        g_reloadPhase = 0;
        g_reloadBuffer = -1;
        g_copiedFrames = 0;
        g_clearPhase = 0;
        g_clearedRoom = nullptr;
        g_sameRoomMemory = false;
    }

    // A game of the header, its objects and rooms, written as a file.
    std::string PackGame(GameHeader& header, std::vector<ObjectSource>& objects,
                         std::vector<RoomRecord>& rooms, const char* fileName) {
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_OBJT(writer, objects, header.version);
        Pack_ROOM(writer, rooms);
        return WriteGame(writer.Finish(), fileName);
    }
};

TEST_F(GameRoomRunTest, AGameMovesBetweenRoomsRestartsMakesARoomAndEndsWithItsCode) {
    std::vector<ObjectSource> objects{
        ObjectFromSpec({"obj_walker",
                        {{0, 0, CODE_WALKER_CREATE},
                         {7, 2, CODE_WALKER_GAME_START},
                         {7, 4, CODE_WALKER_ROOM_START},
                         {3, 0, CODE_WALKER_STEP}}}),
        ObjectFromSpec({"obj_marker", {{0, 0, CODE_MARKER_CREATE}, {3, 0, CODE_MARKER_STEP}}}),
    };
    std::vector<RoomRecord> rooms{RoomOf("rm_a", {InstanceOf(0)}), RoomOf("rm_b", {InstanceOf(0)})};
    GameHeader header = SmallHeader();
    header.gameName = "rooms";
    header.roomOrder = {0, 1};
    EXPECT_EQ(RunGame(PackGame(header, objects, rooms, "rooms.win")), 3);

    EXPECT_EQ(g_log, (std::vector<std::string>{
                         // The first room, then the next of the order.
                         "create 0", "game start 0", "start 0", "step 0",
                         "create 1", "start 1", "step 1",
                         // Back by room_goto; then the room restarts itself.
                         "create 0", "start 0", "step 0",
                         "create 0", "start 0", "step 0",
                         // The game restarts from its first room.
                         "create 0", "game start 0", "start 0", "step 0",
                         // The room made while the game runs, with the instance added to it.
                         "marker 2 id=" + std::to_string(g_markerId) + " x=7 y=8 width=200",
                         "marker step",
                     }));
    EXPECT_GT(g_markerId, 0);
    EXPECT_TRUE(Logged(HostConsole::Runner, "###game_end###3\n"));
    EXPECT_TRUE(Logged(HostConsole::Debug, "Unable to change room when exiting the game\n"));
}

TEST_F(GameRoomRunTest, ASavedGameBringsBackAKeptRoomItsInstancesAndTheIdCounter) {
    std::vector<ObjectSource> objects{
        ObjectFromSpec({"obj_keeper", {{3, 0, CODE_KEEPER_STEP}}}),
        ObjectFromSpec({"obj_saver", {{3, 0, CODE_SAVER_STEP}}}),
        ObjectFromSpec({"obj_added", {{0, 0, CODE_ADDED_CREATE}}}),
    };
    std::vector<RoomRecord> rooms{RoomOf("rm_kept", {InstanceOf(0, 100001)}, true),
                                  RoomOf("rm_play", {InstanceOf(1, 100002)})};
    GameHeader header = SmallHeader();
    header.gameName = "keeper";
    header.roomOrder = {0, 1};
    header.nextInstanceId = 100010;
    EXPECT_EQ(RunGame(PackGame(header, objects, rooms, "keeper.win")), 0);

    EXPECT_EQ(g_log, (std::vector<std::string>{
                         "keeper n=1", "save",
                         // The kept room wakes as it was left and goes on.
                         "keeper n=2", "load, made 1",
                         // The load puts back the room it was saved in and the id counter.
                         "loaded room 1, next 0",
                         // The kept room as it was saved: its instance counts on from 1.
                         "keeper n=2",
                         // The instance added to the room takes the id after the saved counter.
                         "added x=4", "end",
                     }));
    EXPECT_EQ(g_addedId, g_savedNext + 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(m_data.Dir() / "keeper" / "slot.sav"));
}

TEST_F(GameRoomRunTest, ASavedGameCarryingTheLoadCodeLoadsTheLastNamedFileAgain) {
    std::vector<ObjectSource> objects{ObjectFromSpec({"obj_reloader", {{3, 0, CODE_RELOADER_STEP}}})};
    std::vector<RoomRecord> rooms{RoomOf("rm_a", {InstanceOf(0)})};
    GameHeader header = SmallHeader();
    header.gameName = "reloader";
    header.roomOrder = {0};
    EXPECT_EQ(RunGame(PackGame(header, objects, rooms, "reloader.win")), 0);

    // The buffer's save holds score 9; the file's holds 5. Left at the
    // buffer's load, the game would go on with 9.
    EXPECT_EQ(g_log, (std::vector<std::string>{"file score=5", "after score=5"}));
    EXPECT_EQ(g_reloadPhase, 3);
}

TEST_F(GameRoomRunTest, ARoomBuiltFromAnAssignedDefinitionTakesCopiesOfItsInstancesWithTheirState) {
    std::vector<ObjectSource> objects{ObjectFromSpec(
        {"obj_copied", {{0, 0, CODE_COPIED_CREATE}, {3, 0, CODE_COPIED_STEP}, {3, 2, CODE_COPIED_END_STEP}}})};
    RoomInstanceEntry placed = InstanceOf(0, kPlacedId);
    placed.x = 30;
    placed.y = 40;
    placed.xscale = 2;
    placed.rotation = 45;
    placed.colour = 0x80ffffff;
    std::vector<RoomRecord> rooms{RoomOf("rm_a", {placed}), RoomOf("rm_b", {})};
    GameHeader header = SmallHeader();
    header.gameName = "assigned";
    header.roomOrder = {0, 1};
    header.nextInstanceId = 100010;
    EXPECT_EQ(RunGame(PackGame(header, objects, rooms, "assigned.win")), 0);

    // Room 1 makes its own instance from the room data it now shares (with
    // its create event), and copies the definition's one, which had none:
    // both steps see the placed scale, angle and alpha.
    const std::string placedState = " x=30 xscale=2 angle=45 alpha=" + std::to_string(128 / 255.0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"create 0", "create 1", "step 1" + placedState,
                                               "step 1" + placedState}));
}

// The lists of a room's active and deactivated instances are kept between
// calls and rebuilt when something changes them; the room's end marks them,
// so the room made again in the same memory deactivates its own instances.
TEST_F(GameRoomRunTest, ARoomMadeAgainDeactivatesItsOwnInstancesNotTheListItHadBefore) {
    std::vector<ObjectSource> objects{ObjectFromSpec({"obj_clearer", {{3, 0, CODE_CLEARER_STEP}}}),
                                      ObjectFromSpec({"obj_dot", {}})};
    std::vector<RoomRecord> rooms{RoomOf("rm_a", {InstanceOf(0), InstanceOf(1), InstanceOf(1)})};
    GameHeader header = SmallHeader();
    header.gameName = "clearer";
    header.roomOrder = {0};
    EXPECT_EQ(RunGame(PackGame(header, objects, rooms, "clearer.win")), 0);

    // Both dots deactivated, the clearer active again (notme).
    EXPECT_EQ(g_log, (std::vector<std::string>{"dots 0 clearers 1"}));
    // The fault needs the new room in the old one's memory, which the memory
    // manager hands back at once; a sanitizer build's allocator does not.
    if (!g_sameRoomMemory) std::printf("note: the room was made again elsewhere in memory\n");
}

// The error ends its game, and only that one: the same game run again in the
// process meets it and is ended by it again.
TEST_F(GameRoomRunTest, GoingToARoomTheGameDoesNotHaveIsAnErrorThatEndsIt) {
    std::vector<ObjectSource> objects{ObjectFromSpec({"obj_goer", {{3, 0, CODE_GOTO_EMPTY_STEP}}})};
    // Slot 1 of the room table holds no room.
    RoomRecord empty;
    std::vector<RoomRecord> rooms{RoomOf("rm_a", {InstanceOf(0)}), empty};
    GameHeader header = SmallHeader();
    header.gameName = "nowhere";
    header.roomOrder = {0};
    const std::string game = PackGame(header, objects, rooms, "nowhere.win");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        g_log.clear();
        g_capturedLines.clear();
        RunGame(game);

        EXPECT_EQ(g_log, (std::vector<std::string>{"step 0"}));
        bool reported = false;
        for (const CapturedLine& line : g_capturedLines)
            reported |= line.text.find("Unexisting room number: 1") != std::string::npos;
        EXPECT_TRUE(reported);
    }
}

}  // namespace
