#include "runtime/host/host_services.h"

#include <cstring>
#include <string>

#include "platform/window.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/object.h"
#include "runtime/core/runner_flags.h"
#include "runtime/core/timing.h"
#include "runtime/debug/debug_link.h"
#include "runtime/draw/gif_recording.h"
#include "runtime/gfx/display.h"
#include "runtime/host/crash_dump.h"
#include "runtime/host/dialogs.h"
#include "runtime/host/error_runtime.h"
#include "runtime/host/game_builtins.h"
#include "runtime/host/game_data.h"
#include "runtime/host/game_save.h"
#include "runtime/host/highscore.h"
#include "runtime/host/host_files.h"
#include "runtime/host/host_seams.h"
#include "runtime/host/room_change.h"
#include "runtime/host/room_table.h"
#include "runtime/script/script.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/runner.h"
#include "runtime/input/input_builtins.h"
#include "runtime/input/io_state.h"
#include "runtime/io/async_request.h"
#include "runtime/lib/ds.h"
#include "runtime/script/code.h"
#include "runtime/script/debug_info.h"
#include "runtime/script/vm_interp.h"
#include "runtime/script/vm_variable.h"
#include "runtime/window/game_window.h"
#include "runtime/window/window_services.h"
#include "runtime/window/runner_block.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"
#include "runtime/world/time_source.h"

namespace {
void TimeSourcePass() {
    TimeSource_Update(g_GameClock.frameDuration);
}

// The text of a game-data string entry at a file offset (after its 4-byte
// length), for interpreted string constants; null for an offset that does not
// lead to a terminated text inside the image.
const char* GameString(int32_t offset) {
    if (!g_pGameData || offset <= 0 || uint64_t(offset) + 4 >= g_GameDataSize) return nullptr;
    const char* text = reinterpret_cast<const char*>(g_pGameData) + offset + 4;
    size_t room = g_GameDataSize - (uint32_t(offset) + 4);
    return std::memchr(text, 0, room) ? text : nullptr;
}
// A native stack overflow: with "-headless" the runtime's report, otherwise a
// message box naming the code.
void StackOverflowReport(const char* codeName) {
    if (g_RunnerFlags.headless) {
        VM_ReportStackOverflow(codeName);
        return;
    }
    Host_ShowMessage("Stack overflow...", codeName);
}
// Where the running bytecode is, for the runtime error report: its code's
// name and, with debug information, the line and its text.
bool InterpretedErrorInfo(InterpreterErrorInfo* info) {
    const VMFrame* frame = g_VMCurrentFrame;
    if (!frame) return false;
    static std::string lineText;
    info->codeName = frame->code && frame->code->m_name ? frame->code->m_name : frame->name;
    info->scriptName = frame->name;
    info->debugInfo = frame->debugInfo != nullptr;
    if (info->debugInfo) {
        const VMBuffer* table = frame->debugInfo;
        const LineTableEntry* entry =
            table->m_code ? DebugInfo_FindLineEntry(reinterpret_cast<const LineTableEntry*>(table->m_code),
                                                    table->m_size / int32_t(sizeof(LineTableEntry)),
                                                    uint32_t(frame->currentInstruction))
                          : nullptr;
        info->line = DebugInfo_GetLineNumber(entry, frame->debugText, nullptr);
        lineText = DebugInfo_GetLineText(entry, frame->debugText);
        info->sourceLine = lineText.c_str();
    }
    return true;
}
}  // namespace

void HostServices_Install() {
    MemoryManager::SetFailureHandler(Error_ReportText);
    g_QVObjectServices.gameRunning = [] { return g_Running; };
    g_GCServices.isHeadless = [] { return g_RunnerFlags.headless; };
    g_GCServices.roomIsCurrent = [] { return g_pCurrentRoom != nullptr; };
    // Precise sleeping and the interpreter's long loops keep the window answering.
    Timing_SetMessagePump(Win32_ProcessMessages);
    // A frame's wait sleeps on the window's input, so a key begins the frame.
    Timing_SetInputWait(PlatMsg_WaitForInput);
    g_VMServices.processMessages = Win32_ProcessMessages;
    g_VMServices.gameString = GameString;
    g_VMServices.stackOverflowReport = StackOverflowReport;
    g_VMServices.exitProcess = Host_Exit;
    g_VMServices.codeDebugInfo = DebugSymbols_CodeInfo;
    Error_SetInterpreterQuery(InterpretedErrorInfo);
    // The debugger link stays closed in the program; served once per tick
    // all the same, so a link a test opens behaves as the program would.
    g_RunWorld.pollDebugger = Debug_NetworkPoll;
    g_DebugLinkServices.setPaused = [](bool paused) { g_DebuggerPaused = paused; };
    // While the program is paused no frame takes the input: each pass of the
    // debugger's wait is a frame of its own, so nothing stays held back.
    g_DebugLinkServices.processMessages = [] {
        Window_BeginInputFrame();
        Win32_ProcessMessages();
    };
    g_DebugLinkServices.bringToFront = [] {
        if (!Window_IsFullscreen()) Win32_BringWindowToFront();
    };
    g_DebugLinkServices.quitting = [] { return g_QuitPosted; };
    // A runtime error while a tool is connected pauses for the tool in place
    // of the dialog; with no tool the dialog shows as ever.
    Error_SetDebuggerHandOver([](const char* text) {
        if (!Debug_IsConnected()) return false;
        Debug_HoldAtError(text);
        return true;
    });
    g_DebugLinkServices.debugFile = []() -> const std::vector<uint8_t>& { return g_DebugSymbols.file; };
    g_DebugLinkServices.setFramePacing = [](bool on) { g_FramePacing = on; };
    g_DebugLinkServices.roomCount = Room_Count;
    g_DebugLinkServices.room = [](int index) -> const CRoom* { return Room_GetByIndex(index); };
    g_DebugLinkServices.roomName = [](int index) { return Room_Exists(index) ? Room_GetName(index) : nullptr; };
    g_DebugLinkServices.instanceCodeName = DebugSymbols_InstanceName;
    g_DebugLinkServices.requestRestart = Command_GameRestart;
    GameBuiltins_Install();
    g_RunWorld.pass[RUN_PASS_TIME_SOURCES] = TimeSourcePass;
    g_RunWorld.advanceTimeSources = TimeSource_AddRealTime;
    // With freeze-when-inactive a frame does nothing while the game window
    // has lost the focus to another window.
    g_RunWorld.gameWindowInactive = [] { return g_hWnd != 0 && !g_pRunnerBlock->hasFocus; };
    // The host's entries in the tables of the areas below it.
    g_InputBuiltinServices.pumpMessages = Win32_ProcessMessages;
    g_GraphicsServices.showMessage = ShowMessageBox;
}

void HostServices_EarlyInit() {
    Error_InstallRuntimeReporter();
    // An error that ended the last game of the process is not this game's:
    // this game's own errors are shown and end it.
    Error_ClearEnding();
    HighScore_Clear();
}

void HostServices_AfterCommandLine() {
    // Every run: a crash must not leave the run's temporary folder behind.
    Crash_InstallHandlers();
}

void HostServices_InitInput() {
    // After the header: a recording named on the command line is written
    // into the game's save area, which the game's name decides.
    IO_Init();
}

void HostServices_Shutdown() {
    HighScore_Save();
    Game_ClearPendingLoad();
    Dialog_ResetAsync();
    TimeSource_DestroyAll();
    // Before the maps go: pending requests destroy the maps they hold.
    AsyncRequests_Reset();
    Ds_FreeAll();
    IO_Shutdown();
    // Recordings never saved, before the buffers they write into go.
    GifRecording_FreeAll();
    HostFiles_Shutdown();
}

void HostServices_BeforeRestart() {
    Error_ClearEnding();
}
