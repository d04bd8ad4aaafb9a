// A whole run of a game whose asset tags and language table were packed from
// their manifest forms by the packer's own sections: the game's step event
// asks the tag builtins which assets carry a tag, and the language table is
// read as the program loaded it.
#include <string>
#include <vector>

#include <json-c/json.h>

#include "runtime/assets/language.h"
#include "runtime/core/array.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/script.h"
#include "tools/packgame/manifest.h"
#include "tools/packgame/manifest_tags.h"

namespace {

// Filled by the step event while the game runs and compared after it has ended. The numbers start
// at -1 so that a query that never ran cannot pass for an answer of 0 or 1.
struct Seen {
    bool stepped = false;
    std::vector<std::string> heroes, enemies;
    double keeperTagged = -1, roomTagged = -1;
    std::vector<std::string> texts;  // language 1's texts, read from the loaded table
    int32_t languages = -1;
} g_seen;

// A value that is not an array gives an empty list, so a wrong answer shows up as a failed
// comparison and its array pointer is never touched.
std::vector<std::string> Texts(const RValue& array) {
    std::vector<std::string> texts;
    if (array.Kind() != VALUE_ARRAY) return texts;
    for (int i = 0; i < Array_Length(array.pArray); ++i) texts.push_back(Array_ElementAt(array.pArray, i)->CStrOrEmpty());
    return texts;
}

void OnStep(CInstance* self, CInstance*, CCode*, RValue*) {
    g_seen.stepped = true;
    g_seen.heroes = Texts(Call(self, "tag_get_assets", {Text("hero")}));
    g_seen.enemies = Texts(Call(self, "tag_get_assets", {Text("enemy")}));
    // An asset given by number needs its kind as third argument, here 0 for objects, since objects
    // and rooms both count from 0. The room below is given by name and needs no kind.
    RValue keeper = Call(self, "asset_has_tags", {RValue(0.0), Text("hero"), RValue(0.0)});
    RValue room = Call(self, "asset_has_any_tag", {Text("rm_tagged"), Text("level")});
    g_seen.keeperTagged = RValue_ToReal(&keeper);
    g_seen.roomTagged = RValue_ToReal(&room);
    g_seen.languages = Language_Manager::LanguageCount();
    for (int32_t entry = 0; entry < Language_Manager::EntryCount(); ++entry) {
        const char* text = Language_Manager::Text(1, entry);
        g_seen.texts.push_back(text ? text : "<none>");
    }
    // Ending the game in its first step also keeps the texts from being appended a second time.
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_keeper_Step_0", Code_EventAsEntry(OnStep), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 1, kNoRecords, kNoRecords, kEntries, nullptr};

// The indices follow the order in which PackGame lists its records: object 0 is obj_keeper, object
// 1 obj_enemy, room 0 rm_tagged. The last Italian text is null, which the game must report as no
// text.
const char kManifest[] = R"({
  "tags": [
    {"kind": "object", "index": 0, "tags": ["hero", "player"]},
    {"kind": "object", "index": 1, "tags": ["enemy"]},
    {"kind": "room", "index": 0, "tags": ["level"]}
  ],
  "languages": {
    "keys": ["greeting", "farewell", "missing"],
    "languages": [
      {"name": "en", "second": "English", "texts": ["Hello", "Goodbye", "-"]},
      {"name": "it", "second": "Italiano", "texts": ["Ciao", "Arrivederci", null]}
    ]
  }
})";

class TagsRunTest : public ProgramRunTest {
protected:
    TagsRunTest() : ProgramRunTest("tags_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        // The results are global, so those of an earlier run are wiped before the next one.
        g_seen = Seen{};
    }

    std::string PackGame() {
        GameHeader header = WindowHeader("tagged", 64, 48);
        RoomRecord room = PlainRoom("rm_tagged", 64, 48, 0);
        room.instances = {InstanceOf(0, 100001)};
        std::vector<RoomRecord> rooms{room};
        std::vector<ObjectSource> objects{ObjectFromSpec({"obj_keeper", {{3, 0, 0}}}), ObjectFromSpec({"obj_enemy", {}})};
        ManifestPack pack;
        pack.folder = RunDir().string();
        pack.header = header;
        Pack_GEN8(pack.writer, header);
        json_object* manifest = json_tokener_parse(kManifest);
        // Both pointers are borrowed from the manifest: json_object_object_get_ex adds no
        // reference. They stay valid only until the json_object_put below, which therefore comes
        // after both sections are packed.
        json_object *tags = nullptr, *languages = nullptr;
        json_object_object_get_ex(manifest, "tags", &tags);
        json_object_object_get_ex(manifest, "languages", &languages);
        Manifest_PackLanguages(languages, pack);
        Pack_OBJT(pack.writer, objects, header.version);
        Pack_ROOM(pack.writer, rooms);
        Manifest_PackTags(tags, pack);
        std::vector<uint8_t> image = pack.writer.Finish();
        json_object_put(manifest);
        return WriteGame(image, "tagged.win");
    }
};

TEST_F(TagsRunTest, TagsAndLanguagesPackedFromTheManifestAreWhatTheGameReads) {
    std::string game = PackGame();
    Runtime_InstallAll();
    ASSERT_EQ(RunArguments({"-game", game, "-noaudio"}), 0);
    // Each error raised during the run becomes a failure of its own that shows the message.
    for (const std::string& error : g_capturedErrors) ADD_FAILURE() << error;
    // Without this stop, a game that never reached its step event would be judged by the starting
    // values of g_seen.
    ASSERT_TRUE(g_seen.stepped);
    EXPECT_EQ(g_seen.heroes, std::vector<std::string>{"obj_keeper"});
    EXPECT_EQ(g_seen.enemies, std::vector<std::string>{"obj_enemy"});
    EXPECT_EQ(g_seen.keeperTagged, 1.0);
    EXPECT_EQ(g_seen.roomTagged, 1.0);
    EXPECT_EQ(g_seen.languages, 2);
    EXPECT_EQ(g_seen.texts, (std::vector<std::string>{"Ciao", "Arrivederci", "<none>"}));
}

}  // namespace
