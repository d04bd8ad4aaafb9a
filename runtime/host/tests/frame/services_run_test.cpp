// The smaller run-time services on the real run cycle: a small packed game
// runs through Runner_Main on the fake clock (no real sleeping), and the
// tests look at what the game sees: its pacing, its frames while the window
// has no focus, the builtins its code calls, and what is left after it ends.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <thread>

#include "platform/tests/pushed_events.h"
#include "runtime/core/array.h"
#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/runner_flags.h"
#include "runtime/core/stack_trace.h"
#include "runtime/core/timing.h"
#include "runtime/host/crash_dump.h"
#include "runtime/host/game_change.h"
#include "runtime/window/game_window.h"
#include "runtime/host/room_change.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"
#include "runtime/host/runner.h"
#include "runtime/host/temp_folder.h"
#include "runtime/world/room.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/input/io_state.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"

namespace fs = std::filesystem;

namespace {

// Game time that moves one microsecond per read on the main thread and by the
// whole wait when the tick sleeps; the waits are kept.
struct FakeClock {
    static inline std::atomic<int64_t> now{0};
    static inline std::vector<int64_t> waits;
    static inline std::thread::id owner;
    static int64_t Now() { return std::this_thread::get_id() == owner ? ++now : now.load(); }
    static void Wait(int64_t micros) {
        waits.push_back(micros);
        now += micros;
    }
    // Its wake-ups come 4.5 ms late, more than some margins allow to spin.
    static constexpr TimingClock kClock{Now, Wait, 4500};
};

// What the game's code saw, frame by frame.
inline int g_steps = 0;
inline int g_ticks = 0;
inline int g_endAtStep = 3;
inline std::vector<int> g_marginSeen;
inline void (*g_onStep)(CInstance* self) = nullptr;
inline void (*g_onCreate)(CInstance* self) = nullptr;

void ObjectCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_onCreate) g_onCreate(self);
}
void ObjectStep(CInstance* self, CInstance*, CCode*, RValue*) {
    StackTraceFrame frame("kxl_Object_obj_probe_Step_0", 4);
    ++g_steps;
    g_marginSeen.push_back(g_SleepMargin);
    if (g_onStep) g_onStep(self);
    if (g_steps == g_endAtStep) g_NewRoom = ROOM_CHANGE_END_GAME;  // as game_end does
}

inline std::vector<std::string> g_seen;

void JoystickLeft(CInstance*, CInstance*, CCode*, RValue*) {
    g_seen.push_back("left");
}
void JoystickButton8(CInstance*, CInstance*, CCode*, RValue*) {
    g_seen.push_back("button 8");
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_probe_Create_0", Code_EventAsEntry(ObjectCreate), nullptr},
    {"kxl_Object_obj_probe_Step_0", Code_EventAsEntry(ObjectStep), nullptr},
    {"kxl_Object_obj_probe_Mouse_16", Code_EventAsEntry(JoystickLeft), nullptr},
    {"kxl_Object_obj_probe_Mouse_28", Code_EventAsEntry(JoystickButton8), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 4, kNoRecords, kNoRecords, kEntries, nullptr};

// One room holding one instance of obj_probe, whose create and step events
// are the entries above. 25 frames a second: a display at 60 Hz cannot pace
// that rate, so every tick sleeps.
struct GameShape {
    int32_t windowWidth = 64, windowHeight = 48;
    int32_t roomWidth = 640, roomHeight = 480;
    uint32_t gameModel = 2;  // 2: layers and cameras
};

std::vector<uint8_t> PackGame(OptionsChunk options, GameShape shape = {}) {
    GameHeader header;
    header.version = 15;
    header.configName = "Default";
    header.gameName = "services";
    header.displayName = "Services";
    header.windowWidth = uint32_t(shape.windowWidth);
    header.windowHeight = uint32_t(shape.windowHeight);
    header.roomOrder = {0};
    header.gameSpeed = 25;
    header.gameModel = shape.gameModel;
    RoomRecord room;
    room.present = true;
    room.name = "rm_probe";
    room.caption = "";
    room.width = shape.roomWidth;
    room.height = shape.roomHeight;
    RoomInstanceEntry instance;
    instance.object = 0;
    room.instances = {instance};
    std::vector<RoomRecord> rooms{room};
    ObjectSource object;
    object.present = true;
    object.name = "obj_probe";
    object.events.resize(8);
    object.events[0] = {Handler(0, 0)};
    object.events[3] = {Handler(0, 1)};
    object.events[6] = {Handler(16, 2), Handler(28, 3)};  // joystick 1 left, its button 8
    std::vector<ObjectSource> objects{object};
    FormWriter writer;
    Pack_GEN8(writer, header);
    Pack_OPTN(writer, options, header.version);
    Pack_OBJT(writer, objects, header.version);
    Pack_ROOM(writer, rooms);
    return writer.Finish();
}

class ServicesRun : public ProgramRunTest {
protected:
    ServicesRun() : ProgramRunTest("services_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_steps = g_ticks = 0;
        g_endAtStep = 3;
        g_marginSeen.clear();
        g_onStep = nullptr;
        g_onCreate = nullptr;
        FakeClock::now = 0;
        FakeClock::waits.clear();
        FakeClock::owner = std::this_thread::get_id();
        Timing_SetClock(&FakeClock::kClock);
        // A run that does not end as the test expects still ends.
        g_RunWorld.pollDebugger = [] {
            if (++g_ticks > 200) Win32_PostQuit();
        };
    }
    void TearDown() override {
        Timing_SetClock(nullptr);
        ProgramRunTest::TearDown();
    }
    std::string Game(const std::vector<uint8_t>& image) { return WriteGame(image, "game.win"); }
    static int Run(std::vector<std::string> arguments) { return RunArguments(std::move(arguments)); }
};

// ---- Pacing ---------------------------------------------------------------------------------

TEST_F(ServicesRun, TheSleepMarginOfEachSourcePacesEveryTick) {
    // At 25 frames a second a tick has 40000 us; the precise sleep sleeps to
    // the frame's deadline less what the clock's wake-ups are late by (4500
    // us), and the margin caps that spun rest.
    struct Case {
        const char* constant;       // the game's "@@SleepMargin", or none
        const char* ini;            // options.ini's "SleepMargin", or none
        const char* commandLine;    // "-sleepmargin", or none
        int margin;
        int64_t spin;
    } cases[] = {
        {nullptr, nullptr, nullptr, 10, 4500}, {"3", nullptr, nullptr, 3, 3000},
        {"3", "5", nullptr, 5, 4500},          {"3", "5", "4", 4, 4000},
        {"3", "-5", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.margin);
        OptionsChunk options;
        if (c.constant) options.constants = {{"@@SleepMargin", c.constant}};
        std::string game = Game(PackGame(options));
        fs::remove(RunDir() / "options.ini");
        if (c.ini) std::ofstream(RunDir() / "options.ini") << "[Windows]\nSleepMargin=" << c.ini << "\n";
        std::vector<std::string> arguments{"-game", game};
        if (c.commandLine) arguments.insert(arguments.end(), {"-sleepmargin", c.commandLine});
        g_steps = 0;
        g_marginSeen.clear();
        FakeClock::waits.clear();
        g_RunnerFlags.sleepMarginGiven = false;
        Options_Reset();
        g_Options.ini = {};

        EXPECT_EQ(Run(arguments), 0);
        EXPECT_EQ(g_marginSeen, std::vector<int>(3, c.margin));
        ASSERT_FALSE(FakeClock::waits.empty());
        // The clock moves a microsecond a reading: the few readings between
        // the tick's own and the sleep's come off the wait.
        for (int64_t wait : FakeClock::waits) {
            EXPECT_LE(wait, 40000 - c.spin);
            EXPECT_GE(wait, 40000 - c.spin - 50);
        }
    }
}

TEST_F(ServicesRun, FreezeWhenInactiveStopsEveryEventWhileAnotherWindowHasTheFocus) {
    static std::vector<int> stepsPerTick;
    stepsPerTick.clear();
    // The user clicks into another window after the third tick and comes back
    // after the eighth; the game ends on its seventh step.
    g_RunWorld.pollDebugger = [] {
        stepsPerTick.push_back(g_steps);
        ++g_ticks;
        if (g_ticks == 3) PushedEvents_Window(g_hWnd, SDL_WINDOWEVENT_FOCUS_LOST);
        if (g_ticks == 8) PushedEvents_Window(g_hWnd, SDL_WINDOWEVENT_FOCUS_GAINED);
        if (g_ticks > 200) Win32_PostQuit();
    };
    g_endAtStep = 7;
    OptionsChunk options;
    options.freezeWhenInactive = true;
    EXPECT_EQ(Run({"-game", Game(PackGame(options))}), 0);
    EXPECT_EQ(stepsPerTick, (std::vector<int>{1, 2, 3, 3, 3, 3, 3, 3, 4, 5, 6}));
}

TEST_F(ServicesRun, WithoutFreezeWhenInactiveTheGameRunsOnWithoutTheFocus) {
    g_RunWorld.pollDebugger = [] {
        if (++g_ticks == 1) PushedEvents_Window(g_hWnd, SDL_WINDOWEVENT_FOCUS_LOST);
        if (g_ticks > 200) Win32_PostQuit();
    };
    g_endAtStep = 5;
    EXPECT_EQ(Run({"-game", Game(PackGame(OptionsChunk{}))}), 0);
    EXPECT_EQ(g_ticks, 4);  // the fifth step ended the game within its tick
}

// ---- Joysticks -----------------------------------------------------------------------------

TEST_F(ServicesRun, TheFirstJoystickRaisesItsDirectionAndButtonEventsWhileHeld) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 16, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    if (index != 0) {
        SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        GTEST_SKIP() << "a real joystick is attached";
    }
    static SDL_Joystick* controller = nullptr;
    controller = SDL_JoystickOpen(index);
    ASSERT_NE(controller, nullptr) << SDL_GetError();
    // The stick pushed left and start held, let go during the second step.
    SDL_JoystickSetVirtualAxis(controller, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualButton(controller, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
    g_seen.clear();
    g_onStep = [](CInstance*) {
        g_seen.push_back("step");
        if (g_steps != 2) return;
        SDL_JoystickSetVirtualAxis(controller, SDL_CONTROLLER_AXIS_LEFTX, 0);
        SDL_JoystickSetVirtualButton(controller, SDL_CONTROLLER_BUTTON_START, SDL_RELEASED);
    };
    EXPECT_EQ(Run({"-game", Game(PackGame(OptionsChunk{}))}), 0);
    SDL_JoystickClose(controller);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"left", "button 8", "step", "left", "button 8", "step", "step"}));
}

// ---- Builtins the game calls ---------------------------------------------------------------

RValue CallBuiltin(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
    RValue result;
    result.kind = VALUE_UNDEFINED;
    int index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    Builtin_Call(index, result, self, self, int(args.size()), args.data());
    return result;
}

TEST_F(ServicesRun, TheGamesCodeReachesTheCollectorTheCallStackAndCsvFiles) {
    std::ofstream(RunDir() / "table.csv") << "name,age\n\"Rossi, Ada\",36\n\nBo\n";
    g_seen.clear();
    g_endAtStep = 1;
    g_onStep = [](CInstance* self) {
        auto text = [](const RValue& v) { return v.Kind() == VALUE_STRING ? v.CStrOrEmpty() : std::to_string(double(v)); };
        CallBuiltin("gc_enable", {RValue(false)});
        g_seen.push_back("enabled " + text(CallBuiltin("gc_is_enabled", {})));
        CallBuiltin("gc_enable", {RValue(true)});
        g_seen.push_back("enabled " + text(CallBuiltin("gc_is_enabled", {})));
        CallBuiltin("gc_target_frame_time", {RValue(-3)});
        RValue budget = CallBuiltin("gc_get_target_frame_time", {RValue(0)});
        g_seen.push_back("budget " + std::to_string(budget.Kind()) + " " + std::to_string(int64_t(budget)));
        CallBuiltin("gc_target_frame_time", {RValue(250)});
        g_seen.push_back("budget " + std::to_string(int64_t(CallBuiltin("gc_get_target_frame_time", {RValue(0)}))));
        RValue stats = CallBuiltin("gc_get_stats", {});
        RValue* generations = stats.Kind() == VALUE_STRUCT ? stats.pObj->GetMemberByName("num_generations") : nullptr;
        g_seen.push_back("generations " + (generations ? text(*generations) : std::string("none")));

        RValue stack = CallBuiltin("debug_get_callstack", {}, self);
        if (stack.Kind() == VALUE_ARRAY && stack.pArray->m_length >= 2) {
            g_seen.push_back("innermost " + text(stack.pArray->m_elements[0]));
            g_seen.push_back("last " + text(stack.pArray->m_elements[stack.pArray->m_length - 1]));
        }

        RValue name;
        RValue_SetString(&name, "table.csv");
        RValue grid = CallBuiltin("load_csv", {name});
        g_seen.push_back("size " + text(CallBuiltin("ds_grid_width", {grid})) + "x" +
                         text(CallBuiltin("ds_grid_height", {grid})));
        g_seen.push_back("cell " + text(CallBuiltin("ds_grid_get", {grid, RValue(0), RValue(1)})));
        g_seen.push_back("cell " + text(CallBuiltin("ds_grid_get", {grid, RValue(1), RValue(2)})));
        RValue missing;
        RValue_SetString(&missing, "missing.csv");
        g_seen.push_back("missing " + text(CallBuiltin("load_csv", {missing})));
    };
    EXPECT_EQ(Run({"-game", Game(PackGame(OptionsChunk{}))}), 0);
    EXPECT_EQ(g_seen, (std::vector<std::string>{
                          "enabled 0.000000", "enabled 1.000000", "budget 10 0", "budget 250", "generations 5.000000",
                          "innermost kxl_Object_obj_probe_Step_0:5", "last 0.000000", "size 2.000000x3.000000",
                          "cell Rossi, Ada", "cell 0.000000", "missing -1.000000"}));
}

// ---- The mouse in the room ------------------------------------------------------------------

void PushMouseMove(int32_t x, int32_t y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = uint32_t(g_hWnd);
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

std::string MouseInRoom(CInstance* self) {
    RValue x, y;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("mouse_x"), INT32_MIN, &x);
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("mouse_y"), INT32_MIN, &y);
    return std::to_string(int(double(x))) + "," + std::to_string(int(double(y)));
}

TEST_F(ServicesRun, TheMouseIsMappedIntoTheRoomThroughTheViewsDrawnInTheLastFrame) {
    g_seen.clear();
    g_endAtStep = 3;
    g_onStep = [](CInstance* self) {
        switch (g_steps) {
            case 1:
                PushMouseMove(100, 50);
                break;
            case 2: {
                // No view is drawn: the window is scaled to the room.
                g_seen.push_back(MouseInRoom(self));
                // The game shows the room's part at (100, 100) of 320 x 240 in the whole window.
                CRoom* room = g_pCurrentRoom;
                room->m_enableViews = true;
                CView& view = room->m_views[0];
                view.visible = true;
                view.xview = 100, view.yview = 100, view.wview = 320, view.hview = 240;
                view.xport = 0, view.yport = 0, view.wport = 640, view.hport = 480;
                // Until this frame draws the view, the mouse keeps its old mapping.
                g_seen.push_back(MouseInRoom(self));
                break;
            }
            case 3:
                g_seen.push_back(MouseInRoom(self));
                break;
        }
    };
    GameShape shape;
    shape.windowWidth = 640, shape.windowHeight = 480;
    shape.roomWidth = 1280, shape.roomHeight = 960;
    // Views of the layer model map through their cameras; these views have a
    // rectangle of the room instead.
    shape.gameModel = 1;
    EXPECT_EQ(Run({"-game", Game(PackGame(OptionsChunk{}, shape))}), 0);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"200,100", "200,100", "150,125"}));
}

// ---- Input ----------------------------------------------------------------------------------

// After an error dialog nothing the user held or typed before stays stuck.
TEST(HostClearInput, ForgetsKeysButtonsAndTypedText) {
    IO_Init();
    g_IOMessage.keyHeld['A'] = g_IOFrame.keyHeld['A'] = 1;
    g_IOFrame.mouseHeld[0][0] = 1;
    IO_SetKeyboardString("ciao");
    ASSERT_TRUE(IO_KeyCheck('A'));
    ASSERT_TRUE(IO_DeviceButtonCheck(1, 0));

    Host_ClearInput();
    EXPECT_FALSE(IO_KeyCheck('A'));
    EXPECT_EQ(g_IOMessage.keyHeld['A'], 0);
    EXPECT_FALSE(IO_DeviceButtonCheck(1, 0));
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    IO_Shutdown();
}

// ---- Temporary folder and game change --------------------------------------------------------

TEST_F(ServicesRun, TheRunsTemporaryFolderIsPrivateAndGoesWithTheRun) {
    SavedEnv savedTmp("TMPDIR");
    setenv("TMPDIR", RunDir().c_str(), 1);
    static std::string folder;
    static unsigned mode = 0;
    folder.clear();
    g_endAtStep = 1;
    g_onStep = [](CInstance* self) {
        RValue value;
        Variable_BuiltIn_Get(self, Variable_BuiltIn_Find("temp_directory"), INT32_MIN, &value);
        folder = value.CStrOrEmpty();
        struct stat info {};
        if (stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) mode = info.st_mode & 0777;
    };
    EXPECT_EQ(Run({"-game", Game(PackGame(OptionsChunk{}))}), 0);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(fs::path(folder).parent_path().parent_path(), RunDir());  // a folder of its own in TMPDIR
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(mode, 0700u);
    EXPECT_FALSE(fs::exists(folder));
}

// A crash cannot run the shutdown; its handler still takes the folder away,
// nested folders and the program's own scratch folder too, with or without
// crash reports. Without them the process dies of the signal, as it would
// with no handler at all; with them it ends with exit code 1.
TEST(TempFolder, ACrashLeavesNoTemporaryFolderBehind) {
    for (bool dumps : {false, true}) {
        SCOPED_TRACE(dumps);
        fs::path root = fs::temp_directory_path() / ("orvena_crash_temp_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "scratch" / "orvena");
        std::ofstream(root / "scratch" / "orvena" / "code.txt") << "x";
        std::fflush(stdout);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("TMPDIR", root.c_str(), 1);
            g_RunnerFlags.crashDumps = dumps;
            g_RunnerFlags.crashDumpFolder = (root / "dumps").string();
            Win32_InitTempDirectory();
            std::ofstream(Win32_GetTempDirectory() + "scratch.txt") << "x";
            fs::create_directories(Win32_GetTempDirectory() + "empty/deeper");
            std::ofstream(Win32_GetTempDirectory() + "empty/deeper/inner.txt") << "x";
            TempDirectory_RemoveOnCrash((root / "scratch").string());
            Crash_InstallHandlers();
            raise(SIGSEGV);
            std::_Exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (dumps) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            fs::remove_all(root / "dumps");
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
        }
        EXPECT_TRUE(fs::is_empty(root));
        fs::remove_all(root);
    }
}

// A process that ends from inside a run (an error box answered) runs no
// code after the run: the exit takes the run's folder and the program's own
// scratch folder away with it.
TEST(TempFolder, AnExitFromInsideARunLeavesNoTemporaryFolderBehind) {
    fs::path root = fs::temp_directory_path() / ("orvena_exit_temp_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "scratch" / "orvena");
    std::ofstream(root / "scratch" / "orvena" / "code.txt") << "x";
    std::fflush(stdout);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("TMPDIR", root.c_str(), 1);
        Win32_InitTempDirectory();
        std::ofstream(Win32_GetTempDirectory() + "scratch.txt") << "x";
        TempDirectory_RemoveOnCrash((root / "scratch").string());
        Runner_StopThreadsBeforeExit(1);
        std::_Exit(fs::exists(root / "scratch") ? 2 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fs::is_empty(root));
    fs::remove_all(root);
}

TEST_F(ServicesRun, AGameChangeThatCannotStartLeavesTheGameRunning) {
    static bool registered = false;
    g_endAtStep = 3;
    g_onStep = [](CInstance*) {
        if (g_steps != 1) return;
        registered = Code_Function_FindBuiltin("game_change") >= 0;
        Win32_GameChange("/no/such/program", "-game elsewhere.win", "");
        Win32_GameChange(HOST_TEST_GAME_CHANGE_CHILD, "", "/no/such/folder");
    };
    EXPECT_EQ(Run({"-game", Game(PackGame(OptionsChunk{}))}), 0);
    EXPECT_TRUE(registered);
    EXPECT_EQ(g_steps, 3);
    int failures = 0;
    for (const CapturedLine& line : g_capturedLines)
        failures += line.console == HostConsole::Debug && line.text == "CreateProcess() failed with error code: 0x2\n";
    EXPECT_EQ(failures, 2);
}

// ---- Shutdown -------------------------------------------------------------------------------

TEST_F(ServicesRun, ShutdownEmptiesTheInstanceTableOfRoomlessInstancesToo) {
    static CInstance* roomless = nullptr;
    g_onCreate = [](CInstance*) {
        // An instance that no room lists, as the layer scripts' own instance is.
        roomless = new CInstance(0, 0, 7777777, 0, false);
        GCRoots_AddPermanent(roomless);
        g_InstanceHash->Insert(roomless->m_id, roomless);
    };
    g_endAtStep = 1;
    EXPECT_EQ(Run({"-game", Game(PackGame(OptionsChunk{}))}), 0);
    EXPECT_EQ(g_InstanceHash->m_count, 0);
    EXPECT_EQ(Instance_FindById(7777777), nullptr);
}

}  // namespace
