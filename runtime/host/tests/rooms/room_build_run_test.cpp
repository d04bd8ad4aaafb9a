// Rooms, objects, scripts and timelines made and used by a script in a whole
// run of a packed game. The builder makes a room, sizes it, puts a visitor in
// it and goes there; the visitor then copies that room and goes on to the
// copy, where it runs a timeline it built.
// Where each visitor was created, in which room and of what size, and what
// the script and object builtins answered are what a player would see.
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/instance.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/instance_variables.h"
#include "runtime/script/script.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

enum Object : int32_t { kBuilder, kVisitor };

struct Visit {
    int32_t room, roomWidth, roomHeight, id;
    float x, y;
};

struct Seen {
    double builtRoom = -1, copiedRoom = -1, scriptSum = 0, addedObject = -1;
    int64_t placedReference = 0;
    std::string builtName, addedObjectName, scriptName;
    std::vector<Visit> visits;
    int visitorSteps = 0;
    std::vector<int> ticks;  // the visitor steps taken when a moment ran
    std::string timelineFound, textureGroupReady, textureGroupTextures;
    double timelineType = -1;
} g_seen;

double Number(const RValue& value) {
    return RValue_ToReal(&value);
}

RValue& Tick(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_seen.ticks.push_back(g_seen.visitorSteps);
    return result;
}

RValue& AddTwo(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
    result = argc == 2 ? Number(*args[0]) + Number(*args[1]) : -1.0;
    return result;
}

void BuilderCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue room = Call(self, "room_add");
    g_seen.builtRoom = Number(room);
    g_seen.builtName = Call(self, "room_get_name", {room}).CStrOrEmpty();
    Call(self, "room_set_width", {room, RValue(320.0)});
    Call(self, "room_set_height", {room, RValue(240.0)});
    RValue visitor = Call(self, "asset_get_index", {Text("obj_visitor")});
    RValue placed = Call(self, "room_instance_add", {room, RValue(40.0), RValue(50.0), visitor});
    g_seen.placedReference = placed.v64;

    RValue sum = Call(self, "script_execute", {Call(self, "asset_get_index", {Text("scr_add_two")}), RValue(3.0),
                                              RValue(4.0)});
    g_seen.scriptSum = Number(sum);
    g_seen.scriptName = Call(self, "script_get_name", {RValue(100000.0)}).CStrOrEmpty();
    RValue object = Call(self, "object_add");
    g_seen.addedObject = double(uint32_t(object.v64));
    g_seen.addedObjectName = Call(self, "object_get_name", {object}).CStrOrEmpty();
    Call(self, "room_goto", {room});
}

void VisitorCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    g_seen.visits.push_back({g_CurrentRoomIndex, g_pCurrentRoom->m_width, g_pCurrentRoom->m_height, self->m_id,
                             self->m_x, self->m_y});
    if (g_seen.visits.size() != 2) return;
    // In the copy: a timeline of two moments, two steps apart, run by this visitor.
    RValue timeline = Call(self, "timeline_add");
    RValue tick = Call(self, "asset_get_index", {Text("scr_tick")});
    Call(self, "timeline_moment_add_script", {timeline, RValue(2.0), tick});
    Call(self, "timeline_moment_add_script", {timeline, RValue(0.0), tick});
    RValue found = Call(self, "asset_get_index", {Call(self, "timeline_get_name", {timeline})});
    char text[48];
    std::snprintf(text, sizeof text, "%x:%u", unsigned(uint64_t(found.v64) >> 32), unsigned(uint32_t(found.v64)));
    g_seen.timelineFound = text;
    g_seen.timelineType = Number(Call(self, "asset_get_type", {Call(self, "timeline_get_name", {timeline})}));
    RValue on(1.0);
    SV_TimelineIndex(self, 0, &timeline);
    SV_TimelineRunning(self, 0, &on);
    // A game without texture groups of that name.
    g_seen.textureGroupReady = std::to_string(int(Number(Call(self, "texture_is_ready", {Text("grp")}))));
    g_seen.textureGroupTextures =
        std::to_string(Array_Length(Call(self, "texturegroup_get_textures", {Text("grp")}).pArray));
}

void VisitorStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (++g_seen.visitorSteps == 1) {
        RValue copy = Call(self, "room_duplicate", {RValue(double(g_CurrentRoomIndex))});
        g_seen.copiedRoom = Number(copy);
        Call(self, "room_goto", {copy});
    } else if (g_seen.visitorSteps == 5) {
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}

NameIdRecord g_addTwoRef{"kxl_Script_scr_add_two", 0}, g_tickRef{"kxl_Script_scr_tick", 0};
const CompiledScriptEntry kEntries[] = {
    {"kxl_Script_scr_add_two", AddTwo, &g_addTwoRef},
    {"kxl_Script_scr_tick", Tick, &g_tickRef},
    {"kxl_Object_obj_builder_Create_0", Code_EventAsEntry(BuilderCreate), nullptr},
    {"kxl_Object_obj_visitor_Create_0", Code_EventAsEntry(VisitorCreate), nullptr},
    {"kxl_Object_obj_visitor_Step_0", Code_EventAsEntry(VisitorStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 5, kNoRecords, kNoRecords, kEntries, nullptr};

class RoomBuildRunTest : public ProgramRunTest {
protected:
    RoomBuildRunTest() : ProgramRunTest("room_build_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }
};

TEST_F(RoomBuildRunTest, ARoomMadeAtRunTimeIsEnteredWithTheInstancesPutInIt) {
    GameSpec game;
    game.name = "room_build";
    game.room = "rm_start";
    game.objects = {{"obj_builder", {{0, 0, 2}}}, {"obj_visitor", {{0, 0, 3}, {3, 0, 4}}}};
    game.extraChunks = [](FormWriter& writer) {
        std::vector<ScriptSource> scripts{{true, "kxl_Script_scr_add_two", 0}, {true, "kxl_Script_scr_tick", 1}};
        Pack_SCPT(writer, scripts);
    };
    ASSERT_EQ(RunGame(PackOneRoomGame(game)), 0);

    EXPECT_EQ(g_seen.builtRoom, 1);
    EXPECT_EQ(g_seen.builtName, "__newroom1");
    EXPECT_EQ(uint64_t(g_seen.placedReference) >> 32, uint64_t(REFTYPE_INSTANCE));
    EXPECT_EQ(g_seen.scriptSum, 7);
    EXPECT_EQ(g_seen.scriptName, "scr_add_two");
    EXPECT_GE(g_seen.addedObject, 2);
    EXPECT_EQ(g_seen.addedObjectName, "__QVInternalObject__" + std::to_string(int(g_seen.addedObject)));
    EXPECT_EQ(g_seen.copiedRoom, 2);

    ASSERT_EQ(g_seen.visits.size(), 2u);
    const Visit& first = g_seen.visits[0];
    EXPECT_EQ(first.room, 1);
    EXPECT_EQ(first.roomWidth, 320);
    EXPECT_EQ(first.roomHeight, 240);
    EXPECT_EQ(first.x, 40);
    EXPECT_EQ(first.y, 50);
    EXPECT_EQ(first.id, int32_t(uint32_t(g_seen.placedReference)));
    // The copy has the room's size and its visitor.
    const Visit& second = g_seen.visits[1];
    EXPECT_EQ(second.room, 2);
    EXPECT_EQ(second.roomWidth, 320);
    EXPECT_EQ(second.x, 40);
    EXPECT_EQ(second.y, 50);

    // The timeline is found by its name and its moments ran two steps apart.
    EXPECT_EQ(g_seen.timelineFound, "1000008:0");
    EXPECT_EQ(g_seen.timelineType, 8);
    ASSERT_EQ(g_seen.ticks.size(), 2u);
    EXPECT_EQ(g_seen.ticks[1] - g_seen.ticks[0], 2);
    EXPECT_EQ(g_seen.textureGroupReady, "0");
    EXPECT_EQ(g_seen.textureGroupTextures, "0");
}

}  // namespace
