// The host's answers to the builtin variables' services.
#include "runtime/host/variable_world.h"

#include <cstdio>
#include <string>

#include "runtime/host/error_runtime.h"
#include "runtime/host/event_builtins.h"
#include "runtime/host/game_data.h"
#include "runtime/host/host_paths.h"
#include "runtime/host/room_table.h"
#include "runtime/host/run_frame.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/temp_folder.h"
#include "runtime/lib/misc_library.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/room_variables.h"
#include "runtime/script/script.h"
#include "runtime/script/variable_builtins.h"
#include "runtime/window/window_services.h"
#include "runtime/world/event_dispatch.h"
#include "runtime/world/run_state.h"

namespace {

// The folder of the running program, up to and including its last separator.
const char* ProgramDirectory() {
    static std::string folder;
    folder = Host_ProgramPath();
    size_t separator = folder.rfind('/');
    folder = separator == std::string::npos ? std::string() : folder.substr(0, separator + 1);
    return folder.c_str();
}

}  // namespace

void VariableWorld_Install() {
    VariableBuiltins_Install();
    MiscLibrary_Install();
    EventBuiltins_Install();
    GameVariables_Reset();

    GameVariableWorld& game = g_GameVariableWorld;
    game.argumentRelative = [] { return g_ArgumentRelative; };
    game.currentEvent = [](int32_t* type, int32_t* number, int32_t* object) {
        *type = g_EventType;
        *number = g_EventNumber;
        *object = g_EventObject;
    };
    game.performEventAll = PerformEventAll;
    game.fps = [] { return (int32_t)g_FramesPerSecond; };
    game.deltaTime = [] { return g_FrameDelta; };
    game.errorOccurred = Error_Occurred;
    game.setErrorOccurred = Error_SetOccurred;
    game.errorLast = Error_LastText;
    game.setErrorLast = Error_SetLastText;
    game.gameId = [] { return (int32_t)g_GameHeader.gameId[0]; };
    game.displayName = [] { return g_DisplayName.c_str(); };
    game.projectName = [] { return g_GameName.c_str(); };
    game.debuggerQuiet = [] { return (uint32_t)g_GameHeader.debuggerQuiet; };
    game.saveDirectory = [] { return Win32_GetSaveDirectory().c_str(); };
    game.programDirectory = ProgramDirectory;
    game.tempDirectory = [] { return Win32_GetTempDirectory().c_str(); };
    game.mouseX = [] { return Window_ViewsMouseGetX(0); };
    game.mouseY = [] { return Window_ViewsMouseGetY(0); };

    RoomVariableWorld& room = g_RoomVariableWorld;
    room.currentRoom = [] { return g_pCurrentRoom; };
    room.currentRoomIndex = [] { return g_CurrentRoomIndex; };
    room.roomGoto = [](int32_t index) { g_NewRoom = index; };
    room.roomFirst = [] { return (int32_t)Room_First(); };
    room.roomLast = [] { return (int32_t)Room_Last(); };
    room.newGameModel = [] { return g_NewGameModel; };
    room.clockFps = [] { return g_GameClock.GetFPS(); };
    room.setClockFps = [](double fps) { g_GameClock.SetFPS(fps); };
}
