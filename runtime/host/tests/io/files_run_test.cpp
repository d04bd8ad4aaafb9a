// A whole run of a packed game whose object, in its first step, keeps its
// settings in an INI file, saves a ds_map as JSON text through a text file,
// reads both back, and lists its saves: what a player finds afterwards is
// the files in the game's save area. A second game saves and reads where
// the user chose in file dialogs.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/runner.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/compiled_code.h"
#include "runtime/core/error_report.h"
#include "runtime/script/script.h"
#include "runtime/world/run_world.h"

namespace fs = std::filesystem;

namespace {

struct Seen {
    int steps = 0;
    double score = 0;
    std::string name, found, decodedLevel, parsed, escape;
    std::string chosen, readBack;
    std::string stringified, badText;  // json_stringify of parsed numbers; json_parse of ill-formed UTF-8
} g_seen;

// The message of the error json_parse reported, as the game's error handler
// would have received it; "" when none.
std::string g_reported;
std::string ParseReported(CInstance* self, const RValue& text) {
    g_reported.clear();
    ErrorRaiseHandler previous = Error_SetRaiseHandler([](const char* message) { g_reported = message; });
    RValue parsed = Call(self, "json_parse", {text});
    Error_SetRaiseHandler(previous);
    return g_reported + (parsed.Kind() == VALUE_STRUCT ? " (a struct came back)" : "");
}

// Outside every folder of the sandbox: only a dialog's choice reaches it.
fs::path g_docs;


void KeeperStep(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_seen.steps++ == 0) {
        Call(self, "ini_open", {Text("settings.ini")});
        Call(self, "ini_write_string", {Text("player"), Text("name"), Text("Ada")});
        Call(self, "ini_write_real", {Text("player"), Text("score"), RValue(12.5)});
        Call(self, "ini_close");
        Call(self, "ini_open", {Text("settings.ini")});
        g_seen.score = Call(self, "ini_read_real", {Text("player"), Text("score"), RValue(0)});
        g_seen.name = Call(self, "ini_read_string", {Text("player"), Text("name"), Text("")}).CStrOrEmpty();
        Call(self, "ini_close");

        RValue map = Call(self, "ds_map_create");
        RValue levels = Call(self, "ds_list_create");
        Call(self, "ds_list_add", {levels, Text("cave"), Text("tower")});
        Call(self, "ds_map_add_list", {map, Text("levels"), levels});
        Call(self, "ds_map_add", {map, Text("coins"), RValue(40)});
        RValue json = Call(self, "json_encode", {map});
        Call(self, "directory_create", {Text("saves")});
        RValue file = Call(self, "file_text_open_write", {Text("saves/slot1.json")});
        Call(self, "file_text_write_string", {file, json});
        Call(self, "file_text_close", {file});

        file = Call(self, "file_text_open_read", {Text("saves/slot1.json")});
        RValue text = Call(self, "file_text_read_string", {file});
        Call(self, "file_text_close", {file});
        RValue decoded = Call(self, "json_decode", {text});
        RValue list = Call(self, "ds_map_find_value", {decoded, Text("levels")});
        g_seen.decodedLevel = Call(self, "ds_list_find_value", {list, RValue(1)}).CStrOrEmpty();
        RValue parsed = Call(self, "json_parse", {text});
        g_seen.parsed = Call(self, "json_stringify", {parsed}).CStrOrEmpty();
        RValue numbers = Call(self, "json_parse", {Text("{\"whole\":1,\"half\":0.5}")});
        g_seen.stringified = Call(self, "json_stringify", {numbers}).CStrOrEmpty();
        // A file someone else wrote, with "/" in an overlong two-byte form.
        file = Call(self, "file_text_open_read", {Text("bad.json")});
        g_seen.badText = ParseReported(self, Call(self, "file_text_read_string", {file}));
        Call(self, "file_text_close", {file});
        g_seen.found = Call(self, "file_find_first", {Text("saves/*.json"), RValue(0)}).CStrOrEmpty();
        Call(self, "file_find_close");

        // A link planted in the save area leads out of it: writing through it must fail.
        file = Call(self, "file_text_open_write", {Text("link/escape.txt")});
        if (RValue_ToReal(&file) >= 0) {
            Call(self, "file_text_write_string", {file, Text("out")});
            Call(self, "file_text_close", {file});
        }
        Call(self, "directory_destroy", {Text("link")});
    }
    if (g_seen.steps == 2) g_NewRoom = ROOM_CHANGE_END_GAME;  // as game_end does
}

// Saves where the user chose in a dialog, then, after a link has taken the
// chosen file's place, saves again; then reads a file the user chose.
void ChooserCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue chosen = Call(self, "get_save_filename", {Text("Text|*.txt"), Text("out.txt")});
    g_seen.chosen = chosen.CStrOrEmpty();
    RValue file = Call(self, "file_text_open_write", {chosen});
    Call(self, "file_text_write_string", {file, Text("mine")});
    Call(self, "file_text_close", {file});

    fs::rename(g_docs / "out.txt", g_docs / "kept.txt");
    fs::create_symlink(g_docs / "secret.txt", g_docs / "out.txt");
    file = Call(self, "file_text_open_write", {chosen});
    if (RValue_ToReal(&file) >= 0) {
        Call(self, "file_text_write_string", {file, Text("overwritten")});
        Call(self, "file_text_close", {file});
    }

    RValue opened = Call(self, "get_open_filename", {Text("Text|*.txt"), Text("")});
    file = Call(self, "file_text_open_read", {opened});
    if (RValue_ToReal(&file) >= 0) {
        g_seen.readBack = Call(self, "file_text_read_string", {file}).CStrOrEmpty();
        Call(self, "file_text_close", {file});
    }
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_keeper_Step_0", Code_EventAsEntry(KeeperStep), nullptr},
    {"kxl_Object_obj_chooser_Create_0", Code_EventAsEntry(ChooserCreate), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

class FilesRunTest : public ProgramRunTest {
protected:
    FilesRunTest() : ProgramRunTest("files_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
        fs::create_directories(Dir() / "outside");
        g_docs = Dir() / "docs";
        fs::create_directories(g_docs);
    }
    const fs::path& Dir() const { return m_data.Dir(); }
    fs::path SaveArea() const { return Dir() / "keeper"; }

    std::string PackGame() {
        GameSpec game;
        game.name = "keeper";
        game.room = "rm_keeper";
        game.objects = {{"obj_keeper", {{3, 0, 0}}}};
        return PackOneRoomGame(game);
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(FilesRunTest, SettingsAndSavesLandInTheSaveArea) {
    std::string game = PackGame();
    fs::create_directories(SaveArea());
    fs::create_directory_symlink(Dir() / "outside", SaveArea() / "link");
    std::ofstream(SaveArea() / "bad.json") << "{\"path\":\"a\xC0\xAF" "b\"}";
    EXPECT_EQ(RunGame(game), 0);

    EXPECT_EQ(g_seen.steps, 2);
    EXPECT_EQ(Read(SaveArea() / "settings.ini"), "[player]\r\nname=\"Ada\"\r\nscore=\"12.500000\"\r\n");
    EXPECT_EQ(g_seen.score, 12.5);
    EXPECT_EQ(g_seen.name, "Ada");
    std::string json = Read(SaveArea() / "saves" / "slot1.json");
    EXPECT_NE(json.find("\"levels\":[\"cave\",\"tower\"]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"coins\":40"), std::string::npos) << json;
    EXPECT_EQ(g_seen.decodedLevel, "tower");
    EXPECT_EQ(g_seen.parsed.size(), json.size()) << g_seen.parsed;
    EXPECT_EQ(g_seen.stringified, "{\"whole\":1.0,\"half\":0.5}");
    EXPECT_EQ(g_seen.badText, "JSON parse error");
    EXPECT_EQ(g_seen.found, "slot1.json");
    EXPECT_FALSE(fs::exists(Dir() / "outside" / "escape.txt"));
    EXPECT_TRUE(fs::exists(Dir() / "outside"));
}

// A file the user chose in a dialog is written where the user chose it, even
// outside the sandbox; a link put in its place afterwards does not carry the
// next write anywhere else. A file chosen to open is read from there.
TEST_F(FilesRunTest, FilesChosenInADialogAreUsedWhereChosenAndNeverThroughALinkPutThereLater) {
    GameSpec game;
    game.name = "chooser";
    game.room = "rm_chooser";
    game.objects = {{"obj_chooser", {{0, 0, 1}}}};
    std::string packed = PackOneRoomGame(game);
    std::ofstream(g_docs / "secret.txt") << "secret";
    std::ofstream(g_docs / "in.txt") << "chosen to read";
    m_dialogs.Answer(1, (g_docs / "out.txt").string());
    m_dialogs.Answer(1, (g_docs / "in.txt").string());
    EXPECT_EQ(RunGame(packed), 0);

    EXPECT_EQ(g_seen.chosen, (g_docs / "out.txt").string());
    EXPECT_EQ(Read(g_docs / "kept.txt"), "mine");
    EXPECT_EQ(Read(g_docs / "secret.txt"), "secret");
    EXPECT_EQ(g_seen.readBack, "chosen to read");
}

}  // namespace
