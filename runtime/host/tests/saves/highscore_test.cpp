/*
 * Drives the ten-place high score table through its public calls and checks both its contents and
 * the file it saves. The fixture gives each test a data home of its own and starts with an empty,
 * unchanged table. Some tests let HighScore_Save write the file and look at its bytes; others
 * build a file by hand and see what HighScore_Load takes from it. The changed mark links the two:
 * an entry that gets a place sets it, a save clears it, and with nothing added no file is written.
 */
#include "runtime/host/highscore.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "runtime/host/tests/host_test_support.h"
#include "runtime/io/load_save.h"

namespace fs = std::filesystem;

namespace {

class HighScoreTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        m_data.emplace("highscore_test");
        g_GameName = "scores";
        HostPaths_Reset();
        HighScore_Clear();
        HighScore_Load();  // no file: defaults stay, nothing changed
    }
    void TearDown() override {
        m_data.reset();
        HostTest::TearDown();
    }
    static std::vector<int32_t> Scores() {
        std::vector<int32_t> scores;
        for (int i = 1; i <= HIGHSCORE_ENTRIES; ++i) scores.push_back(HighScore_GetValue(i));
        return scores;
    }
    static std::vector<uint8_t> FileBytes() {
        std::ifstream in(HighScore_FilePath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteFile(const std::vector<uint8_t>& bytes) {
        fs::create_directories(fs::path(HighScore_FilePath()).parent_path());
        // The unnamed stream closes at the end of the statement, so the bytes are in the file
        // before a test loads it.
        std::ofstream(HighScore_FilePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::optional<ScopedDataHome> m_data;
};

TEST_F(HighScoreTest, AddingKeepsTheTenBestInOrder) {
    HighScore_Add("A", 10);
    EXPECT_STREQ(HighScore_GetName(1), "A");
    EXPECT_STREQ(HighScore_GetName(2), "<nobody>");
    EXPECT_EQ(Scores(), (std::vector<int32_t>{10, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(HighScore_Changed());

    HighScore_Clear();
    HighScore_Load();
    HighScore_Add("zero", 0);  // nothing is lower
    EXPECT_FALSE(HighScore_Changed());
    EXPECT_STREQ(HighScore_GetName(1), "<nobody>");

    HighScore_Add("a", 100);
    HighScore_Add("b", 50);
    HighScore_Add("c", 50);
    HighScore_Add("d", 50);  // after the equal ones
    EXPECT_STREQ(HighScore_GetName(4), "d");
    EXPECT_EQ(Scores(), (std::vector<int32_t>{100, 50, 50, 50, 0, 0, 0, 0, 0, 0}));
    // Places run from 1 to 10; outside them there is a null name and a value of 0.
    EXPECT_EQ(HighScore_GetName(0), nullptr);
    EXPECT_EQ(HighScore_GetValue(11), 0);
}

TEST_F(HighScoreTest, SavedFileLayoutAndRoundTrip) {
    HighScore_Save();  // nothing added: no file
    EXPECT_FALSE(fs::exists(HighScore_FilePath()));
    HighScore_Add("Alice", 1234);
    // -1 is below the 0 of the empty places, so this entry gets none and the file is saved without
    // it.
    HighScore_Add("Bobs", -1);
    HighScore_Save();
    EXPECT_FALSE(HighScore_Changed());
    std::vector<uint8_t> bytes = FileBytes();
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "HISC");
    // Compares the low 16 bits of the size word, which counts the whole file, header included.
    EXPECT_EQ(bytes[4] | bytes[5] << 8, int(bytes.size()));
    // One entry is 16 bytes: the name length 5, the five letters, three filler bytes up to a
    // multiple of 4, and 1234 = 0x04D2 with its low byte first.
    const std::vector<uint8_t> first = {5,   0,    0,    0,    'A',  'l',  'i', 'c',
                                        'e', 0xF0, 0xF0, 0xF0, 0xD2, 0x04, 0,   0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 24), first);

    HighScore_Clear();
    HighScore_Load();
    EXPECT_STREQ(HighScore_GetName(1), "Alice");
    EXPECT_EQ(HighScore_GetValue(1), 1234);
    EXPECT_STREQ(HighScore_GetName(2), "<nobody>");
    EXPECT_FALSE(HighScore_Changed());
}

TEST_F(HighScoreTest, InvalidFilesAreIgnoredAndReadingStopsAtBadEntries) {
    auto entry = [](std::vector<uint8_t>& out, const std::string& name, int32_t score) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(name.size() >> (8 * i)));
        out.insert(out.end(), name.begin(), name.end());
        // For a one-letter name this adds (4 - 1) % 4 = 3 bytes. The outer % 4 gives 0 rather than
        // 4 when the length is already a multiple of 4, as for an empty name.
        out.insert(out.end(), (4 - name.size() % 4) % 4, 0xF0);
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(score) >> (8 * i)));
    };
    auto file = [&](const char* mark, uint32_t sizeWord, std::vector<uint8_t> body) {
        std::vector<uint8_t> out(mark, mark + 4);
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(sizeWord >> (8 * i)));
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    std::vector<uint8_t> body;
    // The entry takes 4 + 1 + 3 + 4 = 12 bytes, which with the 8 of the header make the size word
    // 20 used below.
    entry(body, "x", 9);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* first;
        int32_t firstScore;
    } cases[] = {
        {"another mark", file("HISK", 20, body), "<nobody>", 0},
        {"shorter than its size word", file("HISC", 999, body), "<nobody>", 0},
        {"one entry then the end", file("HISC", 20, body), "x", 9},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        HighScore_Clear();
        WriteFile(c.bytes);
        HighScore_Load();
        EXPECT_STREQ(HighScore_GetName(1), c.first);
        EXPECT_EQ(HighScore_GetValue(1), c.firstScore);
        EXPECT_STREQ(HighScore_GetName(2), "<nobody>");
    }

    // A name longer than 256 stops the reading; an empty one gives no name.
    std::vector<uint8_t> mixed;
    entry(mixed, "", 0);
    entry(mixed, std::string(257, 'n'), 5);
    HighScore_Clear();
    // A size word of 0 is below the real length and does not stop the load, unlike the 999 above,
    // which asks for more than there is.
    WriteFile(file("HISC", 0, mixed));
    HighScore_Load();
    // Null instead of the default name shows that the empty entry was taken before the 257-letter
    // name ended the reading.
    EXPECT_EQ(HighScore_GetName(1), nullptr);
    EXPECT_STREQ(HighScore_GetName(2), "<nobody>");
}

}  // namespace

// A save that cannot finish (here its rename fails, as after a kill or on a
// full disk) leaves the table that was there, not a cut one, and no stray file.
TEST_F(HighScoreTest, ASaveThatCannotFinishLeavesTheOldTableWhole) {
    HighScore_Add("first", 30);
    HighScore_Save();
    const std::vector<uint8_t> before = FileBytes();
    // There is more than a bare header, so the comparison below is about a file with an entry in
    // it.
    ASSERT_GT(before.size(), 8u);

    HighScore_Add("second", 20);
    LoadSave_SetRenameForTests([](const char*, const char*) { return -1; });
    HighScore_Save();
    LoadSave_SetRenameForTests(nullptr);
    EXPECT_EQ(FileBytes(), before);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(HighScore_FilePath()).parent_path())) {
        (void)entry;
        ++files;
    }
    // A temporary file left behind would make this 2.
    EXPECT_EQ(files, 1);

    HighScore_Clear();
    HighScore_Load();
    EXPECT_STREQ(HighScore_GetName(1), "first");
    EXPECT_STREQ(HighScore_GetName(2), "<nobody>");
}
