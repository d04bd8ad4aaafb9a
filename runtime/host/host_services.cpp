#include "runtime/host/host_services.h"

#include "runtime/host/crash_dump.h"
#include "runtime/host/dialogs.h"
#include "runtime/host/error_runtime.h"
#include "runtime/host/game_change.h"
#include "runtime/host/game_window.h"
#include "runtime/host/highscore.h"
#include "runtime/host/host_files.h"
#include "runtime/host/host_flags.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/run_world.h"
#include "runtime/host/runner_block.h"
#include "runtime/host/time_source.h"
#include "runtime/input/io_state.h"
#include "runtime/io/async_request.h"
#include "runtime/lib/csv_grid.h"
#include "runtime/lib/ds.h"
#include "runtime/lib/math_builtins.h"
#include "runtime/script/object_services.h"

namespace {
void TimeSourcePass() {
    TimeSource_Update(g_GameClock.frameDuration);
}
}  // namespace

void HostServices_EarlyInit() {
    Error_InstallRuntimeReporter();
    // Structs' members by name, prototypes, function objects and disposers.
    ScriptObjects_InstallServices();
    TimeSource_InstallBuiltins();
    Math_InstallBuiltins();
    DsFunctions_Install();
    HostFiles_Install();
    CsvGrid_InstallBuiltin();
    GameChange_InstallBuiltin();
    HighScore_InstallLoader();
    HighScore_Clear();
    Input_Install();
    RunWorld entries{};
    entries.pass[RUN_PASS_TIME_SOURCES] = TimeSourcePass;
    entries.advanceTimeSources = TimeSource_AddRealTime;
    // With freeze-when-inactive a frame does nothing while the game window
    // has lost the focus to another window.
    entries.gameWindowInactive = [] { return g_hWnd != 0 && !g_pRunnerBlock->hasFocus; };
    Run_InstallWorld(entries);
}

void HostServices_AfterCommandLine() {
    if (g_CrashDumps) Crash_InstallHandlers();
}

void HostServices_InitInput() {
    // After the header: a recording named on the command line is written
    // into the game's save area, which the game's name decides.
    IO_Init();
}

void HostServices_Shutdown() {
    HighScore_Save();
    Dialog_ResetAsync();
    TimeSource_DestroyAll();
    // Before the maps go: pending requests destroy the maps they hold.
    AsyncRequests_Reset();
    Ds_FreeAll();
    IO_Shutdown();
    HostFiles_Shutdown();
}

void HostServices_BeforeRestart() {
    Error_ClearEnding();
}
