// The builtin variables whose state the host keeps: the rooms (room order,
// current room, its record), the frame counters, the error state, the game
// header's names and the folders. The host binds them at its install, with
// the variable builtins and the misc module.
#include "runtime/host/variable_world.h"

#include <string>

#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/host/error_runtime.h"
#include "runtime/host/game_data.h"
#include "runtime/host/host_paths.h"
#include "runtime/host/room_variables.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/temp_folder.h"
#include "runtime/script/builtin_results.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/game_variables.h"
#include "runtime/world/run_state.h"

namespace {

constexpr auto Number = BuiltinResult_Number;

bool Text(RValue* result, const char* text) {
    RValue_SetString(result, text ? text : "");
    return true;
}

// The folder of the running program, up to and including its last separator.
const char* ProgramDirectory() {
    static std::string folder;
    folder = Host_ProgramPath();
    size_t separator = folder.rfind('/');
    folder = separator == std::string::npos ? std::string() : folder.substr(0, separator + 1);
    return folder.c_str();
}

bool GV_Fps(CInstance*, int, RValue* result) { return Number(result, g_FramesPerSecond); }
bool GV_FpsReal(CInstance*, int, RValue* result) { return Number(result, g_FramesPerSecondReal); }
bool GV_DeltaTime(CInstance*, int, RValue* result) { return Number(result, (double)g_FrameDelta); }

bool GV_ErrorOccurred(CInstance*, int, RValue* result) { return Number(result, Error_Occurred() ? 1 : 0); }
bool SV_ErrorOccurred(CInstance*, int, RValue* value) {
    Error_SetOccurred(BuiltinVariable_ReadReal(value) >= 0.5);
    return true;
}
bool GV_ErrorLast(CInstance*, int, RValue* result) { return Text(result, Error_LastText()); }
// A value that is not a string leaves the text as it was.
bool SV_ErrorLast(CInstance*, int, RValue* value) {
    if ((value->kind & KIND_MASK) == VALUE_STRING) Error_SetLastText(value->CStrOrEmpty());
    return true;
}

bool GV_GameId(CInstance*, int, RValue* result) { return Number(result, (int32_t)g_GameHeader.gameId[0]); }
bool GV_GameDisplayName(CInstance*, int, RValue* result) { return Text(result, g_DisplayName.c_str()); }
bool GV_GameProjectName(CInstance*, int, RValue* result) { return Text(result, g_GameName.c_str()); }
// Debug mode unless the header quiets the debugger.
bool GV_DebugMode(CInstance*, int, RValue* result) {
    return Number(result, (g_GameHeader.debuggerQuiet & 1) ? 0 : 1);
}

bool GV_GameSaveId(CInstance*, int, RValue* result) {
    Variable_BuiltIn_SetDirectoryText(result, Win32_GetSaveDirectory().c_str());
    return true;
}
bool GV_ProgramDirectory(CInstance*, int, RValue* result) {
    Variable_BuiltIn_SetDirectoryText(result, ProgramDirectory());
    return true;
}
bool GV_TempDirectory(CInstance*, int, RValue* result) {
    Variable_BuiltIn_SetDirectoryText(result, Win32_GetTempDirectory().c_str());
    return true;
}

const BuiltinVariableBinding kHostVariables[] = {
    {"debug_mode", GV_DebugMode, nullptr},
    {"game_id", GV_GameId, nullptr},
    {"game_display_name", GV_GameDisplayName, nullptr},
    {"game_project_name", GV_GameProjectName, nullptr},
    {"game_save_id", GV_GameSaveId, nullptr},
    {"temp_directory", GV_TempDirectory, nullptr},
    {"program_directory", GV_ProgramDirectory, nullptr},
    {"fps", GV_Fps, nullptr},
    {"fps_real", GV_FpsReal, nullptr},
    {"delta_time", GV_DeltaTime, nullptr},
    {"error_occurred", GV_ErrorOccurred, SV_ErrorOccurred},
    {"error_last", GV_ErrorLast, SV_ErrorLast},
};

}  // namespace

void VariableWorld_Install() {
    GameVariables_Reset();
    Variable_BuiltIn_Bind(kHostVariables);
    RoomVariables_Bind();
}
