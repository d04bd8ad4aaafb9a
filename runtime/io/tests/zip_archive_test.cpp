// Archives built by scripts: the builtins' checks, and saves that end in one
// event each, read back with libzip.
#include <zip.h>

#include <map>
#include <set>
#include <vector>

#include "runtime/core/object.h"
#include "runtime/io/async_request.h"
#include "runtime/io/buffer_async.h"
#include "runtime/io/tests/io_fixture.h"
#include "runtime/io/zip_archive.h"
#include "runtime/io/zip_unzip.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/game_variables.h"

namespace {

// One delivered event: id and status come from the map made for it, number from the delivery
// callback.
struct Event {
    int number, id, status;
};
std::vector<Event> g_events;
std::map<int32_t, Event> g_maps;

class ZipArchiveTest : public IoSandboxTest, public BuiltinCalls {
public:
    void SetUp() override {
        IoSandboxTest::SetUp();
        Code_Function_Free();
        Zip_RegisterBuiltins();
        BufferAsync_Reset();
        g_events.clear();
        g_maps.clear();
        m_previousMaps = g_AsyncMapServices;
        // Stands in for the script's maps. The entries are taken by position, id first and status
        // second, as ZipSaveContext::Process passes them. Nothing is ever erased during a test, so
        // the map's size serves as the next free index, and the second function, which does
        // nothing, leaves the contents readable.
        g_AsyncMapServices = {[](const AsyncMapEntry* entries, int32_t count) -> int32_t {
                                  if (count == 0) return -1;
                                  int32_t index = int32_t(g_maps.size());
                                  g_maps[index] = {0, int(entries[0].number), int(entries[1].number)};
                                  return index;
                              },
                              [](int32_t) {}};
    }
    void TearDown() override {
        AsyncRequests_Reset();
        BufferAsync_Reset();
        g_AsyncMapServices = m_previousMaps;
        Code_Function_Free();
        IoSandboxTest::TearDown();
    }
    // Runs passes until count events came.
    static void RunPasses(size_t count) {
        // Packing may run on a worker, so one pass may not be enough. The limit of 100000 passes
        // turns an event that never comes into a failed size check instead of a hang.
        for (int pass = 0; pass < 100000 && g_events.size() < count; ++pass)
            Async_DeliverRequests([](int32_t number) {
                // During the callback asyncMap holds the index that create returned. The stored
                // number is 0 until it is filled in here.
                Event event = g_maps.at(g_GameVariables.asyncMap);
                event.number = number;
                g_events.push_back(event);
            });
    }
    // The archive's entries as name -> contents.
    static std::map<std::string, std::string> Entries(const std::string& path) {
        std::map<std::string, std::string> out;
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
        // An archive that cannot be opened gives an empty map, so the comparison in the test fails
        // without a crash.
        if (!archive) return out;
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
            zip_stat_t stat;
            zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
            std::string bytes(stat.size, '\0');
            zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
            zip_fread(file, bytes.data(), stat.size);
            zip_fclose(file);
            out[stat.name] = bytes;
        }
        // Closes the archive without writing anything, which suits one opened for reading.
        zip_discard(archive);
        return out;
    }

private:
    AsyncMapServices m_previousMaps{};
};

TEST_F(ZipArchiveTest, FilesAddedAreSavedIntoOneArchiveWithOneEvent) {
    // The two sources lie in different areas: notes.txt is found in the save area, while level.txt
    // exists just among the program's files and is reached by the fallback in ZipArchive_Save.
    WriteFile(Save() + "notes.txt", "saved notes");
    WriteFile(Program() + "level.txt", "shipped level");
    RValue zip = Call("zip_create", {});
    ASSERT_EQ(zip.kind & KIND_MASK, uint32_t(VALUE_STRUCT));
    EXPECT_EQ(Number("zip_add_file", {zip, Text("docs/notes.txt"), Text("notes.txt")}), 0);
    EXPECT_EQ(Number("zip_add_file", {zip, Text("level.txt"), Text("level.txt"), RValue(7.0)}), 0);
    double id = Number("zip_save", {zip, Text("out/backup.zip")});
    ASSERT_GE(id, 0);
    // The saving mark is cleared when the event is delivered, not when the worker finishes, so
    // this raises however fast the packing was.
    EXPECT_EQ(Raised([&] { Call("zip_add_file", {zip, Text("x"), Text("notes.txt")}); }),
              "zip_add_file() - can't add new file as specified zip file is currently being saved");
    RunPasses(1);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].number, 72);
    EXPECT_EQ(g_events[0].id, id);
    EXPECT_EQ(g_events[0].status, 0);
    EXPECT_EQ(Entries(Save() + "out/backup.zip"),
              (std::map<std::string, std::string>{{"docs/notes.txt", "saved notes"}, {"level.txt", "shipped level"}}));
    // Saved and extracted again, the files are as they were.
    EXPECT_EQ(Zip_Unzip(Save() + "out/backup.zip", Save() + "back"), 2);
    EXPECT_EQ(ReadFile(Save() + "back/docs/notes.txt"), "saved notes");
    EXPECT_EQ(Number("zip_add_file", {zip, Text("more.txt"), Text("notes.txt")}), 0) << "after the event";
}

TEST_F(ZipArchiveTest, SavesThatCannotBeDoneSayHow) {
    // A level of 12 is reported on the console, yet an object still comes back and can be passed
    // to zip_save.
    RValue empty = Call("zip_create", {RValue(12.0)});
    ASSERT_FALSE(Console().empty());
    EXPECT_NE(Console().back().find("compression level must be between 0 and 9"), std::string::npos);
    EXPECT_EQ(Number("zip_save", {empty, Text("none.zip")}), -1) << "no entries: no save";

    // A missing source does not fail zip_save itself: an id is returned, and the failure arrives
    // later as the status of that id's event.
    RValue missing = Call("zip_create", {});
    Call("zip_add_file", {missing, Text("gone.txt"), Text("no-such-file.txt")});
    double id = Number("zip_save", {missing, Text("broken.zip")});
    RunPasses(1);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].id, id);
    EXPECT_EQ(g_events[0].status, -1);
    // The output is written only after every source was packed, so a failed save leaves no partial
    // archive.
    EXPECT_FALSE(Exists(Save() + "broken.zip"));

    // Each row gets one thing wrong: the argument count, the object, the destination or the
    // source.
    struct Row {
        std::vector<RValue> args;
        const char* error;
    } rows[] = {
        {{missing, Text("a")}, "zip_add_file() - wrong number of arguments passed to function"},
        {{RValue(3.0), Text("a"), Text("b")}, "zip_add_file() - first argument should be zip file object"},
        {{missing, RValue(1.0), Text("b")},
         "zip_add_file() - second argument should be path to destination location in zip file"},
        {{missing, Text("a"), RValue(1.0)}, "zip_add_file() - third argument should be path to source file"},
    };
    for (Row& row : rows) EXPECT_EQ(Raised([&] { Call("zip_add_file", row.args); }), row.error);
    EXPECT_EQ(Raised([&] { Call("zip_save", {missing}); }), "zip_save() - wrong number of arguments passed to function");
    EXPECT_EQ(Raised([&] { Call("zip_save", {missing, RValue(2.0)}); }),
              "zip_save() - second argument should be output path");
}

TEST_F(ZipArchiveTest, TwoArchivesSavedAtOnceEndInTwoEvents) {
    WriteFile(Save() + "a.txt", "a");
    RValue first = Call("zip_create", {}), second = Call("zip_create", {});
    Call("zip_add_file", {first, Text("a.txt"), Text("a.txt")});
    Call("zip_add_file", {second, Text("b.txt"), Text("a.txt")});
    // Both saves start before the first pass, so two requests are pending together. Their events
    // may come in either order, which is why the ids are compared as sets.
    double one = Number("zip_save", {first, Text("one.zip")});
    double two = Number("zip_save", {second, Text("two.zip")});
    EXPECT_NE(one, two);
    RunPasses(2);
    ASSERT_EQ(g_events.size(), 2u);
    std::set<int> ids{g_events[0].id, g_events[1].id};
    EXPECT_EQ(ids, (std::set<int>{int(one), int(two)}));
    EXPECT_EQ(Entries(Save() + "two.zip").count("b.txt"), 1u);
}

}  // namespace
