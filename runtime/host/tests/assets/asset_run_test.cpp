// Assets found by name and tagged in a whole run of a packed game. The game
// holds an object and a path of one name, a script and the room of one name,
// and a tag table; the probe's create event asks after them the way a
// program does and changes the tags, and what it was told is checked.
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"

namespace {

enum Object : int32_t { kProbe, kTwin };

// A value as the test reads it back: a number, a reference "ref:<type>:<index>",
// a text in quotes, or an array in brackets.
std::string Shown(const RValue& value) {
    switch (value.Kind()) {
    case VALUE_REF: {
        char text[64];
        std::snprintf(text, sizeof text, "ref:%x:%u", unsigned(uint64_t(value.v64) >> 32), unsigned(uint32_t(value.v64)));
        return text;
    }
    case VALUE_STRING:
        return std::string("\"") + value.CStrOrEmpty() + "\"";
    case VALUE_ARRAY: {
        std::string text = "[";
        for (int i = 0; value.pArray && i < Array_Length(value.pArray); ++i)
            text += (i ? "," : "") + Shown(*Array_ElementAt(value.pArray, i));
        return text + "]";
    }
    default: {
        char text[32];
        std::snprintf(text, sizeof text, "%g", RValue_ToReal(&value));
        return text;
    }
    }
}

std::vector<std::pair<std::string, std::string>> g_seen;

RValue Array(std::vector<RValue> elements) {
    RValue array;
    array.pArray = Array_New();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    for (size_t i = 0; i < elements.size(); ++i) RValue_StoreArrayElement(&array, &elements[i], nullptr, int(i));
    return array;
}

void See(const char* what, const RValue& value) {
    g_seen.emplace_back(what, Shown(value));
}

void ProbeCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    See("index twin", Call(self, "asset_get_index", {Text("twin")}));
    See("type twin", Call(self, "asset_get_type", {Text("twin")}));
    See("index path", Call(self, "asset_get_index", {Text("pth_walk")}));
    See("index shared", Call(self, "asset_get_index", {Text("shared")}));
    See("index prefixed", Call(self, "asset_get_index", {Text("kxl_Script_shared")}));
    See("type room", Call(self, "asset_get_type", {Text("rm_assets")}));
    See("index empty", Call(self, "asset_get_index", {Text("")}));
    See("type missing", Call(self, "asset_get_type", {Text("no_such_asset")}));

    // Tags of the game data, across kinds.
    See("ids enemy paths", Call(self, "tag_get_asset_ids", {Text("enemy"), RValue(5.0)}));
    See("assets enemy", Call(self, "tag_get_assets", {Text("enemy")}));
    See("path has enemy+nope", Call(self, "asset_has_tags", {Text("pth_walk"), Array({Text("enemy"), Text("nope")})}));
    See("path has any enemy+nope",
        Call(self, "asset_has_any_tag", {Text("pth_walk"), Array({Text("enemy"), Text("nope")})}));

    // Tags given at run time.
    See("add t,t,empty", Call(self, "asset_add_tags", {Text("obj_probe"), Array({Text("t"), Text("t"), Text("")})}));
    See("add t again", Call(self, "asset_add_tags", {Text("obj_probe"), Text("t")}));
    See("probe tags", Call(self, "asset_get_tags", {Text("obj_probe")}));
    See("remove enemy by index", Call(self, "asset_remove_tags", {RValue(0.0), Text("enemy"), RValue(5.0)}));
    See("path tags", Call(self, "asset_get_tags", {Call(self, "asset_get_index", {Text("pth_walk")})}));
    See("ids enemy any", Call(self, "tag_get_asset_ids", {Text("enemy"), RValue(-1.0)}));

    // A deleted asset keeps its tags but is no longer named.
    Call(self, "path_delete", {RValue(0.0)});
    See("assets boss after delete", Call(self, "tag_get_assets", {Text("boss")}));
    See("clear probe", Call(self, "asset_clear_tags", {Text("obj_probe")}));
    See("probe tags cleared", Call(self, "asset_get_tags", {Text("obj_probe")}));
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

RValue& SharedScript(CInstance*, CInstance*, RValue& result, int, RValue**) {
    return result;
}

NameIdRecord g_sharedRef{"kxl_Script_shared", 0};
const CompiledScriptEntry kEntries[] = {
    {"kxl_Script_shared", SharedScript, &g_sharedRef},
    {"kxl_Object_obj_probe_Create_0", Code_EventAsEntry(ProbeCreate), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

class AssetRunTest : public ProgramRunTest {
protected:
    AssetRunTest() : ProgramRunTest("asset_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen.clear();
    }
};

TEST_F(AssetRunTest, NamesFindTheirAssetsInOrderAndTagsFollowTheScript) {
    GameSpec game;
    game.name = "assets";
    game.room = "rm_assets";
    game.objects = {{"obj_probe", {{0, 0, 1}}}, {"twin", {}}};
    game.extraChunks = [](FormWriter& writer) {
        std::vector<ScriptSource> scripts{{true, "kxl_Script_shared", 0}};
        Pack_SCPT(writer, scripts);
        std::vector<PathRecord> paths(2);
        paths[0].present = true;
        paths[0].name = "pth_walk";
        paths[0].points = {{0, 0, 100}, {10, 0, 100}};
        paths[1].present = true;
        paths[1].name = "twin";
        Pack_PATH(writer, paths);
        TagsChunk tags;
        tags.names = {"enemy", "boss"};
        tags.assets = {{0 << 24 | kTwin, {"enemy"}}, {5 << 24 | 0, {"enemy", "boss"}}};
        Pack_TAGS(writer, tags);
    };
    ASSERT_EQ(RunGame(PackOneRoomGame(game)), 0);

    const std::vector<std::pair<std::string, std::string>> kExpected = {
        {"index twin", "ref:1000000:1"},  // the object, not the path of that name
        {"type twin", "0"},
        {"index path", "ref:1000005:0"},
        {"index shared", "ref:1000006:100000"},  // the script, not the room
        {"index prefixed", "ref:1000006:100000"},
        {"type room", "3"},
        {"index empty", "-1"},
        {"type missing", "-1"},
        {"ids enemy paths", "[ref:1000005:0]"},
        {"assets enemy", "[\"twin\",\"pth_walk\"]"},
        {"path has enemy+nope", "0"},  // a tag never made cannot be carried
        {"path has any enemy+nope", "1"},
        {"add t,t,empty", "1"},
        {"add t again", "0"},
        {"probe tags", "[\"t\"]"},
        {"remove enemy by index", "1"},
        {"path tags", "[\"boss\"]"},  // the last tag moved into the hole
        {"ids enemy any", "[ref:1000000:1]"},
        {"assets boss after delete", "[]"},
        {"clear probe", "1"},
        {"probe tags cleared", "[]"},
    };
    EXPECT_EQ(g_seen, kExpected);
}

}  // namespace
