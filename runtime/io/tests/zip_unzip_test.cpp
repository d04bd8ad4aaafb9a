// Zip extraction over a sandbox in a temporary folder: archives are made in
// the test with libzip, including the hostile ones (names that climb out,
// links, damaged data).
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <vector>

#include "runtime/io/async_request.h"
#include "runtime/io/buffer_async.h"
#include "runtime/io/tests/io_fixture.h"
#include "runtime/io/zip_unzip.h"
#include "runtime/script/game_variables.h"

namespace {

namespace fs = std::filesystem;

// One entry to be written. For a Link, data is the target path; Stored keeps the bytes
// uncompressed, so that a test can find them in the archive file.
struct ZipItem {
    std::string name;
    std::string data;
    enum Kind { File, Folder, Link, Stored } kind = File;
};

// Writes an archive of the items, in order.
void MakeZip(const std::string& path, const std::vector<ZipItem>& items) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const ZipItem& item : items) {
        if (item.kind == ZipItem::Folder) {
            // A failed ASSERT leaves MakeZip alone, not the test that called it; the test then
            // runs on with whatever archive exists.
            ASSERT_GE(zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // The final 0 leaves the memory with the caller, and libzip reads it no earlier than
        // zip_close. The items must therefore stay alive and unchanged until then, which the
        // reference parameter ensures.
        zip_source_t* source = zip_source_buffer(archive, item.data.data(), item.data.size(), 0);
        zip_int64_t index = zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << item.name;
        // An entry is a link by its Unix mode, which sits in the upper 16 bits of the external
        // attributes; hence the shift by 16.
        if (item.kind == ZipItem::Link)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
        if (item.kind == ZipItem::Stored) zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// Every file below the folder, as relative paths.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    // The iterator throws when the folder does not exist, so callers that may have no folder check
    // that first. Links are listed as well, so a link that was extracted by mistake would show up.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() || entry.is_symlink())
            files.push_back(fs::relative(entry.path(), folder).generic_string());
    // Directory order is unspecified; sorting makes the result comparable with a fixed list.
    std::sort(files.begin(), files.end());
    return files;
}

class ZipUnzipTest : public IoSandboxTest {};

TEST_F(ZipUnzipTest, EntryNamesThatLeaveTheFolderAreRecognised) {
    struct Row {
        const char* name;
        bool safe;
    } rows[] = {
        {"a.txt", true},         {"dir/b.txt", true},   {"dir\\b.txt", true},  {"..a/b", true},
        {"a../b", true},         {"./a", true},         {"", false},           {"/etc/passwd", false},
        {"\\x", false},          {"C:evil", false},     {"../up", false},      {"a/../../up", false},
        {"a\\..\\..\\up", false}, {"a/..", false},      {"..", false},
    };
    for (const Row& row : rows) EXPECT_EQ(Zip_EntryNameIsSafe(row.name), row.safe) << row.name;
}

TEST_F(ZipUnzipTest, FilesExtractFoldersAndEmptyEntriesCount) {
    std::string zip = Save() + "pack.zip";
    MakeZip(zip, {{"sub/", "", ZipItem::Folder}, {"one.txt", "first"}, {"sub/two.txt", "second"}, {"empty", ""}});
    // The result counts all four entries, while only the two with data leave files.
    EXPECT_EQ(Zip_Unzip(zip, Save() + "out"), 4);
    EXPECT_EQ(FilesBelow(Save() + "out"), (std::vector<std::string>{"one.txt", "sub/two.txt"}));
    EXPECT_EQ(ReadFile(Save() + "out/sub/two.txt"), "second");

    // Two slots of 256 bytes are offered out of three. The folder entry comes first in the archive
    // but takes no slot, so one.txt lands in slot 0; the third lies beyond what was offered and
    // must stay zeroed.
    char names[3][256] = {};
    EXPECT_EQ(Zip_Unzip(zip, Save() + "again/", 2, 256, names[0]), 4);
    EXPECT_EQ(std::string(names[0]), Save() + "again/one.txt") << "empty entries have no slot";
    EXPECT_EQ(std::string(names[2]), "");
}

TEST_F(ZipUnzipTest, AMissingOrDamagedArchiveWritesNothing) {
    EXPECT_EQ(Zip_Unzip(Save() + "none.zip", Save() + "out"), 0);
    WriteFile(Save() + "junk.zip", "this is not an archive");
    EXPECT_EQ(Zip_Unzip(Save() + "junk.zip", Save() + "out"), 0);
    // The output folder is not even created when the archive cannot be opened.
    EXPECT_FALSE(Exists(Save() + "out"));
    ASSERT_FALSE(Console().empty());
    EXPECT_EQ(Console().back(), "Unable to open " + Save() + "junk.zip for decompression\n");
}

TEST_F(ZipUnzipTest, HostileEntriesAreRefusedAndTheRestExtracts) {
    std::string zip = Save() + "hostile.zip";
    MakeZip(zip, {{"../escape.txt", "up"},
                  {"/abs.txt", "absolute"},
                  {"deep/../../escape2.txt", "up"},
                  {"link", "/etc/passwd", ZipItem::Link},
                  {"good.txt", "kept"}});
    // Refused entries are counted too: five entries give 5 though one file is written. The count
    // therefore does not tell whether everything was extracted.
    EXPECT_EQ(Zip_Unzip(zip, Save() + "out"), 5);
    EXPECT_EQ(FilesBelow(Save() + "out"), std::vector<std::string>{"good.txt"});
    // From out, one step up is the save folder, so both escape files would land there; the root is
    // checked as well.
    EXPECT_FALSE(Exists(Save() + "escape.txt"));
    EXPECT_FALSE(Exists(Save() + "escape2.txt"));
    EXPECT_FALSE(Exists(Root() + "/escape.txt"));
    EXPECT_FALSE(Exists(Save() + "abs.txt"));
}

TEST_F(ZipUnzipTest, ALinkAlreadyInTheFolderIsNotFollowed) {
    fs::create_directories(Save() + "out");
    fs::create_directories(Save() + "elsewhere");
    // The entry name through/planted.txt is harmless in itself and passes a check of names. What
    // makes it leave the folder is the link already on disk, so the path has to be examined at
    // extraction time.
    fs::create_directory_symlink(Save() + "elsewhere", Save() + "out/through");
    std::string zip = Save() + "links.zip";
    MakeZip(zip, {{"through/planted.txt", "x"}, {"plain.txt", "y"}});
    EXPECT_EQ(Zip_Unzip(zip, Save() + "out"), 2);
    EXPECT_TRUE(fs::is_empty(Save() + "elsewhere"));
    EXPECT_EQ(ReadFile(Save() + "out/plain.txt"), "y");
}

TEST_F(ZipUnzipTest, DataThatDoesNotMatchItsArchiveIsRefused) {
    std::string zip = Save() + "damaged.zip";
    // Stored data appears literally in the archive, so one byte can be changed in place without
    // shifting any offset. Compressed data could not be found by this search.
    MakeZip(zip, {{"bad.txt", "PAYLOADPAYLOAD", ZipItem::Stored}, {"fine.txt", "ok"}});
    std::string bytes = ReadFile(zip);
    size_t at = bytes.find("PAYLOADPAYLOAD");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'X';  // the stored bytes no longer match their checksum
    WriteFile(zip, bytes);
    EXPECT_EQ(Zip_Unzip(zip, Save() + "out"), 2);
    // The damaged file must not remain on disk, not even in part, and the entry after it still
    // extracts.
    EXPECT_EQ(FilesBelow(Save() + "out"), std::vector<std::string>{"fine.txt"});
}

// The asynchronous form over the pass's request walk, with event maps of its own.
struct Event {
    int number, id, status;
};
std::vector<Event> g_events;
std::map<int32_t, Event> g_maps;

class ZipUnzipAsyncTest : public ZipUnzipTest {
public:
    void SetUp() override {
        ZipUnzipTest::SetUp();
        BufferAsync_Reset();
        g_events.clear();
        g_maps.clear();
        m_previousMaps = g_AsyncMapServices;
        // Also checks the shape of the event map: exactly two entries, id and then status. Indexes
        // count up from 0, because nothing is erased while a test runs.
        g_AsyncMapServices = {[](const AsyncMapEntry* entries, int32_t count) -> int32_t {
                                  if (count == 0) return -1;
                                  EXPECT_EQ(count, 2);
                                  EXPECT_STREQ(entries[0].key, "id");
                                  EXPECT_STREQ(entries[1].key, "status");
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
        ZipUnzipTest::TearDown();
    }
    // Runs passes until an event came (the extraction may be on a worker).
    static void RunPasses() {
        // Stops at the first event or after 100000 passes, so a lost event fails the caller's size
        // check instead of hanging.
        for (int pass = 0; pass < 100000 && g_events.empty(); ++pass)
            Async_DeliverRequests([](int32_t number) {
                Event event = g_maps.at(g_GameVariables.asyncMap);
                event.number = number;
                g_events.push_back(event);
            });
        // One more pass after the first event: any further delivery would be a duplicate and fails
        // the test.
        Async_DeliverRequests([](int32_t) { ADD_FAILURE() << "a second event"; });
    }

private:
    AsyncMapServices m_previousMaps{};
};

TEST_F(ZipUnzipAsyncTest, OneEventFollowsTheLastFileWritten) {
    std::string zip = Save() + "pack.zip";
    MakeZip(zip, {{"a.txt", "alpha"}, {"b/c.txt", "gamma"}});
    int32_t id = Zip_UnzipAsync(zip, Save() + "out");
    ASSERT_GE(id, 0);
    RunPasses();
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].number, 72);
    EXPECT_EQ(g_events[0].id, id);
    EXPECT_EQ(g_events[0].status, 0);
    EXPECT_EQ(ReadFile(Save() + "out/b/c.txt"), "gamma");
}

TEST_F(ZipUnzipAsyncTest, FailuresEndInOneEventOfStatusMinusOne) {
    // An entry that is refused makes the status -1 but does not stop the rest: kept.txt is still
    // written. The status is thus stricter than the count from Zip_Unzip, which takes refused
    // entries in.
    struct Row {
        const char* what;
        std::vector<ZipItem> items;  // none: no archive at all
        std::vector<std::string> written;
    } rows[] = {
        {"missing archive", {}, {}},
        {"an entry climbing out", {{"../up.txt", "x"}, {"kept.txt", "y"}}, {"kept.txt"}},
        {"a link entry", {{"l", "/etc", ZipItem::Link}, {"kept.txt", "y"}}, {"kept.txt"}},
    };
    for (const Row& row : rows) {
        g_events.clear();
        std::string zip = Save() + "case.zip", out = Save() + "out";
        // The rows reuse the same paths, so files or an archive left from the row before would
        // falsify the next one. With no items nothing is created, which is the missing archive of
        // the first row.
        fs::remove_all(out);
        fs::remove(zip);
        if (!row.items.empty()) MakeZip(zip, row.items);
        int32_t id = Zip_UnzipAsync(zip, out);
        RunPasses();
        ASSERT_EQ(g_events.size(), 1u) << row.what;
        EXPECT_EQ(g_events[0].id, id) << row.what;
        EXPECT_EQ(g_events[0].status, -1) << row.what;
        // FilesBelow would throw on a missing folder, and the first row may leave none.
        EXPECT_EQ(Exists(out) ? FilesBelow(out) : std::vector<std::string>{}, row.written) << row.what;
        EXPECT_FALSE(Exists(Save() + "up.txt")) << row.what;
    }
}

TEST_F(ZipUnzipAsyncTest, NotInsideABufferGroup) {
    // Opens a buffer group and leaves it open for the call. No a.zip exists, so the error has to
    // come from the group check and not from the archive.
    RValue name, result;
    RValue_SetString(&name, "group");
    F_BUFFER_Async_Group_Begin(result, nullptr, nullptr, 1, &name);
    EXPECT_EQ(Raised([] { Zip_UnzipAsync("a.zip", "out"); }),
              "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
}

}  // namespace
