#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>

#include "platform/quit_signal.h"
#include "runtime/core/job_manager.h"
#include "runtime/core/object.h"
#include "runtime/host/error_runtime.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/host/command_line.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/runner.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/host/tests/run_world_fake.h"
#include "runtime/script/compiled_code.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        m_path = fs::temp_directory_path() / ("orvena_runner_" + std::to_string(getpid()) + "_" +
                                              std::to_string(s_count++));
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempFolder() { fs::remove_all(m_path); }
    const fs::path& Path() const { return m_path; }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes = {}) const {
        std::ofstream file(m_path / name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

private:
    fs::path m_path;
    static inline int s_count = 0;
};

TEST(RunnerFolder, NamesWithAtSignsMoveIntoTheFoldersTheySpell) {
    TempFolder folder;
    for (const char* name : {"plain.txt", "a@b.txt", "x@y@z.txt", ".hidden@q", "ro@f", "@rooted", "..@up",
                             "a@@b", "tail@"})
        folder.Write(name);
    chmod((folder.Path() / "ro@f").c_str(), 0444);
    fs::create_directory(folder.Path() / "dir@name");

    Runner_TidyFolder(folder.Path().string());

    const fs::path& p = folder.Path();
    EXPECT_TRUE(fs::is_regular_file(p / "a" / "b.txt"));
    EXPECT_TRUE(fs::is_regular_file(p / "x" / "y" / "z.txt"));
    EXPECT_FALSE(fs::exists(p / "a@b.txt"));
    EXPECT_TRUE(fs::is_regular_file(p / "plain.txt"));
    // Hidden and read-only files and folders stay; names that would reach
    // outside the folder or have an empty part are left alone.
    for (const char* kept : {".hidden@q", "ro@f", "dir@name", "@rooted", "..@up", "a@@b", "tail@"})
        EXPECT_TRUE(fs::exists(p / kept)) << kept;
    EXPECT_FALSE(fs::exists(p.parent_path() / "up"));
}

TEST(RunnerFolder, AMoveNeverReplacesAFileThatIsThere) {
    TempFolder folder;
    const fs::path& p = folder.Path();
    fs::create_directories(p / "keep" / "deep");
    std::ofstream(p / "keep" / "it.txt") << "old";
    std::ofstream(p / "keep@it.txt") << "new";
    std::ofstream(p / "keep@deep") << "file over folder";
    std::ofstream(p / "keep@fresh.txt") << "moved";
    // A link where a folder is spelled is not followed out of the folder.
    TempFolder elsewhere;
    fs::create_directory_symlink(elsewhere.Path(), p / "link");
    std::ofstream(p / "link@escaped.txt") << "stays";

    Runner_TidyFolder(p.string());

    auto text = [](const fs::path& path) {
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);
        return line;
    };
    EXPECT_EQ(text(p / "keep" / "it.txt"), "old");
    EXPECT_EQ(text(p / "keep@it.txt"), "new");
    EXPECT_EQ(text(p / "keep@deep"), "file over folder");
    EXPECT_TRUE(fs::is_directory(p / "keep" / "deep"));
    EXPECT_EQ(text(p / "keep" / "fresh.txt"), "moved");
    EXPECT_EQ(text(p / "link@escaped.txt"), "stays");
    EXPECT_FALSE(fs::exists(elsewhere.Path() / "escaped.txt"));
}

// ---- The whole run ----------------------------------------------------------------------

inline int g_initialiserRuns = 0;
inline int g_creationRuns = 0;
inline int g_framesSeen = 0;
inline int g_framesToRun = 0;
inline bool g_workersRan = false;
inline int g_framesRun = 0;

inline bool g_crashInInit = false;
inline bool g_interruptInInit = false;

RValue& GlobalInit(CInstance*, CInstance*, RValue& result, int, RValue**) {
    if (g_crashInInit) {
        // A store to a page no access is allowed to, as a stray pointer makes.
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
    }
    if (g_interruptInInit) {
        // Ctrl-C while the game loads, seen by a wait that pumps the messages
        // (a message box, a precise sleep).
        raise(SIGINT);
        Win32_ProcessMessages();
    }
    ++g_initialiserRuns;
    g_workersRan = g_pJobManager && g_pJobManager->WorkerCount() >= 1;
    return result;
}
void RoomCreate(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_creationRuns;
    WorldLog("room creation");
}
// The events of the room's one instance.
void ObjectCreate(CInstance*, CInstance*, CCode*, RValue*) {
    WorldLog("create");
}
void ObjectGameStart(CInstance*, CInstance*, CCode*, RValue*) {
    WorldLog("game start");
}
inline int g_restartAtFrame = 0;
void ObjectStep(CInstance*, CInstance*, CCode*, RValue*) {
    WorldLog("step");
    ++g_framesSeen;
    if (g_framesSeen == g_restartAtFrame) g_NewRoom = ROOM_CHANGE_RESTART;  // as game_restart does
    if (g_framesSeen == g_framesToRun) g_NewRoom = ROOM_CHANGE_END_GAME;    // as game_end does
}
void ObjectGameEnd(CInstance*, CInstance*, CCode*, RValue*) {
    WorldLog("game end");
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_GlobalScript_init", GlobalInit, nullptr},
    {"kxl_Room_rm_first_Create", Code_EventAsEntry(RoomCreate), nullptr},
    {"kxl_Object_obj_a_Create_0", Code_EventAsEntry(ObjectCreate), nullptr},
    {"kxl_Object_obj_a_Other_2", Code_EventAsEntry(ObjectGameStart), nullptr},
    {"kxl_Object_obj_a_Step_0", Code_EventAsEntry(ObjectStep), nullptr},
    {"kxl_Object_obj_a_Other_3", Code_EventAsEntry(ObjectGameEnd), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 6, kNoRecords, kNoRecords, kEntries, nullptr};

// The test game; adjust, when given, changes its header before it is packed.
// extra, when given, writes chunks of the test's own after the globals; the
// object's step event runs stepCode (an index outside the program cannot be
// bound).
std::vector<uint8_t> PackGame(VariableTable* variables = nullptr, void (*adjust)(GameHeader&) = nullptr,
                              void (*extra)(FormWriter&) = nullptr, uint32_t stepCode = 4) {
    GameHeader header;
    header.version = 15;
    header.configName = "Default";
    header.gameName = "runner";
    header.windowWidth = 320;
    header.windowHeight = 240;
    header.roomOrder = {0};
    header.gameSpeed = 60;
    RoomRecord room;
    room.present = true;
    room.name = "rm_first";
    room.caption = "";
    room.creationCode = 1;
    RoomInstanceEntry instance;
    instance.x = 10;
    instance.object = 0;
    room.instances = {instance};
    std::vector<RoomRecord> rooms{room};
    std::vector<uint32_t> globals{0};
    ObjectSource object;
    object.present = true;
    object.name = "obj_a";
    object.events.resize(8);
    object.events[0] = {Handler(0, 2)};
    object.events[3] = {Handler(0, stepCode)};
    object.events[7] = {Handler(2, 3), Handler(3, 5)};
    std::vector<ObjectSource> objects{object};
    if (adjust) adjust(header);
    FormWriter writer;
    Pack_GEN8(writer, header);
    if (variables) Pack_VARI(writer, *variables);
    Pack_GLOB(writer, globals);
    if (extra) extra(writer);
    Pack_OBJT(writer, objects, header.version);
    Pack_ROOM(writer, rooms);
    return writer.Finish();
}

class RunnerTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        g_RunWorld = {};
        // Wired as the program wires itself; the test's own entries go in after.
        Runtime_InstallAll();
        Code_SetCompiledCode(&kProgram);
        g_initialiserRuns = g_creationRuns = g_framesSeen = 0;
        g_framesToRun = 0;
        g_workersRan = false;
        g_worldLog.clear();
        g_RunnerFlags.exitGamePath.clear();
        g_RunnerFlags.exitGameGiven = false;
        g_interruptInInit = false;
        Error_ResetState();  // an error that ended an earlier test's run is not this run's
        // A run that fails to end as the test expects still ends: tests never hang.
        g_framesRun = 0;
        g_RunWorld.pass[RUN_PASS_PARTICLES] = [] {
            if (++g_framesRun > 600) Win32_PostQuit();
        };
        // Whatever the machine has, the run opens no visible window and no sound device.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        m_savedFolder = fs::current_path();
        // The entry tidies its working folder: let it tidy an empty one.
        fs::current_path(m_folder.Path());
    }
    void TearDown() override {
        fs::current_path(m_savedFolder);
        Event_SetUnhandledHandler(nullptr);
        Code_SetCompiledCode(nullptr);
        g_RunWorld = {};
        g_RunnerFlags.headless = false;
        // A signal a test sent itself ends that test's run, not the runs of
        // the tests after it.
        PlatSignal_ClearQuit();
        HostTest::TearDown();
    }
    int Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "orvena");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        return Runner_Main(int(argv.size()), argv.data());
    }
    // Runs the program with the arguments in a child process (for runs that
    // end the process) and returns its exit code, -1 when it did not exit by
    // itself; what it printed is in *output (standard output and error).
    // before, when given, runs in the child first.
    int RunInChild(std::vector<std::string> arguments, std::string* output, void (*before)() = nullptr) {
        fs::path printed = m_folder.Path() / "printed.txt";
        std::fflush(stdout);
        std::fflush(stderr);
        pid_t child = fork();
        if (child == 0) {
            int fd = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            // The consoles write where a user would see them.
            HostLog_SetSink(nullptr);
            if (before) before();
            _exit(Run(std::move(arguments)));  // as the program's main returns it
        }
        int status = 0;
        // Only a run that hangs waits here this long.
        for (int tries = 0; tries < 1200 && waitpid(child, &status, WNOHANG) == 0; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (waitpid(child, &status, WNOHANG) == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the run hung";
        }
        std::ifstream in(printed);
        output->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        fs::remove(printed);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Game(const std::string& name, const std::vector<uint8_t>& image) {
        m_folder.Write(name, image);
        return (m_folder.Path() / name).string();
    }

    TempFolder m_folder;
    fs::path m_savedFolder;
};

TEST_F(RunnerTest, HeadlessStartsTheGameAndStopsWithoutAFrame) {
    std::string game = Game("game.win", PackGame());
    g_RunWorld.pass[RUN_PASS_STEP] = [] { ++g_framesSeen; };
    EXPECT_EQ(Run({"-game", game, "-headless"}), 0);
    EXPECT_EQ(g_initialiserRuns, 1);
    EXPECT_EQ(g_creationRuns, 1);
    EXPECT_EQ(g_framesSeen, 0);
    EXPECT_TRUE(g_workersRan);
    EXPECT_EQ(g_pJobManager, nullptr);  // stopped and joined at exit
    EXPECT_TRUE(Logged(HostConsole::Runner, "Entering main loop.\n"));
}

TEST_F(RunnerTest, RunsFramesUntilTheGameEndsThenEndsTheRoom) {
    std::string game = Game("game.win", PackGame());
    g_framesToRun = 5;
    g_RunWorld.pass[RUN_PASS_STEP] = [] {
        if (++g_framesSeen == g_framesToRun) g_NewRoom = ROOM_CHANGE_END_GAME;
    };
    g_RunWorld.layerEffectsEvent = [](CRoom*, const char* event) { WorldLog(event); };
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run({"-game", game}), 0);
    EXPECT_EQ(g_framesSeen, 5);
    // Paced at the game's 60 frames per second (nothing presents, so the tick sleeps).
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
    EXPECT_EQ(LogOnly({"room_start", "room_end"}), (std::vector<std::string>{"room_start", "room_end"}));
    EXPECT_EQ(g_creationRuns, 1);
}

TEST_F(RunnerTest, TheRoomsInstanceReceivesItsEventsFromCreateToGameEnd) {
    std::string game = Game("game.win", PackGame());
    g_framesToRun = 3;
    EXPECT_EQ(Run({"-game", game}), 0);
    EXPECT_EQ(g_worldLog, (std::vector<std::string>{"create", "game start", "room creation", "step", "step", "step",
                                                     "game end"}));
    EXPECT_EQ(g_initialiserRuns, 1);
}

TEST_F(RunnerTest, RestartEndsTheGameAndPlaysItAgainWithTheGlobalsKept) {
    std::string game = Game("game.win", PackGame());
    g_restartAtFrame = 2;
    g_framesToRun = 3;
    static int32_t globalIndex = -2;
    // The first frame after the restart, before its step.
    g_RunWorld.pass[RUN_PASS_BEGIN_STEP] = [] {
        if (g_framesSeen == 2) globalIndex = g_GlobalObject ? g_GlobalObject->m_tableIndex : -1;
    };
    EXPECT_EQ(Run({"-game", game}), 0);
    g_restartAtFrame = 0;
    EXPECT_EQ(g_worldLog, (std::vector<std::string>{"create", "game start", "room creation", "step", "step",
                                                     "game end", "create", "game start", "room creation", "step",
                                                     "game end"}));
    EXPECT_EQ(g_initialiserRuns, 1);  // a restart does not run the global initialisers again
    EXPECT_GE(globalIndex, 0);        // the global object lived through the restart's collection
}

TEST_F(RunnerTest, QuitMessageEndsTheLoopAndTheGameStillEnds) {
    std::string game = Game("game.win", PackGame());
    g_RunWorld.pass[RUN_PASS_STEP] = [] {
        if (++g_framesSeen == 2) Win32_PostQuit();
    };
    g_RunWorld.layerEffectsEvent = [](CRoom*, const char* event) { WorldLog(event); };
    EXPECT_EQ(Run({"-game", game}), 0);
    EXPECT_EQ(g_framesSeen, 2);
    EXPECT_TRUE(g_QuitRequested);
    // Nothing that pumps messages later in this process takes the run's quit as its own.
    EXPECT_FALSE(g_QuitPosted);
    g_Running = true;
    Win32_ProcessMessages();
    EXPECT_TRUE(g_Running);
    g_Running = false;
    EXPECT_EQ(g_worldLog.back(), "game end");
    EXPECT_NE(std::find(g_worldLog.begin(), g_worldLog.end(), "room_end"), g_worldLog.end());
}

TEST_F(RunnerTest, AnInterruptWhileLoadingEndsTheGameOnceItHasStarted) {
    std::string game = Game("game.win", PackGame());
    g_interruptInInit = true;
    EXPECT_EQ(Run({"-game", game}), 0);
    EXPECT_TRUE(g_QuitRequested);
    // Started, then ended at once: no frame ran, the end events still did.
    EXPECT_EQ(g_worldLog, (std::vector<std::string>{"create", "game start", "room creation", "game end"}));
}

TEST_F(RunnerTest, ExitOptionPlaysTheOtherGameThenReturns) {
    std::string first = Game("first.win", PackGame());
    std::string back = Game("back.win", PackGame());
    EXPECT_EQ(Run({"-game", first, "-exit", back, "-headless"}), 0);
    EXPECT_EQ(g_creationRuns, 2);
    EXPECT_EQ(g_initialiserRuns, 2);
    EXPECT_EQ(g_CommandLine, "-game \"" + back + "\"");
    EXPECT_FALSE(g_RestartRequested);
}

TEST_F(RunnerTest, GameThatCannotBeLoadedEndsWithExitCodeOne) {
    std::vector<uint8_t> image = PackGame();
    image[4] ^= 1;  // the FORM size no longer matches the file
    std::string game = Game("bad.win", image);
    EXPECT_EQ(Run({"-game", game, "-headless"}), 1);
    EXPECT_EQ(g_initialiserRuns, 0);
    EXPECT_TRUE(Logged(HostConsole::Debug, "Failed to load the game\n"));
}

TEST_F(RunnerTest, EntryTidiesTheProgramFolderNotTheFolderItWasStartedFrom) {
    std::string game = Game("game.win", PackGame());
    std::ofstream(m_folder.Path() / "user@notes.txt") << "mine";
    // Beside this test program, which stands for the runner's executable.
    fs::path programFolder = fs::read_symlink("/proc/self/exe").parent_path();
    std::string part = "orvena_tidy_" + std::to_string(getpid());
    std::ofstream(programFolder / (part + "@moved.txt")) << "tidied";

    EXPECT_EQ(Run({"-game", game, "-headless"}), 0);

    EXPECT_TRUE(fs::exists(m_folder.Path() / "user@notes.txt"));
    EXPECT_FALSE(fs::exists(m_folder.Path() / "user"));
    EXPECT_TRUE(fs::is_regular_file(programFolder / part / "moved.txt"));
    EXPECT_FALSE(fs::exists(programFolder / (part + "@moved.txt")));
    fs::remove_all(programFolder / part);
    fs::remove(programFolder / (part + "@moved.txt"));
}

TEST_F(RunnerTest, ArgumentsReachTheGameAsTheyCameQuotesIncluded) {
    std::string game = Game("my \"quoted\" game.win", PackGame());
    EXPECT_EQ(Run({"-game", game, "say \"hi\"", "-headless"}), 0);
    EXPECT_EQ(g_creationRuns, 1);
    ASSERT_EQ(Runner_ParameterCount(), 5);
    EXPECT_STREQ(Runner_ParameterString(2), game.c_str());
    EXPECT_STREQ(Runner_ParameterString(3), "say \"hi\"");
}

TEST_F(RunnerTest, RecordingIsWrittenIntoTheSaveAreaOnly) {
    ScopedDataHome home("orvena_runner_record");
    std::string game = Game("game.win", PackGame());
    TempFolder outside;
    std::string stray = (outside.Path() / "input.rec").string();
    EXPECT_EQ(Run({"-game", game, "-record", stray, "-headless"}), 0);
    EXPECT_FALSE(fs::exists(stray));

    EXPECT_EQ(Run({"-game", game, "-record", "input.rec", "-headless"}), 0);
    EXPECT_TRUE(fs::is_regular_file(home.Dir() / "runner" / "input.rec"));
    EXPECT_FALSE(fs::exists(m_folder.Path() / "input.rec"));
}

TEST_F(RunnerTest, ACrashWritesItsReportIntoTheSaveFolder) {
    // The save folder's parents do not exist yet: they are made before any crash.
    ScopedDataHome home("orvena_runner_crash");
    fs::path data = home.Dir() / "not" / "yet";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    std::string game = Game("game.win", PackGame());
    std::string printed;
    EXPECT_EQ(RunInChild({"-game", game, "-headless"}, &printed, [] { g_crashInInit = true; }), 1) << printed;
    std::vector<fs::path> reports;
    if (fs::exists(data / "runner"))
        for (const auto& entry : fs::directory_iterator(data / "runner")) reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u) << printed;
    EXPECT_EQ(reports[0].extension(), ".dmp");
    EXPECT_NE(printed.find("Minidump filepath is " + reports[0].string() + ".\n"), std::string::npos) << printed;
    // Nothing lands in the folder the program was started from.
    for (const auto& entry : fs::directory_iterator(m_folder.Path()))
        EXPECT_NE(entry.path().extension(), ".dmp") << entry.path();
}

TEST_F(RunnerTest, AGameFileThatIsNoRegularFileIsRefusedAtOnce) {
    std::string pipe = (m_folder.Path() / "pipe.win").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string printed;
    EXPECT_EQ(RunInChild({"-game", pipe}, &printed), 1);
    EXPECT_NE(printed.find("Unable to load game!!: " + pipe + " is not a regular file\n"), std::string::npos)
        << printed;
}

TEST_F(RunnerTest, AnErrorWhileTheGameLoadsIsReportedAndTheLoadFails) {
    // The variable table sizes the script runtime's tables as it is read, but
    // the game is still loading: its errors are reported there and then, in
    // the loader's words, and the load fails in order, never as a script
    // exception nothing can catch.
    for (uint32_t globals : {0u, 1u}) {
        SCOPED_TRACE(globals);
        VariableTable variables;
        variables.globals = globals;
        variables.references = {{"speed", 0, 0, 1, 0xffffff00}};
        variables.empty = false;
        std::string game = Game("game.win", PackGame(&variables));
        std::string printed;
        EXPECT_EQ(RunInChild({"-game", game, "-headless"}, &printed), 1) << printed;
        // The loader's message alone: no event ran, none is named.
        EXPECT_NE(printed.find("ERROR!!! :: Error on load\nAn occurrence of variable speed at 4294967040 lies outside "
                               "the game data\n"),
                  std::string::npos)
            << printed;
        EXPECT_EQ(printed.find("ERROR in"), std::string::npos) << printed;
        EXPECT_NE(printed.find("Failed to load the game\n"), std::string::npos) << printed;
    }
}

// A start that fails ends the process with exit code 1, headless or in a
// window: actions that cannot be bound, and a runtime error reported while
// the game loads (a streamed sound whose file is missing), which lets the
// load finish but ends the game before its first frame.
TEST_F(RunnerTest, AStartThatFailsEndsWithExitCodeOneHeadlessOrNot) {
    struct Case {
        const char* what;
        std::vector<uint8_t> game;
        const char* shown;
    };
    const Case cases[] = {
        {"actions", PackGame(nullptr, nullptr, nullptr, 77), "Failed to compile the actions in the objects."},
        {"load error", PackGame(nullptr, nullptr,
                                [](FormWriter& writer) {
                                    SoundRecord sound;
                                    sound.present = true;
                                    sound.kind = 100;  // streamed from its own file
                                    sound.file = "missing.ogg";
                                    std::vector<SoundRecord> sounds{sound};
                                    Pack_SOND(writer, sounds);
                                }),
         "Failed to find streamed sound with path"},
    };
    for (const Case& c : cases) {
        for (bool headless : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (headless ? " headless" : " in a window"));
            std::string game = Game("game.win", c.game);
            std::vector<std::string> arguments{"-game", game};
            if (headless) arguments.push_back("-headless");
            std::string printed;
            EXPECT_EQ(RunInChild(arguments, &printed), 1) << printed;
            EXPECT_NE(printed.find(c.shown), std::string::npos) << printed;
        }
    }
}

TEST_F(RunnerTest, HeaderSizesAndSpeedBeyondReasonAreHeldBeforeUse) {
    // Words with the top bit set would turn negative where the window is
    // sized and centred; a speed beyond a million frames a second would make
    // a frame shorter than the clock can count.
    std::string game = Game("game.win", PackGame(nullptr, [](GameHeader& h) {
        h.windowWidth = 0x80000000u;
        h.windowHeight = 0xfffffff0u;
        h.gameSpeed = 1e30f;
    }));
    g_framesToRun = 3;
    EXPECT_EQ(Run({"-game", game}), 0);
    EXPECT_EQ(g_framesSeen, 3);
    EXPECT_TRUE(Logged(HostConsole::Debug, "Game header window size 2147483648x4294967280 is held to 16384\n"));
    EXPECT_EQ(g_GameClock.fps, GAME_CLOCK_MAX_FPS);
}

}  // namespace
