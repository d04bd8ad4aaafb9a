/*
 * Checks how the host finds, reads and refuses a game file, and what it picks up beside it:
 * options.ini, debug symbols and a native library. The fixture gives each test its own temporary
 * folder; most tests write files there, point g_RunnerFlags.gameFilePath at one and call
 * RunnerLoadGame, then look at the globals and the captured log. Loads that must fail end the
 * process, so they run as death tests. The save folder follows from the environment and the game
 * name and is remembered, so both are set before it is asked for. The last test goes on from a
 * loaded file to code objects and error lines.
 */
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <cstring>

#include "runtime/host/error_runtime.h"
#include "runtime/host/host_seams.h"
#include "runtime/script/code.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_interp.h"
#include "runtime/host/tests/host_test_support.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed afterwards; XDG_DATA_HOME and HOME restored.
class GameFileTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "orvena-host-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and m_folder can be taken from it only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_savedXdg.emplace("XDG_DATA_HOME");
        m_savedHome.emplace("HOME");
    }
    void TearDown() override {
        m_savedXdg.reset();
        m_savedHome.reset();
        std::error_code ignored;
        // The error_code overload does not throw when the system refuses a removal, so the base
        // class's TearDown still runs.
        fs::remove_all(m_folder, ignored);
        HostTest::TearDown();
    }

    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        // A name may carry folders, such as game/data.win, and an ofstream does not create them.
        // The temporary stream closes at the end of its statement, so the file is complete before
        // a load reads it.
        fs::create_directories(fs::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
    void Write(const std::string& name, const std::string& text) const {
        Write(name, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // A form with just the GEN8 chunk. Each call builds it again from the same header, so a loaded
    // size can be compared with SmallGame().size().
    static std::vector<uint8_t> SmallGame() {
        GameHeader header = SmallHeader();
        FormWriter writer;
        Pack_GEN8(writer, header);
        return writer.Finish();
    }

    fs::path m_folder;

private:
    std::optional<SavedEnv> m_savedXdg, m_savedHome;
};

TEST_F(GameFileTest, GameFileIsReadWithItsOptionsFileAndPrepared) {
    Write("data.win", SmallGame());
    Write("options.ini", std::string("[Windows]\nSleepMargin=6\n"));
    g_RunnerFlags.gameFilePath = Path("data.win");
    RunnerLoadGame();
    ASSERT_NE(g_pGameData, nullptr);
    EXPECT_EQ(g_GameDataSize, SmallGame().size());
    EXPECT_EQ(g_Options.ini.sleepMargin, 6);
    EXPECT_TRUE(Logged(HostConsole::Verbose, "IFF wad found\n"));
    EXPECT_TRUE(Logged(HostConsole::Verbose, "Checking if INIFile exists at " + Path("options.ini") + "\n"));
    EXPECT_TRUE(Logged(HostConsole::Verbose, "INIFile " + Path("options.ini") + " Exists, loading....\n"));
    EXPECT_TRUE(Logged(HostConsole::Verbose,
                       "Loaded File " + Path("data.win") + "(" + std::to_string(g_GameDataSize) + ")\n"));
    ASSERT_TRUE(Code_Load(g_pGameData, g_GameDataSize));
    ASSERT_TRUE(LoadGameData());
    EXPECT_TRUE(PrepareGame());
    EXPECT_TRUE(Logged(HostConsole::Runner, "Finished PrepareGame() \n"));
    EXPECT_EQ(Win32_GetProgramDirectory(), m_folder.string() + "/");
    // Freeing the code tables also drops the image pointer, so whatever needs g_pGameData comes
    // before this.
    Code_FreeTables();
    EXPECT_EQ(g_pGameData, nullptr);
}

TEST_F(GameFileTest, DataWinBesideTheProgramIsTheDefaultGameFile) {
    // No file called "program" is written: the folder part of the path is enough. Without a
    // data.win there the path is left as it was, empty here and earlier.win below.
    Runner_FindDefaultGameFile(Path("program"));
    EXPECT_EQ(g_RunnerFlags.gameFilePath, "");
    g_RunnerFlags.gameFilePath = "earlier.win";
    Runner_FindDefaultGameFile(Path("program"));
    EXPECT_EQ(g_RunnerFlags.gameFilePath, "earlier.win");
    // Once the file exists, it replaces even a path that was set before.
    Write("data.win", SmallGame());
    Runner_FindDefaultGameFile(Path("program"));
    EXPECT_EQ(g_RunnerFlags.gameFilePath, Path("data.win"));
    EXPECT_FALSE(Host_ProgramPath().empty());
}

// A FIFO under the default name is found without being opened (opening one
// waits for a writer that never comes), and the load then refuses it.
TEST_F(GameFileTest, AFifoNamedDataWinIsTakenWithoutOpeningItAndRefused) {
    // The threadsafe style starts the test binary again for the child, which runs this test from
    // its beginning, SetUp included, up to the exit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(mkfifo(Path("data.win").c_str(), 0600), 0);
    Runner_FindDefaultGameFile(Path("program"));
    ASSERT_EQ(g_RunnerFlags.gameFilePath, Path("data.win"));
    EXPECT_EXIT(RunnerLoadGame(), ::testing::ExitedWithCode(1),
                "Unable to load game!!: .*data\\.win is not a regular file");
    // The exit took place in the child, so this process still holds the path.
    g_RunnerFlags.gameFilePath.clear();
}

TEST_F(GameFileTest, MissingGameFileEndsWithExitCode1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    g_RunnerFlags.gameFilePath = Path("nothere.win");
    EXPECT_EXIT(RunnerLoadGame(), ::testing::ExitedWithCode(1), "Unable to find game!!: .*nothere\\.win");
    g_RunnerFlags.gameFilePath.clear();
    g_RunnerFlags.headless = true;
    // An empty pattern matches any output, so the exit code alone decides here and below.
    EXPECT_EXIT(RunnerLoadGame(), ::testing::ExitedWithCode(1), "");
    g_RunnerFlags.headless = false;  // a cancelled chooser ends the same way
    EXPECT_EXIT(RunnerLoadGame(), ::testing::ExitedWithCode(1), "");
}

TEST_F(GameFileTest, OnlyARegularFileIsReadAsTheGame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each would block the start-up or read without end: refused at once.
    ASSERT_EQ(mkfifo(Path("pipe.win").c_str(), 0600), 0);
    fs::create_directory(Path("folder.win"));
    for (std::string path : {Path("pipe.win"), std::string("/dev/zero"), Path("folder.win")}) {
        g_RunnerFlags.gameFilePath = path;
        // (The death test's child makes its own temporary folder: only the name is matched.)
        EXPECT_EXIT(RunnerLoadGame(), ::testing::ExitedWithCode(1),
                    "Unable to load game!!: .*" + fs::path(path).filename().string() + " is not a regular file");
    }
    // Larger than the format's sizes can describe (a sparse file: no disk is used).
    { std::ofstream(Path("huge.win")); }
    // resize_file needs an existing file, hence the empty one created and closed just above. The
    // size is 4294967296 bytes, one more than a 32-bit size can hold.
    fs::resize_file(Path("huge.win"), 0x100000000ull);
    g_RunnerFlags.gameFilePath = Path("huge.win");
    EXPECT_EXIT(RunnerLoadGame(), ::testing::ExitedWithCode(1),
                "Unable to load game!!: .*huge.win is larger than a game file can be");
}

TEST_F(GameFileTest, GameFileOnlyInTheSaveAreaIsReadFromThere) {
    setenv("XDG_DATA_HOME", Path("data-home").c_str(), 1);
    g_GameName = "saved";
    Write("data-home/saved/data.win", SmallGame());
    // Nothing exists under bundle. The file is found as data.win directly in data-home/saved, the
    // save folder made from the variable and the game name, so both are set before the load.
    g_RunnerFlags.gameFilePath = Path("bundle/data.win");
    RunnerLoadGame();
    EXPECT_TRUE(Logged(HostConsole::Verbose, "not in bundle\n"));
    EXPECT_EQ(g_GameDataSize, SmallGame().size());
}

TEST_F(GameFileTest, SaveFolderFallsBackToTheUsersDataFolder) {
    // An unset, empty or relative XDG_DATA_HOME gives way to .local/share under HOME. With neither
    // base, or with a game name that is empty or holds a slash, the answer is an empty string;
    // "../escape" joined to /x/data would otherwise lead out of the data folder.
    struct Case {
        const char* xdg;  // null: unset
        const char* home;
        const char* gameName;
        std::string expected;
    } cases[] = {
        {"/x/data", "/h", "Game", "/x/data/Game/"},
        {nullptr, "/h", "Game", "/h/.local/share/Game/"},
        {"", "/h", "Game", "/h/.local/share/Game/"},
        {"relative", "/h", "Game", "/h/.local/share/Game/"},
        {nullptr, nullptr, "Game", ""},
        {"/x/data", "/h", "", ""},
        {"/x/data", "/h", "../escape", ""},
        {"/x/data", "/h", "a/b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The answer is cached, so without this reset the later cases would get /x/data/Game/ from
        // the first one.
        HostPaths_Reset();
        if (c.xdg)
            setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            unsetenv("XDG_DATA_HOME");
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        g_GameName = c.gameName;
        EXPECT_EQ(Win32_GetSaveDirectory(), c.expected);
    }
    // Cached once known: a later change of the environment does not move it.
    HostPaths_Reset();
    setenv("XDG_DATA_HOME", "/first", 1);
    g_GameName = "G";
    EXPECT_EQ(Win32_GetSaveDirectory(), "/first/G/");
    EXPECT_TRUE(Logged(HostConsole::Verbose, "SavePrePend = /first/G/\n"));
    setenv("XDG_DATA_HOME", "/second", 1);
    EXPECT_EQ(Win32_GetSaveDirectory(), "/first/G/");
}

TEST_F(GameFileTest, DebugSymbolsBesideTheGameAreReadWhenTheirSizeMatches) {
    FormWriter writer;
    ChunkOut dbgi = writer.AddChunk(ChunkTag("DBGI"));
    // Two counted lists: 2 entries (10 and 11), then 1 offset (500). Five words of 4 bytes make
    // the 20 in the log line checked below.
    uint32_t words[] = {2, 10, 11, 1, 500};
    for (uint32_t i = 0; i < 5; ++i) dbgi.U32(4 * i, words[i]);
    ChunkOut inst = writer.AddChunk(ChunkTag("INST"));
    inst.U32(0, 3);
    std::vector<uint8_t> symbols = writer.Finish();
    Write("data.win", SmallGame());
    Write("data.qvdebug", symbols);
    g_RunnerFlags.gameFilePath = Path("data.win");
    RunnerLoadGame();
    EXPECT_EQ(g_DebugSymbols.entries, (std::vector<uint32_t>{10, 11}));
    EXPECT_EQ(g_DebugSymbols.offsets, (std::vector<uint32_t>{500}));
    EXPECT_EQ(g_DebugSymbols.instCount, 3u);
    EXPECT_TRUE(Logged(HostConsole::Verbose, "Process Chunk: DBGI   20\n"));

    // The unary plus turns each lambda into a plain function pointer, which gives both the one
    // type a braced list needs.
    for (auto corrupt : {+[](std::vector<uint8_t>& s) { s.push_back(0); },  // size differs
                         +[](std::vector<uint8_t>& s) {
                             // The first chunk's data begins at byte 16, after the form's 8-byte
                             // header and the chunk's own 8. Its low two bytes turn the entry
                             // count from 2 into 65535, far more than 20 bytes can hold.
                             s[16] = 0xff;
                             s[17] = 0xff;
                         }}) {  // count too large
        std::vector<uint8_t> bad = symbols;
        corrupt(bad);
        Write("data.qvdebug", bad);
        RunnerLoadGame();
        // The symbols of the earlier good load must be gone as well: a refused file leaves the
        // tables empty, not stale.
        EXPECT_TRUE(g_DebugSymbols.entries.empty());
        EXPECT_TRUE(g_DebugSymbols.file.empty());
    }
}

TEST_F(GameFileTest, PreGraphicsLibraryIsLoadedFromTheProgramFolderOnly) {
    // A real library stands at ../pre.so as seen from the game folder, so if that name were
    // followed the load would succeed and show up in the log.
    fs::copy_file(HOST_TEST_PREGRAPHICS_LIBRARY, Path("pre.so"));
    fs::create_directories(Path("game"));
    fs::copy_file(HOST_TEST_PREGRAPHICS_LIBRARY, Path("game/pre.so"));
    Write("game/data.win", SmallGame());
    // The first name climbs out of the folder (to a library that is there); the
    // second is missing; the third is loaded.
    Write("game/options.ini", "[Ext]\nPreGraphicsInitFile=../pre.so||missing.so|pre.so\nPreGraphicsInitArg=" +
                                  Path("called.txt") + "\n");
    g_RunnerFlags.gameFilePath = Path("game/data.win");
    RunnerLoadGame();
    bool loadedBeside = false, loadedOutside = false;
    for (const CapturedLine& line : g_capturedLines) {
        if (line.console != HostConsole::Runner || line.text.rfind("Loaded native library", 0) != 0) continue;
        // The closing quote pins the end of the logged path. Any other library that was loaded
        // counts as outside, wherever it lies.
        loadedBeside = loadedBeside || line.text.find("/game/pre.so\"") != std::string::npos;
        loadedOutside = loadedOutside || line.text.find("/game/pre.so\"") == std::string::npos;
    }
    EXPECT_TRUE(loadedBeside);
    EXPECT_FALSE(loadedOutside) << "a name that climbs out of the folders is passed over";
    // The library itself writes this file, which shows that its function ran with
    // PreGraphicsInitArg and was not merely loaded. If the file is missing, text stays empty and
    // the check fails.
    std::ifstream called(Path("called.txt"));
    std::string text;
    std::getline(called, text);
    EXPECT_EQ(text, "called");
}

}  // namespace

namespace {

// A debug-information file by hand: code 0's line table {0 -> 0, 8 -> 2} and
// its source text "a\nb"; the table and the text sit in an ignored chunk.
std::vector<uint8_t> DebugFileForCodeZero(const char* text) {
    std::vector<uint8_t> f;
    // Appends the lowest byte first, so the file's byte order does not depend on the machine.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(uint8_t(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { f.insert(f.end(), t, t + 4); };
    tag("QVDB"), u32(0);
    // The sum is 56: the form's header, DBGI with 16 bytes of data, SCPT with 8, and the header of
    // DATA. It has to follow any change to those chunks, since the offsets below count from the
    // start of the file.
    const uint32_t dataAt = 8 + 8 + 16 + 8 + 8 + 8;  // after DBGI, SCPT and the DATA chunk's header
    // The same two counted lists as in the symbols test: one entry, code 0, and one offset, the
    // line table at 56.
    tag("DBGI"), u32(16), u32(1), u32(0), u32(1), u32(dataAt);
    // The table takes 20 bytes, its length word and four more, so the text record sits at 76 and
    // the text itself at 80.
    tag("SCPT"), u32(8), u32(1), u32(dataAt + 20);
    const uint32_t textLength = uint32_t(std::strlen(text)) + 1;
    tag("DATA"), u32(24 + textLength);
    u32(4), u32(0), u32(0), u32(8), u32(2);  // the table: w = 4 words
    u32(dataAt + 24);                          // SCPT's record: where the text is
    f.insert(f.end(), text, text + textLength);
    // The form's size leaves out its own 8-byte header and is known only now. For "a\nb" the file
    // has 84 bytes, so 76 goes over the placeholder.
    const uint32_t rest = uint32_t(f.size()) - 8;
    std::memcpy(f.data() + 4, &rest, 4);
    return f;
}

}  // namespace

TEST_F(GameFileTest, ACodeObjectTakesItsLineTableAndTextAndAnErrorNamesItsLine) {
    Write("data.win", SmallGame());
    Write("data.qvdebug", DebugFileForCodeZero("a\nb"));
    g_RunnerFlags.gameFilePath = Path("data.win");
    RunnerLoadGame();
    CCode code(0, 0);
    ASSERT_NE(code.m_pVMDebug, nullptr);
    // Four words of 4 bytes; the length word in front is not counted.
    EXPECT_EQ(code.m_pVMDebug->m_size, 16);
    EXPECT_STREQ(code.m_text, "a\nb");
    // A code index the file has no entry for gets neither.
    CCode other(1, 0);
    EXPECT_EQ(other.m_pVMDebug, nullptr);

    // The error report's question, asked while that code runs at offsets 4 and 8.
    const InterpreterErrorQuery query = Error_SetInterpreterQuery(nullptr);
    // The setter hands back the installed query, so it was taken by clearing it and is put back at
    // once.
    Error_SetInterpreterQuery(query);
    ASSERT_NE(query, nullptr);
    VMFrame frame;
    frame.code = &code;
    frame.debugInfo = code.m_pVMDebug;
    frame.debugText = code.m_text;
    // The query finds the running code through this global, which points at a local frame and so
    // must be cleared before the test returns.
    g_VMCurrentFrame = &frame;
    struct Case {
        int32_t offset;
        int32_t line;
        const char* text;
    };
    for (const Case& c : {Case{4, 1, "a"}, Case{8, 2, "b"}}) {
        frame.currentInstruction = c.offset;
        InterpreterErrorInfo info;
        ASSERT_TRUE(query(&info));
        EXPECT_TRUE(info.debugInfo);
        EXPECT_EQ(info.line, c.line) << c.offset;
        EXPECT_STREQ(info.sourceLine, c.text) << c.offset;
    }
    // With no frame current the query has nothing to describe and returns false.
    g_VMCurrentFrame = nullptr;
    InterpreterErrorInfo none;
    EXPECT_FALSE(query(&none));
}
