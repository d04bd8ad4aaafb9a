// Whole runs of small packed games through the real start-up and run cycle:
// instances move and animate by themselves, persistent instances travel from
// room to room while a kept room sleeps, and a saved game comes back.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/io/load_save.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script.h"
#include "runtime/script/variable_access.h"
#include "runtime/world/game_object.h"
#include "runtime/world/run_world.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_log;
int g_frames = 0;

void Log(const std::string& line) {
    g_log.push_back(line);
}

// What the game's code does: reads and writes variables through the variable
// glue, and calls builtins by name.
RValue Get(CInstance* self, const char* name) {
    RValue value;
    int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0)
        Variable_BuiltIn_Get(self, builtin, ARRAY_INDEX_NONE, &value);
    else
        Variable_GetValueDirect(self, Code_Variable_FindAllocSlot(name), ARRAY_INDEX_NONE, &value, false, false);
    return value;
}
double Number(CInstance* self, const char* name) {
    RValue value = Get(self, name);
    return RValue_ToReal(&value);
}
void Set(CInstance* self, const char* name, RValue value) {
    int builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0)
        Variable_BuiltIn_Set(self, builtin, ARRAY_INDEX_NONE, &value);
    else
        Variable_SetValueDirect(self, Code_Variable_FindAllocSlot(name), ARRAY_INDEX_NONE, &value);
}
void SetText(CInstance* self, const char* name, const char* text) {
    RValue value;
    RValue_SetString(&value, text);
    Set(self, name, value);
}
void Call(const char* builtin, CInstance* self, RValue argument) {
    const RFunction* function = Code_Function_Entry(Code_Function_FindBuiltin(builtin));
    ASSERT_NE(function, nullptr) << builtin << " is not registered";
    RValue result;
    function->m_routine(result, self, self, 1, &argument);
}
std::string Fmt(double number) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", number);
    return text;
}

// Compiled code of the fixtures, and its table. The games below name entries
// by their index here.
#define EVENT(name) void name([[maybe_unused]] CInstance* self, CInstance*, CCode*, RValue*)

// -- moving and animating --
int g_animationEnds = 0;
EVENT(MoverCreate) {
    Set(self, "speed", 2);  // direction 0: to the right
    Set(self, "gravity", 0.5);
}
EVENT(MoverEndStep) {
    if (++g_frames < 4) return;
    Log("x=" + Fmt(Number(self, "x")) + " y=" + Fmt(Number(self, "y")) + " xprevious=" +
        Fmt(Number(self, "xprevious")) + " image_index=" + Fmt(Number(self, "image_index")) +
        " id=" + Fmt(Number(self, "id")));
    g_NewRoom = ROOM_CHANGE_END_GAME;  // as game_end does
}
EVENT(MoverAnimationEnd) {
    ++g_animationEnds;
}

// -- travelling --
int g_travellerCreates = 0, g_counterCreates = 0;
EVENT(TravellerCreate) {
    ++g_travellerCreates;
    Set(self, "hspeed", 1);
}
EVENT(TravellerStep) {
    Log("T" + std::to_string(g_CurrentRoomIndex));
    int step = ++g_frames;
    if (step == 2 || step == 6) g_NewRoom = 1;  // as room_goto does
    if (step == 4) g_NewRoom = 0;
    if (step == 8) g_NewRoom = ROOM_CHANGE_END_GAME;
}
EVENT(TravellerGameEnd) {
    Log("end T x=" + Fmt(Number(self, "x")) + " id=" + Fmt(Number(self, "id")));
}
EVENT(CounterCreate) {
    ++g_counterCreates;
}
EVENT(CounterStep) {
    Log("C" + std::to_string(g_CurrentRoomIndex));
}

// -- restarting --
EVENT(RestarterStep) {
    // The instances the collector must keep, the room's among them.
    Log("R" + Fmt(Number(self, "id")) + " roots=" + std::to_string(g_GCRootContainer->Count()));
    int step = ++g_frames;
    if (step == 2) g_NewRoom = ROOM_CHANGE_RESTART;  // as game_restart does
    if (step == 4) g_NewRoom = ROOM_CHANGE_END_GAME;
}

// -- saving and loading --
int g_loads = 0;
std::vector<int> g_saveBuiltins;  // their indices in the builtin table
EVENT(SaverCreate) {
    Set(self, "hspeed", 1);
    Set(self, "steps", 0);
}
EVENT(SaverStep) {
    int steps = int(Number(self, "steps")) + 1;
    Set(self, "steps", steps);
    Log("S room=" + std::to_string(g_CurrentRoomIndex) + " score=" + Fmt(Number(self, "score")) +
        " lives=" + GameVariables_CaptionLives() + " x=" + Fmt(Number(self, "x")) + " steps=" + std::to_string(steps));
    if (g_loads > 0) {
        g_NewRoom = ROOM_CHANGE_END_GAME;
    } else if (steps == 1) {
        for (const char* name : {"game_load", "game_save", "game_save_buffer", "game_load_buffer", "game_change"})
            g_saveBuiltins.push_back(Code_Function_FindBuiltin(name));
        Set(self, "score", 10);
        SetText(self, "caption_lives", "Vite");
        RValue name;
        RValue_SetString(&name, "slots/one.sav");
        Call("game_save", self, name);
    } else if (steps == 2) {
        Set(self, "score", 99);
        SetText(self, "caption_lives", "Cambiato");
        g_NewRoom = 1;
    }
}
EVENT(LoaderStep) {
    Log("L room=" + std::to_string(g_CurrentRoomIndex) + " score=" + Fmt(Number(self, "score")) +
        " lives=" + GameVariables_CaptionLives());
    ++g_loads;
    RValue name;
    RValue_SetString(&name, "slots/one.sav");
    Call("game_load", self, name);
    // A second load in the same step waits for nothing: the first is queued.
    Call("game_load", self, name);
}

enum : uint32_t {
    CODE_MOVER_CREATE,
    CODE_MOVER_END_STEP,
    CODE_MOVER_ANIMATION_END,
    CODE_TRAVELLER_CREATE,
    CODE_TRAVELLER_STEP,
    CODE_TRAVELLER_GAME_END,
    CODE_COUNTER_CREATE,
    CODE_COUNTER_STEP,
    CODE_RESTARTER_STEP,
    CODE_SAVER_CREATE,
    CODE_SAVER_STEP,
    CODE_LOADER_STEP,
    CODE_COUNT,
};
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_mover_Create_0", Code_EventAsEntry(MoverCreate), nullptr},
    {"kxl_Object_obj_mover_Step_2", Code_EventAsEntry(MoverEndStep), nullptr},
    {"kxl_Object_obj_mover_Other_7", Code_EventAsEntry(MoverAnimationEnd), nullptr},
    {"kxl_Object_obj_traveller_Create_0", Code_EventAsEntry(TravellerCreate), nullptr},
    {"kxl_Object_obj_traveller_Step_0", Code_EventAsEntry(TravellerStep), nullptr},
    {"kxl_Object_obj_traveller_Other_3", Code_EventAsEntry(TravellerGameEnd), nullptr},
    {"kxl_Object_obj_counter_Create_0", Code_EventAsEntry(CounterCreate), nullptr},
    {"kxl_Object_obj_counter_Step_0", Code_EventAsEntry(CounterStep), nullptr},
    {"kxl_Object_obj_restarter_Step_0", Code_EventAsEntry(RestarterStep), nullptr},
    {"kxl_Object_obj_saver_Create_0", Code_EventAsEntry(SaverCreate), nullptr},
    {"kxl_Object_obj_saver_Step_0", Code_EventAsEntry(SaverStep), nullptr},
    {"kxl_Object_obj_loader_Step_0", Code_EventAsEntry(LoaderStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, CODE_COUNT, kNoRecords, kNoRecords, kEntries, nullptr};

ObjectSource Object(const char* name, std::vector<std::pair<uint32_t, EventSource>> events) {
    ObjectSource object;
    object.present = true;
    object.name = name;
    object.events.resize(EVENT_TYPE_COUNT);
    for (auto& [type, event] : events) object.events[type].push_back(event);
    return object;
}

RoomRecord Room(const char* name, std::vector<RoomInstanceEntry> instances, bool persistent = false) {
    RoomRecord room;
    room.present = true;
    room.name = name;
    room.caption = "";
    room.persistent = persistent;
    room.instances = std::move(instances);
    return room;
}

RoomInstanceEntry Instance(int32_t object, int32_t id, int32_t x = 10, int32_t y = 20) {
    RoomInstanceEntry entry;
    entry.x = x;
    entry.y = y;
    entry.object = object;
    entry.id = id;
    return entry;
}

// One sprite of three frames that advances one frame per game frame, until
// the sprites themselves are loaded from the game data.
bool ThreeFrameSprite(int32_t sprite, CInstanceSpriteInfo* info) {
    if (sprite != 0) return false;
    *info = CInstanceSpriteInfo{3, 16, 16, 0, 0};
    return true;
}

class WorldRunTest : public ProgramRunTest {
protected:
    WorldRunTest() : ProgramRunTest("world_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        m_savedServices = g_InstanceServices;
        g_log.clear();
        g_frames = g_animationEnds = g_travellerCreates = g_counterCreates = g_loads = 0;
        g_saveBuiltins.clear();
    }
    void TearDown() override {
        g_InstanceServices = m_savedServices;
        ProgramRunTest::TearDown();
    }

    static std::vector<uint8_t> Pack(GameHeader header, std::vector<ObjectSource> objects,
                                     std::vector<RoomRecord> rooms) {
        FormWriter writer;
        Pack_GEN8(writer, header);
        Pack_OBJT(writer, objects, header.version);
        Pack_ROOM(writer, rooms);
        return writer.Finish();
    }
    static GameHeader Header(const char* name, std::vector<uint32_t> order) {
        GameHeader header = SmallHeader();
        header.gameName = name;
        header.windowWidth = 160;
        header.windowHeight = 120;
        header.roomOrder = std::move(order);
        return header;
    }
    int Run(const std::vector<uint8_t>& image) { return RunGame(WriteGame(image, "game.win")); }

    CInstanceServices m_savedServices{};
};

TEST_F(WorldRunTest, AnInstanceWithSpeedMovesFallsAndAnimatesEveryFrame) {
    g_InstanceServices.spriteInfo = ThreeFrameSprite;
    ObjectSource mover = Object("obj_mover", {{EVENT_CREATE, Handler(0, CODE_MOVER_CREATE)},
                                              {EVENT_STEP, Handler(2, CODE_MOVER_END_STEP)},
                                              {EVENT_OTHER, Handler(7, CODE_MOVER_ANIMATION_END)}});
    mover.spriteWord = 0;
    GameHeader header = Header("mover", {0});
    header.nextInstanceId = 100500;
    // The room data gives no id of its own: the instance takes the header's next one.
    std::vector<uint8_t> image = Pack(header, {mover}, {Room("rm_only", {Instance(0, 0)})});

    EXPECT_EQ(Run(image), 0);

    // Four frames: two to the right and gravity's 0.5 more downwards each
    // frame (0.5 + 1 + 1.5 + 2); frames 1, 2, 0 (wrapping once), 1.
    EXPECT_EQ(g_log, (std::vector<std::string>{"x=18 y=25 xprevious=16 image_index=1 id=100501"}));
    EXPECT_EQ(g_animationEnds, 1);
}

TEST_F(WorldRunTest, PersistentInstancesTravelAndAKeptRoomSleepsUntilItIsEnteredAgain) {
    ObjectSource traveller = Object("obj_traveller", {{EVENT_CREATE, Handler(0, CODE_TRAVELLER_CREATE)},
                                                      {EVENT_STEP, Handler(0, CODE_TRAVELLER_STEP)},
                                                      {EVENT_OTHER, Handler(3, CODE_TRAVELLER_GAME_END)}});
    traveller.persistent = true;
    ObjectSource counter = Object("obj_counter", {{EVENT_CREATE, Handler(0, CODE_COUNTER_CREATE)},
                                                  {EVENT_STEP, Handler(0, CODE_COUNTER_STEP)}});
    // The traveller starts in a room that is made afresh each visit; the
    // counter lives in a kept room.
    std::vector<uint8_t> image =
        Pack(Header("travel", {0, 1}), {traveller, counter},
             {Room("rm_start", {Instance(0, 100001)}), Room("rm_kept", {Instance(1, 100002)}, true)});

    EXPECT_EQ(Run(image), 0);

    // Frames: start, start (to the kept room), kept, kept (back), start again
    // (its own traveller gives way to the one that came back), start, kept
    // (the counter wakes), kept (the game ends). The counter never steps while
    // its room is left, and nothing is created twice.
    EXPECT_EQ(g_log, (std::vector<std::string>{"T0", "T0", "T1", "C1", "T1", "T0", "T0", "T1", "C1", "T1",
                                                "end T x=14 id=100001"}));
    EXPECT_EQ(g_travellerCreates, 1);
    EXPECT_EQ(g_counterCreates, 1);
}

TEST_F(WorldRunTest, ARestartLeavesNoPersistentInstanceOfTheOldRunBehind) {
    ObjectSource restarter = Object("obj_restarter", {{EVENT_STEP, Handler(0, CODE_RESTARTER_STEP)}});
    restarter.persistent = true;
    std::vector<uint8_t> image = Pack(Header("restart", {0}), {restarter}, {Room("rm_only", {Instance(0, 100001)})});

    EXPECT_EQ(Run(image), 0);

    // After the restart the room makes its instance again, under its own id:
    // the old one neither steps, nor holds the id, nor stays rooted.
    ASSERT_EQ(g_log.size(), 4u);
    EXPECT_EQ(g_log[0].substr(0, 8), "R100001 ");
    EXPECT_EQ(g_log, std::vector<std::string>(4, g_log[0]));
}

TEST_F(WorldRunTest, ASavedGameComesBackAtTheNextFrameWithItsRoomScoreCaptionAndInstances) {
    ScopedDataHome home("orvena_world_save");
    ObjectSource saver = Object("obj_saver", {{EVENT_CREATE, Handler(0, CODE_SAVER_CREATE)},
                                              {EVENT_STEP, Handler(0, CODE_SAVER_STEP)}});
    ObjectSource loader = Object("obj_loader", {{EVENT_STEP, Handler(0, CODE_LOADER_STEP)}});
    std::vector<uint8_t> image = Pack(Header("saver", {0, 1}), {saver, loader},
                                      {Room("rm_play", {Instance(0, 100001)}), Room("rm_menu", {Instance(1, 100002)})});

    EXPECT_EQ(Run(image), 0);

    // Saved in the first frame (before the first move); changed and left in
    // the second; loaded in the third; back as saved in the fourth, where the
    // step count saved with the instance goes on from 1.
    EXPECT_EQ(g_log, (std::vector<std::string>{"S room=0 score=0 lives= x=10 steps=1",
                                                "S room=0 score=10 lives=Vite x=11 steps=2",
                                                "L room=1 score=99 lives=Cambiato",
                                                "S room=0 score=10 lives=Vite x=10 steps=2"}));
    EXPECT_TRUE(Logged(HostConsole::Debug, "WARNING: Load game being ignored due to load game already queued\n"));
    EXPECT_TRUE(fs::is_regular_file(home.Dir() / "saver" / "slots" / "one.sav"));
    // The game module registers them in its order.
    ASSERT_EQ(g_saveBuiltins.size(), 5u);
    EXPECT_GE(g_saveBuiltins[0], 0);
    EXPECT_TRUE(std::is_sorted(g_saveBuiltins.begin(), g_saveBuiltins.end()));
}

}  // namespace
