// Whole runs of a packed game whose rooms carry layers from their data: the
// layers come up in depth order with their elements, the game's code reads
// and changes them through the layer builtins, an instance moves between
// layers within a frame, a layer made for another room is there when that
// room starts, and a travelling instance finds its layer's name again.
#include <json-c/json.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/core/object.h"
#include "runtime/script/script.h"
#include "runtime/world/game_object.h"
#include "tools/packgame/manifest_rooms.h"

namespace {

std::vector<std::string> g_log;
int g_steps = 0;

void Log(const std::string& line) {
    g_log.push_back(line);
}

std::string Show(const RValue& value) {
    if (value.Kind() == VALUE_STRING) return std::string("\"") + value.CStrOrEmpty() + "\"";
    if (value.Kind() == VALUE_ARRAY) {
        std::string text = "[";
        for (int i = 0; i < Array_Length(value.pArray); ++i)
            text += (i ? "," : "") + Show(*Array_ElementAt(value.pArray, i));
        return text + "]";
    }
    char number[32];
    std::snprintf(number, sizeof number, "%.10g", RValue_ToReal(&value));
    return number;
}

RValue Variable(CInstance* self, const char* name) {
    RValue value;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find(name), ARRAY_INDEX_NONE, &value);
    return value;
}
void SetVariable(CInstance* self, const char* name, RValue value) {
    Variable_BuiltIn_Set(self, Variable_BuiltIn_Find(name), ARRAY_INDEX_NONE, &value);
}

// Element ids the code finds in its first step and uses later.
double g_made = -1, g_sprite = -1;
RValue g_made_value;

#define EVENT(name) void name([[maybe_unused]] CInstance* self, CInstance*, CCode*, RValue*)

EVENT(ProbeCreate) {
    Log("all " + Show(Call(self, "layer_get_all")));
    Log("instances " + Show(Call(self, "layer_get_id", {Text("INSTANCES")})) + " mine " +
        Show(Variable(self, "layer")));
    Log("hidden visible " + Show(Call(self, "layer_get_visible", {Text("Hidden")})));
    RValue sprite = Call(self, "layer_sprite_get_id", {Text("Assets"), Text("SPR_DECO")});
    g_sprite = RValue_ToReal(&sprite);
    Log("sprite x " + Show(Call(self, "layer_sprite_get_x", {g_sprite})) + " blend " +
        Show(Call(self, "layer_sprite_get_blend", {g_sprite})));
    RValue background = Call(self, "layer_background_get_id", {Text("Background")});
    Log("background blend " + Show(Call(self, "layer_background_get_blend", {background})));
    RValue made = Call(self, "layer_create", {RValue(100)});
    g_made = RValue_ToReal(&made);
    Log("made " + Show(made) + " " + Show(Call(self, "layer_get_name", {made})) + " at 100 " +
        Show(Call(self, "layer_get_id_at_depth", {RValue(100)})));
    Call(self, "layer_x", {Text("Background"), RValue(10)});
    Call(self, "layer_hspeed", {Text("Background"), RValue(2)});
    // For the next room, whose data the layer builtins change meanwhile.
    Call(self, "layer_set_target_room", {RValue(1)});
    Call(self, "layer_create", {RValue(7), Text("Later")});
    Call(self, "layer_reset_target_room");
}

EVENT(ProbeStep) {
    ++g_steps;
    if (g_steps == 1) {
        Log("scrolled " + Show(Call(self, "layer_get_x", {Text("Background")})));
        // The probe's own element moves to the made layer within the step.
        RValue elements = Call(self, "layer_get_all_elements", {Text("Instances")});
        RValue element = *Array_ElementAt(elements.pArray, 0);
        Call(self, "layer_element_move", {element, RValue(g_made)});
        Log("moved " + Show(Variable(self, "layer")) + " has " +
            Show(Call(self, "layer_has_instance", {RValue(g_made), Variable(self, "id")})) + " type " +
            Show(Call(self, "layer_get_element_type", {element})));
        // A new depth puts it on a layer of the runtime's own once the step ends.
        SetVariable(self, "depth", RValue(500));
    } else if (g_steps == 2) {
        Log("by depth " + Show(Variable(self, "layer")) + " depth " + Show(Variable(self, "depth")) + " made left " +
            Show(Call(self, "layer_get_all_elements", {RValue(g_made)})));
        Call(self, "layer_destroy", {RValue(g_made)});
        Call(self, "layer_sprite_destroy", {RValue(g_sprite)});
        Log("after destroy " + Show(Call(self, "layer_exists", {RValue(g_made)})) + " " +
            Show(Call(self, "layer_sprite_exists", {Text("Assets"), RValue(g_sprite)})));
        SetVariable(self, "layer", Call(self, "layer_get_id", {Text("Instances")}));
        g_NewRoom = 1;  // as room_goto does
    } else {
        Log("room " + std::to_string(g_CurrentRoomIndex) + " later " +
            Show(Call(self, "layer_get_depth", {Text("Later")})) + " carried onto " +
            Show(Call(self, "layer_get_name", {Variable(self, "layer")})));
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}

// Saves the game with layers changed, changes them again and loads it back.
EVENT(SaverStep) {
    ++g_steps;
    if (g_steps == 1) {
        Call(self, "layer_x", {Text("Background"), RValue(7)});
        g_made = RValue_ToReal(&(g_made_value = Call(self, "layer_create", {RValue(5), Text("Saved")})));
        RValue sprite = Call(self, "layer_sprite_create", {RValue(g_made), RValue(3), RValue(4), RValue(0)});
        Call(self, "layer_sprite_angle", {sprite, RValue(30)});
        Call(self, "layer_tile_create",
             {RValue(g_made), RValue(1), RValue(2), RValue(0), RValue(0), RValue(0), RValue(8), RValue(8)});
        Call(self, "layer_add_instance", {RValue(g_made), Variable(self, "id")});
        Call(self, "game_save", {Text("slot.sav")});
    } else if (g_steps == 2) {
        Call(self, "layer_x", {Text("Background"), RValue(99)});
        Call(self, "layer_destroy", {RValue(g_made)});
        Call(self, "game_load", {Text("slot.sav")});
    } else {
        RValue elements = Call(self, "layer_get_all_elements", {Text("Saved")});
        std::string types;
        for (int i = 0; elements.Kind() == VALUE_ARRAY && i < Array_Length(elements.pArray); ++i)
            types += Show(Call(self, "layer_get_element_type", {*Array_ElementAt(elements.pArray, i)})) + " ";
        RValue sprite = *Array_ElementAt(elements.pArray, 2);
        auto sinceMade = [](RValue id) { return Show(RValue(RValue_ToReal(&id) - g_made)); };
        Log("x " + Show(Call(self, "layer_get_x", {Text("Background")})) + " saved " +
            sinceMade(Call(self, "layer_get_id", {Text("Saved")})) + " depth " +
            Show(Call(self, "layer_get_depth", {Text("Saved")})) + " types " + types + "angle " +
            Show(Call(self, "layer_sprite_get_angle", {sprite})) + " mine " + sinceMade(Variable(self, "layer")) +
            " new " + sinceMade(Call(self, "layer_create", {RValue(0)})));
        g_NewRoom = ROOM_CHANGE_END_GAME;
    }
}

enum : uint32_t { CODE_PROBE_CREATE, CODE_PROBE_STEP, CODE_SAVER_STEP, CODE_COUNT };
const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_probe_Create_0", Code_EventAsEntry(ProbeCreate), nullptr},
    {"kxl_Object_obj_probe_Step_0", Code_EventAsEntry(ProbeStep), nullptr},
    {"kxl_Object_obj_saver_Step_0", Code_EventAsEntry(SaverStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, CODE_COUNT, kNoRecords, kNoRecords, kEntries, nullptr};

RoomLayerSource Layer(const char* name, int32_t id, RoomLayerKind kind, int32_t depth) {
    RoomLayerSource layer;
    layer.name = name;
    layer.id = id;
    layer.kind = int32_t(kind);
    layer.depth = depth;
    return layer;
}

class LayerRunTest : public ProgramRunTest {
protected:
    LayerRunTest() : ProgramRunTest("layer_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_log.clear();
        g_steps = 0;
    }
};

TEST_F(LayerRunTest, RoomLayersFromDataAnswerTheLayerBuiltinsAndFollowTheirInstances) {
    ObjectSource probe = ObjectFromSpec({"obj_probe", {{0, 0, CODE_PROBE_CREATE}, {3, 0, CODE_PROBE_STEP}}});
    probe.persistent = true;

    // The room as a game's author writes it in the manifest.
    json_object* json = json_tokener_parse(R"({"index": 0, "name": "rm_first", "caption": "",
        "width": 160, "height": 120, "colour": 0, "instances": [{"id": 100001, "object": 0}],
        "layers": [
            {"name": "Background", "kind": "background", "id": 2, "depth": 300,
             "background": {"colour": 4281558681}},
            {"name": "Instances", "kind": "instances", "id": 3, "depth": 100, "instances": [100001]},
            {"name": "Assets", "kind": "assets", "id": 7, "depth": 100,
             "sprites": [{"name": "spr_deco", "index": 0, "x": 5, "colour": 2148676694}]},
            {"name": "Hidden", "kind": "instances", "id": 4, "depth": 50, "visible": false, "instances": []}]})");
    ASSERT_NE(json, nullptr);
    RoomRecord first;
    Manifest_ReadRoom(json, "rooms/rm_first.json", first);
    RoomRecord second = PlainRoom("rm_second", 160, 120, 0);
    GameHeader header = WindowHeader("layers", 160, 120);
    header.roomOrder = {0, 1};
    FormWriter writer;
    Pack_GEN8(writer, header);
    std::vector<ObjectSource> objects{probe};
    std::vector<RoomRecord> rooms{first, second};
    Pack_OBJT(writer, objects, header.version);
    Pack_ROOM(writer, rooms);

    std::vector<uint8_t> image = writer.Finish();
    json_object_put(json);

    EXPECT_EQ(RunGame(WriteGame(image, "layers.win")), 0);

    EXPECT_GT(g_made, 7);
    const std::string made = std::to_string(int(g_made));
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", unsigned(g_made));

    EXPECT_EQ(g_log, (std::vector<std::string>{
                         // Depth order; equal depths keep the data's order.
                         "all [4,3,7,2]",
                         "instances 3 mine 3",
                         "hidden visible 0",
                         "sprite x 5 blend 1193046",
                         "background blend 3368601",
                         // A layer made at run time takes an id above the data's
                         // (the first one of the run: the highest data id + 1), and
                         // is named after it in hexadecimal.
                         "made " + made + " \"_layer_" + hex + "\" at 100 [3,7," + made + "]",
                         "scrolled 12",
                         "moved " + made + " has 1 type 2",
                         // The runtime's own layers are not shown as the instance's layer.
                         "by depth -1 depth 500 made left []",
                         "after destroy 0 0",
                         "room 1 later 7 carried onto \"Instances\"",
                     }));
}

TEST_F(LayerRunTest, ASavedGameBringsItsRoomsLayersAndElementsBack) {
    ObjectSource saver = ObjectFromSpec({"obj_saver", {{3, 0, CODE_SAVER_STEP}}});
    RoomLayerSource background = Layer("Background", 2, RoomLayerKind::Background, 300);
    RoomLayerSource instances = Layer("Instances", 3, RoomLayerKind::Instances, 100);
    instances.instances = {100001};
    RoomRecord room = PlainRoom("rm_saved", 160, 120, 0);
    room.instances = {InstanceOf(0, 100001)};
    room.layers = {background, instances};
    GameHeader header = WindowHeader("layer_save", 160, 120);
    FormWriter writer;
    std::vector<ObjectSource> objects{saver};
    std::vector<RoomRecord> rooms{room};
    Pack_GEN8(writer, header);
    Pack_OBJT(writer, objects, header.version);
    Pack_ROOM(writer, rooms);

    EXPECT_EQ(RunGame(WriteGame(writer.Finish(), "layer_save.win")), 0);

    // The saved layer keeps its id; its sprite and tile come back after the
    // instance, which stands on it again; a layer made afterwards takes the
    // next id. (Ids are told from the saved layer's.)
    EXPECT_EQ(g_log, (std::vector<std::string>{"x 7 saved 0 depth 5 types 2 7 4 angle 30 mine 0 new 1"}));
}

}  // namespace
