// Zip archives in a whole run of a packed game: an archive shipped beside
// the game is unzipped into the save area at once and asynchronously; the
// files land there, a hostile entry does not, and the asynchronous form
// reports in the save-load event. Then the script packs one of the files
// into an archive of its own, which is written with its own event.
#include <sys/stat.h>
#include <zip.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/io/load_save.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/script/builtin_variable.h"

namespace fs = std::filesystem;

namespace {

struct Seen {
    double unzipped = -1, requestId = -2, eventId = -3, eventStatus = -3;
    double saveId = -2, saveStatus = -3;
    int events = 0, steps = 0;
    std::string saveFolder;
} g_seen;

double MapNumber(CInstance* self, const char* key) {
    RValue load;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("async_load"), INT32_MIN, &load);
    return double(Call(self, "ds_map_find_value", {load, Text(key)}));
}

void UnzipperCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    g_seen.unzipped = double(Call(self, "zip_unzip", {Text("levels.zip"), Text("levels")}));
    g_seen.requestId = double(Call(self, "zip_unzip_async", {Text("levels.zip"), Text("later/")}));
    g_seen.saveFolder = LoadSave_SaveArea();
    RValue zip = Call(self, "zip_create", {});
    Call(self, "zip_add_file", {zip, Text("copy/level1.txt"), Text("levels/one/level1.txt")});
    g_seen.saveId = double(Call(self, "zip_save", {zip, Text("backup.zip")}));
}

void UnzipperStep(CInstance*, CInstance*, CCode*, RValue*) {
    if (++g_seen.steps == 600 || g_seen.events == 2) g_NewRoom = ROOM_CHANGE_END_GAME;
}

void UnzipperSaveLoad(CInstance* self, CInstance*, CCode*, RValue*) {
    ++g_seen.events;
    if (MapNumber(self, "id") == g_seen.saveId) {
        g_seen.saveStatus = MapNumber(self, "status");
        return;
    }
    g_seen.eventId = MapNumber(self, "id");
    g_seen.eventStatus = MapNumber(self, "status");
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_unzipper_Create_0", Code_EventAsEntry(UnzipperCreate), nullptr},
    {"kxl_Object_obj_unzipper_Step_0", Code_EventAsEntry(UnzipperStep), nullptr},
    {"kxl_Object_obj_unzipper_Other_72", Code_EventAsEntry(UnzipperSaveLoad), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 3, kNoRecords, kNoRecords, kEntries, nullptr};

class ZipRunTest : public ProgramRunTest {
protected:
    ZipRunTest() : ProgramRunTest("zip_run", &kProgram) {}
    void SetUp() override {
        ProgramRunTest::SetUp();
        g_seen = Seen{};
    }

    // The archive the game ships: two levels in a folder, and an entry that
    // tries to climb out of wherever it is unzipped.
    void ShipArchive() const {
        std::string path = (RunDir() / "levels.zip").string();
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(archive, nullptr);
        const std::pair<const char*, const char*> files[] = {
            {"one/level1.txt", "wall wall door"},
            {"one/level2.txt", "door wall"},
            {"../../outside.txt", "escaped"},
        };
        zip_dir_add(archive, "one/", ZIP_FL_ENC_UTF_8);
        for (const auto& [name, text] : files)
            zip_file_add(archive, name, zip_source_buffer(archive, text, std::strlen(text), 0), ZIP_FL_ENC_UTF_8);
        ASSERT_EQ(zip_close(archive), 0);
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(ZipRunTest, AScriptUnzipsAShippedArchiveIntoTheSaveArea) {
    ShipArchive();
    GameSpec game;
    game.name = "unzipper";
    game.room = "rm_unzip";
    game.instances = {InstanceOf(0, 100001)};
    game.objects = {{"obj_unzipper", {{0, 0, 0}, {3, 0, 1}, {7, 72, 2}}}};
    ASSERT_EQ(RunGame(PackOneRoomGame(game)), 0);

    ASSERT_FALSE(g_seen.saveFolder.empty());
    EXPECT_EQ(g_seen.unzipped, 4);  // the folder and the hostile entry count too
    EXPECT_EQ(Read(g_seen.saveFolder + "levels/one/level1.txt"), "wall wall door");
    EXPECT_EQ(Read(g_seen.saveFolder + "levels/one/level2.txt"), "door wall");

    EXPECT_EQ(g_seen.events, 2);
    EXPECT_EQ(g_seen.eventId, g_seen.requestId);
    EXPECT_EQ(g_seen.eventStatus, -1) << "one entry was refused";
    EXPECT_EQ(Read(g_seen.saveFolder + "later/one/level2.txt"), "door wall");

    // The script's own archive holds the file under its new name.
    EXPECT_EQ(g_seen.saveStatus, 0);
    zip_t* backup = zip_open((g_seen.saveFolder + "backup.zip").c_str(), ZIP_RDONLY, nullptr);
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(zip_get_num_entries(backup, 0), 1);
    EXPECT_STREQ(zip_get_name(backup, 0, 0), "copy/level1.txt");
    zip_discard(backup);

    // Nowhere above the two folders did the hostile entry land.
    for (const auto& entry : fs::recursive_directory_iterator(m_data.Dir()))
        EXPECT_NE(entry.path().filename(), "outside.txt") << entry.path();
}

}  // namespace
