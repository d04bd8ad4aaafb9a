// The process entry, the run cycle and the sequences that bracket a run:
// early initialisation, start-up and shutdown.
#include "runtime/host/runner.h"
#include "runtime/rollback/rollback_state.h"
#include "runtime/particles/particle_install.h"
#include "runtime/physics/physics_install.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "runtime/audio/audio_front.h"
#include "runtime/core/profiler.h"
#include "runtime/debug/debug_eval.h"
#include "runtime/draw/debug_overlay.h"
#include "runtime/draw/draw_state.h"
#include "runtime/draw/effects.h"
#include "runtime/draw/room_renderer.h"
#include "runtime/draw/surfaces.h"
#include "runtime/gfx/background.h"
#include "runtime/gfx/display.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/shader.h"
#include "runtime/host/profiler_dump.h"
#include "runtime/gfx/texture_group.h"
#include "runtime/gfx/texture_loader.h"
#include "runtime/gfx/vertex_batch.h"
#include "runtime/host/splash.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc.h"
#include "runtime/core/job_manager.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/object.h"
#include "runtime/core/runtime_globals.h"
#include "runtime/core/support.h"
#include "runtime/core/timing.h"
#include "runtime/host/command_line.h"
#include "runtime/host/crash_dump.h"
#include "runtime/host/dialogs.h"
#include "runtime/host/game_data.h"
#include "runtime/core/runner_flags.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/font/font_table.h"
#include "runtime/font/text_draw.h"
#include "runtime/script/console_log.h"
#include "runtime/host/host_paths.h"
#include "runtime/host/host_services.h"
#include "runtime/world/instance_registry.h"
#include "runtime/world/layer.h"
#include "runtime/host/options.h"
#include "runtime/host/host_seams.h"
#include "runtime/host/room_change.h"
#include "runtime/host/room_table.h"
#include "runtime/host/run_frame.h"
#include "runtime/host/run_tick.h"
#include "runtime/world/run_world.h"
#include "runtime/host/error_runtime.h"
#include "runtime/window/game_window.h"
#include "runtime/window/runner_block.h"
#include "runtime/host/temp_folder.h"
#include "runtime/host/variable_world.h"
#include "runtime/io/http.h"
#include "runtime/lib/math_builtins.h"
#include "runtime/net/wallpaper_link.h"
#include "runtime/window/view_mapping.h"
#include "runtime/window/window_input.h"
#include "platform/quit_signal.h"
#include "platform/window.h"
#include "runtime/world/game_object.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/js_exception.h"
#include "runtime/script/script.h"
#include "runtime/script/variable_global.h"
#include "runtime/script/vm_interp.h"
#include "runtime/script/vm_variable.h"

int g_ExitCode = 0;
bool g_QuitRequested = false;
std::string g_CommandLine;
std::vector<std::string> g_CommandArguments;
bool g_RestartRequested = false;

namespace {

// The runtime's version, shown in the start-up banner.
constexpr int kVersionMajor = 1, kVersionMinor = 0, kVersionBuild = 0, kVersionRevision = 0;

// The right of the overlay's menu bar: the runtime's version and, once a
// game's header is read, the game's version and name.
std::string OverlayTitle() {
    char text[512];
    int used = std::snprintf(text, sizeof text, "Tessaron v%d.%d.%d.%d", kVersionMajor, kVersionMinor,
                             kVersionRevision, kVersionBuild);
    if (g_GameHeaderRead && used > 0 && size_t(used) < sizeof text)
        std::snprintf(text + used, sizeof text - size_t(used), " - v%d.%d.%d.%d %s", int(g_Options.versionMajor),
                      int(g_Options.versionMinor), int(g_Options.versionRevision), int(g_Options.versionBuild),
                      g_GameHeader.gameName ? g_GameHeader.gameName : "");
    return text;
}

std::thread::id g_mainThread;
thread_local bool t_isMainThread = false;

std::vector<std::string> g_startUpSteps;

// A part of a folder path that stays inside the folder.
bool SafePart(const std::string& part) {
    return !part.empty() && part != "." && part != "..";
}

// A script exception that escapes a step of the run ends in the
// unhandled-exception handler, which shows it and ends the process.
template <class Step>
void Unhandled(Step step) {
    try {
        step();
    } catch (const QVKXLException& exception) {
        Code_HandleUnhandledException(exception.m_value);
    }
}

// The splash image ("splash.png" beside the game) for five frames of its
// own, unless headless; the texture interpolation it switches on for them is
// put back after.
void ShowSplash() {
    if (g_RunnerFlags.headless || !Display_HasDevice() || !Splash_IsDue()) return;
    bool interpolation = GR_Texture_Get_Interpolation();
    GR_Texture_Set_Interpolation(true);
    for (int32_t frame = 0; frame < 5; ++frame) {
        Start_Frame();
        Graphics::Clear(0xFF000000u, 1.0f, 0, 7);
        Splash_Draw(frame);
        End_Frame(true);
        Win32_ProcessMessages();
        Graphics::Flush();
    }
    GR_Texture_Set_Interpolation(interpolation);
    Splash_Draw(-1);
}

// Between a successful early initialisation and the end of the run's
// shutdown: the runtime holds a game that must be let go in order.
bool g_runUp = false;

// The end of a game the process leaves from inside its run: its rooms and
// instances go as at the game's end, but none of its events runs, the game
// being over.
void DiscardGame() {
    Run_FreeLiveRooms();
    g_RunWorld.resetAfterGame();
    GC_Collect(4);
}

// The run's shutdown, once per run and on the main thread only.
bool EndRun() {
    if (!g_runUp || !t_isMainThread) return false;
    g_runUp = false;  // an exit from inside the shutdown does not start it again
    Unhandled(Runner_Shutdown);
    return true;
}

// Set before the entry by a program whose process ends when its run does;
// the run that ended so leaves the rest to Runner_ExitProcess.
bool g_processEndsWithRun = false;
bool g_endedForExit = false;

// The end of the last run of a process that ends with it: what outlives the
// process is completed as at every end (the game's files written and closed,
// its sockets closed, the high scores saved, a sound file completed, the
// temporary folder removed). The memory, the device and its window, and the
// threads (stopped from touching anything) go with the process, which the
// OS takes away faster than a shutdown that frees it piece by piece and
// waits for each device thread's next wake.
void ShutdownForExit() {
    g_RunWorld.videoShutdown();
    g_RunWorld.networkShutdown();
    HostServices_Shutdown();
    Audio_StopForExit();
    TempDirectory_Remove();
}

void EndRunForExit() {
    if (!g_runUp || !t_isMainThread) return;
    g_runUp = false;
    g_endedForExit = true;
    Unhandled(ShutdownForExit);
}

}  // namespace

void Runner_EndRunFromInside() {
    if (!g_runUp || !t_isMainThread) return;
    Unhandled(DiscardGame);
    EndRun();
    Runner_ResetGlobals();
}

// The process ends from inside a run (the game cannot be loaded, an error
// box answered, a game change): never with threads of its own still running
// while exit's destructors free what they read, nor with its temporary folder
// left behind. A run that is up is shut down as a normal end shuts it down,
// so its rooms, instances and device go in their order before static
// destructors run.
void Runner_StopThreadsBeforeExit(int) {
    // The audio device's thread mixes the voices and streams that exit frees:
    // it stops first, then the stream, sync-group, group-loader and recording
    // threads, all joined by the audio shutdown.
    Audio_Shutdown();
    Runner_EndRunFromInside();
    g_RunWorld.videoShutdown();
    Http_StopWorkers();
    GC_StopThread();
    if (g_pJobManager) g_pJobManager->StopThreads();
    TempDirectory_RemoveBeforeExit();
}

namespace {

void RunCycle() {
    g_RestartRequested = false;
    g_startUpSteps.clear();
    Runner_FindDefaultGameFile(Host_ProgramPath());
    // The process's own arguments are taken as they came; only a restart's
    // rebuilt command line is one text to split.
    if (!g_CommandArguments.empty())
        Runner_ParseArguments(g_CommandArguments);
    else
        Runner_ParseCommandLine(g_CommandLine.c_str());
    if (g_RunnerFlags.headless) {
        // A headless run opens no visible window and no sound device, whatever
        // the machine has (a driver named by the environment stays).
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    HostServices_AfterCommandLine();
    if (!g_RunnerFlags.gameFilePath.empty()) {
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(g_RunnerFlags.gameFilePath, error);
        if (!error) g_RunnerFlags.gameFilePath = absolute.lexically_normal().string();
    }
    if (!Runner_EarlyInit()) return;
    g_runUp = true;
    Win32_SetSchedulerResolution(1);
    Unhandled(Runner_StartUp);
    if (!g_RunnerFlags.headless) {
        while (g_Running) {
            Unhandled([] { Run_Tick(); });
            Win32_ProcessMessages();
        }
    }
    if (!g_Running) Unhandled(Run_EndGame);
    Unhandled(Profiler_DumpAtExit);
    Win32_PostQuit();
    // A return to the game named by "-exit" needs the whole shutdown.
    if (g_processEndsWithRun && !g_RunnerFlags.exitGameGiven) {
        EndRunForExit();
        return;
    }
    EndRun();
    Runner_BuildRestartArguments();
    Runner_ResetGlobals();
}

}  // namespace

void Runner_SetProcessEndsWithRun(bool ends) {
    g_processEndsWithRun = ends;
}

void Runner_ExitProcess(int code) {
    std::fflush(nullptr);
    // The run ended without a shutdown: no static destructor may free what
    // the still-running device and collector threads hold.
    _exit(code);
}

bool Runner_IsMainThread() {
    return t_isMainThread;
}

void Win32_ProcessMessages() {
    if (!t_isMainThread) return;
    bool quit = g_QuitPosted;
    g_QuitPosted = false;
    if (g_RunWorld.pumpMessages()) quit = true;
    // SIGTERM or SIGINT: the same orderly end as the window's quit.
    if (PlatSignal_QuitRequested()) quit = true;
    // The asynchronous dialog on screen is served with the messages, as a
    // modeless dialog is.
    Dialog_PollAsync();
    if (quit) {
        g_Running = false;
        g_QuitRequested = true;
    }
}

void Win32_PostQuit() {
    g_QuitPosted = true;
}

namespace {

// Moves name (in the folder open as from) to last inside the folder open as
// to, never over an existing entry: a name that is taken stays where it is.
bool MoveWithoutReplacing(int from, const char* name, int to, const char* last) {
    if (renameat2(from, name, to, last, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a hard link fails on an
    // existing name just the same.
    if (linkat(from, name, to, last, 0) != 0) return false;
    unlinkat(from, name, 0);
    return true;
}

}  // namespace

void Runner_TidyFolder(const std::string& folder) {
    if (folder.empty()) return;  // no program folder known: nothing is tidied
    int base = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) return;
    DIR* dir = fdopendir(dup(base));
    if (!dir) {
        close(base);
        return;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.find('@') != std::string::npos) names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) {
        struct stat info;
        if (fstatat(base, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Hidden, read-only and system entries and folders stay where they are.
        if (!S_ISREG(info.st_mode) || name[0] == '.' || !(info.st_mode & S_IWUSR)) continue;
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t at; (at = name.find('@', start)) != std::string::npos; start = at + 1)
            parts.push_back(name.substr(start, at - start));
        parts.push_back(name.substr(start));
        bool safe = true;
        for (const std::string& part : parts) safe = safe && SafePart(part);
        if (!safe) continue;
        // Each folder is entered without following a link, so the move stays
        // inside the program folder.
        int at = dup(base);
        for (size_t i = 0; at >= 0 && i + 1 < parts.size(); ++i) {
            mkdirat(at, parts[i].c_str(), 0777);  // an existing folder is fine
            int next = openat(at, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            close(at);
            at = next;
        }
        if (at < 0) continue;
        MoveWithoutReplacing(base, name.c_str(), at, parts.back().c_str());
        close(at);
    }
    close(base);
}

void Runner_RecordStep(const char* step) {
    g_startUpSteps.push_back(step);
}

const std::vector<std::string>& Runner_StartUpSteps() {
    return g_startUpSteps;
}

bool Runner_EarlyInit() {
    Runner_RecordStep("clock");
    Timing_Init();
    crc32_init_table();
    Runner_RecordStep("window records");
    RawInputBlock_Clear();
    SharedRunnerBlock_Init();
    Runner_RecordStep("temporary folder");
    Win32_InitTempDirectory();
    Runner_RecordStep("drawing");
    ViewSlots_Reset();
    g_Running = false;
    // The quit that ended the last run (posted at its end) is not this run's.
    g_QuitPosted = false;
    g_QuitRequested = false;
    // The code the last game ended with must not end the next one before its
    // first room (a return to the game named by "-exit").
    g_NewRoom = ROOM_CHANGE_NONE;
    g_DebuggerPaused = false;
    Runner_RecordStep("builtin variables");
    Variable_BuiltIn_Init();
    HostServices_EarlyInit();
    Particle_EarlyInit();
    Run_ClearPendingActivation();
    Runner_RecordStep("messages");
    Win32_ProcessMessages();
    return true;
}

void Runner_StartUp() {
    t_isMainThread = true;
    g_DbgOverlayTitle = OverlayTitle;
    const uint32_t endingsBefore = Error_EndingCount();
    Log_Verbose("Create Error Form\n");
    Runner_RecordStep("job manager");
    if (!g_pJobManager) {
        g_pJobManager = new JobManager;
        g_pJobManager->Init();
        g_pJobManager->StartThreads();
    }
    Runner_RecordStep("texture loader");
    TextureLoadManager::Init();
    MemoryManager::SetPoolsEnabled(true);
    Log_Verbose("\n***************************************\n*     Ruvo Games Runner v%d.%d(%d)[r%d]    *\n"
                "***************************************\t \n",
                kVersionMajor, kVersionMinor, kVersionBuild, kVersionRevision);
    Runner_RecordStep("game file");
    RunnerLoadGame();
    Log_Verbose("Get Resolution\n");
    Runner_RecordStep("pre-scan");
    if (!Code_Load(g_pGameData, g_GameDataSize)) {
        Log_Debug("Failed to load the game\n");
        g_ExitCode = 1;
        return;
    }
    // The header has named the save folder: crash reports go there.
    if (g_RunnerFlags.crashDumps) Crash_PrepareReport();
    Log_Verbose("Create Window\n");
    Runner_RecordStep("window");
    Win32_CreateGameWindow(int32_t(g_GameHeader.windowWidth), int32_t(g_GameHeader.windowHeight));
    Log_Verbose("Init Graphics\n");
    Runner_RecordStep("graphics");
    if (!Runner_InitTextures()) {
        g_ExitCode = 1;
        return;
    }
    Log_Verbose("IO Init\n");
    Runner_RecordStep("input");
    HostServices_InitInput();
    Log_Verbose("Process Messages\n");
    Runner_RecordStep("messages");
    Win32_ProcessMessages();
    Log_Verbose("Splash!\n");
    Runner_RecordStep("splash");
    ShowSplash();
    Log_Verbose("Start Frame\n");
    Runner_RecordStep("start frame");
    Start_Frame();
    Log_Verbose("Part Create Textures\n");
    Log_Verbose("Debug Init Remote Interface\n");
    Log_Verbose("VM Init\n");
    Runner_RecordStep("interpreter");
    VM_Init();
    g_VMTrace = g_RunnerFlags.traceOption || g_Options.ini.trace;
    if (g_RunnerFlags.wallpaperMode) {
        Log_Verbose("Wallpaper Network\n");
        Wallpaper_StartNetwork();
    }
    Log_Verbose("Create Load Form\n");
    Log_Verbose("Do The Work\n");
    std::srand(unsigned(std::time(nullptr)));
    crc32_init_table();
    Runner_RecordStep("game data");
    if (!LoadGameData()) {
        Log_Debug("Failed to load the game\n");
        g_ExitCode = 1;
        return;
    }
    // The options chunk, the options file and "-sleepmargin" have all been read.
    Run_SetSleepMargin(Options_SleepMargin());
    GC_StartThread();
    // From here on a runtime error is raised as a script exception.
    Error_InstallRuntimeReporter();
    Log_Runner("Variable_Global_Init()\n");
    Runner_RecordStep("global variables");
    Variable_Global_Init();
    Log_Runner("PrepareGame()\n");
    Runner_RecordStep("prepare game");
    if (!PrepareGame()) {
        // Shown already ("Failed to compile the actions in the objects.").
        g_ExitCode = 1;
        return;
    }
    Log_Runner("Run_Start\n");
    Runner_RecordStep("run start");
    Run_Start();
    Runner_RecordStep("audio status");
    Audio_PostSystemStatus();
    // A quit asked for while the game loaded (an interrupt, the window's
    // close) was seen before the game ran; it ends the game now that it has.
    if (g_QuitRequested) g_Running = false;
    // A runtime error reported while the game loaded or started ends the game
    // before its first frame: that start failed, whatever the run then does.
    if (Error_EndingCount() != endingsBefore) g_ExitCode = 1;
}

void Runner_Shutdown() {
    g_Profiler.Shutdown();
    Debug_ForgetEvaluationSelf();
    // The overlay's references are collector roots of their own: they let go
    // while the collector still holds them, and no view outlives its game.
    DbgOverlay_Reset();
    g_RunWorld.videoShutdown();
    g_RunWorld.networkShutdown();
    // Particles first: their systems stand on the current room's layers.
    Particle_Shutdown();
    Physics_Shutdown();
    // A rollback session ends with its game, before the instances it manages go.
    Rollback_EndGame();
    HostServices_Shutdown();
    Code_Function_Free();
    Room_Free();
    g_RunWorld.camerasRelease();
    InstanceHash_DeleteAll();
    Run_FreeRoomLists();
    // The unbound methods of the game's function ids go with its roots.
    Method_ForgetUnbound();
    // What the run made goes here, while the objects its instances belong to
    // still exist. Deleting an object makes the instances it lists forget it,
    // but an instance made outside every list (the one layer effects run
    // their scripts on, still rooted when a game ended before its reset)
    // names its object all the same, and freed later would reach back into
    // it. A headless run, which collects nothing while it runs nor at its
    // end, frees here all it made.
    // The layer scripts' instance is among the roots let go here and freed
    // with them: nothing may name it after, or the next game's first room
    // end would take a freed instance off the roots.
    g_LayerScriptInstance = nullptr;
    GC_ResetRoots();
    GC_CollectAllEvenHeadless();
    Object_Free();
    Sprite_Shutdown();
    Background_Shutdown();
    GR_Text_Shutdown();
    Font_Shutdown();
    Script_Free();
    Variable_BuiltIn_Clear();
    Code_FreeTables();
    Variable_Global_FreeFlags();
    Audio_Shutdown();
    // While the device can still delete their programs.
    Shader_FreeAll();
    // The device goes before its window: the application surface, every
    // surface and texture, the vertex buffers' GPU objects, the context.
    GR_D3D_Shutdown();
    // The next game in this process starts as a new process would: surface
    // ids from 0, no application surface size asked for, the application
    // surface enabled, the GUI at the window's size, the mouse mapped through
    // no room.
    Surfaces_Reset();
    RoomRenderer_Reset();
    ViewMapping_Reset();
    // A game whose end stopped before its cleanup left its effect state
    // behind; a restart runs the next game without a new install.
    EffectsManager_ForgetGame();
    TextureLoadManager::Shutdown();
    // The texture groups and embedded images hold texts inside this game's
    // image, which the next game's load frees: a next game without those
    // chunks would otherwise look its fallback image up among them.
    TextureGroup_Clear();
    DrawState_Reset(false);
    GR_Draw_Set_Colour(g_Options.drawColourCopy);
    if (g_hWnd) Win32_DestroyGameWindow(g_hWnd);
    // Nothing of this run's window (its quit message among them) reaches the next run.
    PlatVideo_Quit();
    GC_ResetRoots();
    GC_CollectAll();
    GC_ResetGenerations();
    TempDirectory_Remove();
}

void Runner_BuildRestartArguments() {
    if (!g_RunnerFlags.exitGameGiven) return;
    char line[4096];
    std::snprintf(line, sizeof line, "-game \"%s\"", g_RunnerFlags.exitGamePath.c_str());
    g_CommandLine = line;
    g_CommandArguments.clear();
    g_RestartRequested = true;
    g_RunnerFlags.exitGamePath.clear();
    g_RunnerFlags.exitGameGiven = false;
    HostServices_BeforeRestart();
    HostPaths_Reset();
    g_GameName.clear();
}

void Runner_ResetGlobals() {
    GameData_ResetGlobals();
    GameWindow_Reset();
    GC_CollectAll();
    QVObjectBase::PurgeFreeLists();
}

int Runner_Main(int argc, char** argv) {
    RuntimeGlobals_Start();
    MemoryManager::Init();
    g_ExitCode = 0;
    g_mainThread = std::this_thread::get_id();
    t_isMainThread = true;
    g_CommandArguments.assign(argv, argv + argc);
    g_CommandLine.clear();
    Host_SetExitHandler(Runner_StopThreadsBeforeExit);
    PlatSignal_InstallQuitHandlers();
    // The program's own folder, never the folder it was started from: started
    // from a user's folder, the tidy would move the user's files.
    Runner_TidyFolder(HostPath_Folder(Host_ProgramPath()));
    do {
        RunCycle();
    } while (g_RestartRequested);
    // The quit posted as the last run ended was that run's message: whatever
    // pumps messages after the program returns (another start in the same
    // process) must not take it as its own.
    g_QuitPosted = false;
    if (g_endedForExit) return g_ExitCode;
    if (Run_SchedulerResolution() > 0) Win32_SetSchedulerResolution(0);
    GC_StopThread();
    if (g_pJobManager) {
        g_pJobManager->StopThreads();
        delete g_pJobManager;
        g_pJobManager = nullptr;
    }
    return g_ExitCode;
}
