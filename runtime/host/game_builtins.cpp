/*
 * Binds the script names for game flow to thin wrappers that unpack arguments and pass them to
 * Command_ functions or to the saving, game-change and timing modules. The Command_ functions
 * share g_NewRoom: one call's code decides whether a later room change is accepted. Room moves
 * funnel into Command_RoomGoto, where the exit test and the existence test sit. Function_Game_Init
 * has to register the names before scripts can find them.
 */
#include "runtime/host/game_builtins.h"

#include <vector>

#include "runtime/core/error_report.h"
#include "runtime/core/timing.h"
#include "runtime/core/value.h"
#include "runtime/host/game_change.h"
#include "runtime/host/game_save.h"
#include "runtime/host/room_change.h"
#include "runtime/host/room_table.h"
#include "runtime/host/run_tick.h"
#include "runtime/host/runner.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code.h"
#include "runtime/script/console_log.h"
#include "runtime/script/debug_log.h"
#include "runtime/script/game_variables.h"
#include "runtime/script/script.h"
#include "runtime/world/run_state.h"
#include "runtime/world/run_world.h"

// Raised by Command_GameEnd for the length of the end-code run and lowered when it leaves. It is a
// guard against re-entry, not a record that the game has ended; that is g_NewRoom's part.
bool g_GameEnding = false;

namespace {

// ROOM_CHANGE_RESTART is not tested here, so a room_goto after game_restart in the same frame
// replaces the restart.
bool Exiting() {
    return g_NewRoom == ROOM_CHANGE_QUIT || g_NewRoom == ROOM_CHANGE_END_GAME;
}

// A room argument: a room reference or an index, which must lie inside the
// room table (an empty slot inside it is the room change's to report).
int32_t RoomArgument(RValue* args) {
    return QVGetRefIndex(args, 0, REFTYPE_ROOM, Room_Count(), nullptr, false);
}

// The game-end code runs with the global object standing in for an instance,
// as compiled code expects.
void RunGameEndCode(int32_t codeIndex) {
    CInstance* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    CCode code(codeIndex, 0);
    RValue result;
    result.kind = VALUE_UNDEFINED;
    Code_ExecuteChecked(global, global, &code, &result, 0);
}

// The exit code is stored before the re-entry test, so end code can still change it. If
// game_end(2) runs end code that calls game_end(5), the inner call stores 5 and returns, and the
// outer one logs 5. Without an argument the earlier exit code stands.
void GameEnd(int argc, RValue* args) {
    if (argc > 0) g_ExitCode = QVGetInt32(args, 0);
    if (g_GameEnding) return;
    Command_GameEnd();
    Log_Runner("###game_end###%d\n", g_ExitCode);
}

BUILTIN_ROUTINE(F_GameEnd) {
    GameEnd(argc, args);
}
BUILTIN_ROUTINE(F_GameRestart) {
    Command_GameRestart();
}
BUILTIN_ROUTINE(F_GameChange) {
    // The script passes the directory first, while Win32_GameChange takes it last. The empty
    // program name selects the running program, with the directory appended to the current one.
    const char* directory = argc > 0 ? QVGetString(args, 0) : "";
    const char* parameters = argc > 1 ? QVGetString(args, 1) : "";
    Win32_GameChange("", parameters, directory);
}

const char* NameArgument(int argc, RValue* args) {
    return argc > 0 ? QVGetString(args, 0) : nullptr;
}
BUILTIN_ROUTINE(F_GameSave) {
    Game_SaveToFile(NameArgument(argc, args));
}
BUILTIN_ROUTINE(F_GameLoad) {
    Game_LoadFromFile(NameArgument(argc, args));
}
BUILTIN_ROUTINE(F_GameSaveBuffer) {
    Game_SaveToBuffer(argc > 0 ? QVGetInt32(args, 0) : -1);
}
BUILTIN_ROUTINE(F_GameLoadBuffer) {
    Game_LoadFromBuffer(argc > 0 ? QVGetInt32(args, 0) : -1);
}

BUILTIN_ROUTINE(F_RoomGoto) {
    int32_t room = RoomArgument(args);
    Command_RoomGoto(room, g_TransitionKind);
}
BUILTIN_ROUTINE(F_RoomGotoNext) {
    Command_RoomGotoNext(g_TransitionKind);
}
BUILTIN_ROUTINE(F_RoomGotoPrevious) {
    Command_RoomGotoPrevious(g_TransitionKind);
}
BUILTIN_ROUTINE(F_RoomRestart) {
    // Going through Command_RoomGoto gives a restart the same refusal while the game is ending.
    Command_RoomGoto(g_CurrentRoomIndex, g_TransitionKind);
}
BUILTIN_ROUTINE(F_RoomNext) {
    int32_t room = RoomArgument(args);
    // A query that changes nothing: an empty slot or the last room gives -1 where room_goto_next
    // would report an error. With the order 4, 7, 2, room 7 gives 2 and room 2 gives -1.
    result = double(Room_Exists(room) && room != Room_Last() ? Room_Next(room) : -1);
}
BUILTIN_ROUTINE(F_RoomPrevious) {
    int32_t room = RoomArgument(args);
    result = double(Room_Exists(room) && room != Room_First() ? Room_Previous(room) : -1);
}

BUILTIN_ROUTINE(F_SchedulerResolutionSet) {
    Win32_SetSchedulerResolution(QVGetInt32(args, 0));
}
BUILTIN_ROUTINE(F_SchedulerResolutionGet) {
    result = double(Run_SchedulerResolution());
}
// The argument is widened before the multiplication: 3000000 * 1000 does not fit 32 bits.
BUILTIN_ROUTINE(F_Sleep) {
    // The sleep itself is capped at three seconds.
    Timing_Sleep(int64_t(QVGetInt32(args, 0)) * 1000, false);
}

}  // namespace

void Command_GameEnd() {
    if (g_GameEnding) return;
    g_GameEnding = true;
    // Lowers the flag on each way out, an exception included. Were it left up, later game_end
    // calls would return at the first test.
    struct EndingScope {
        ~EndingScope() { g_GameEnding = false; }
    } ending;
    // The list is emptied before it runs, so it runs once whatever its code
    // does, an error unwinding through it included.
    std::vector<uint32_t> codes(Code_GameEndList(), Code_GameEndList() + Code_GameEndCount());
    Code_SetGameEndList({});
    for (uint32_t code : codes) RunGameEndCode(int32_t(code));
    // Written after the end code has run, so a room change or restart which that code asked for is
    // replaced by the end.
    g_NewRoom = ROOM_CHANGE_END_GAME;
}

void Command_RoomGoto(int32_t room, int32_t) {
    if (Exiting()) {
        Log_Debug("Unable to change room when exiting the game\n");
        return;
    }
    // An accepted request uses up the pending transition kind, even if the room turns out not to
    // exist; a refused one leaves it pending.
    g_TransitionKind = 0;
    g_NewRoom = room;
    if (!Room_Exists(room)) {
        Error_Report("Unexisting room number: %d", room);
        g_NewRoom = ROOM_CHANGE_QUIT;
    }
}

void Command_RoomGotoNext(int32_t transitionKind) {
    // Tested first, so Room_Next is not asked for a room beyond the last.
    if (g_CurrentRoomIndex != Room_Last()) {
        Command_RoomGoto(Room_Next(g_CurrentRoomIndex), transitionKind);
        return;
    }
    Error_Report("Moving to next room after the last room.");
    g_NewRoom = ROOM_CHANGE_QUIT;
}

void Command_RoomGotoPrevious(int32_t transitionKind) {
    if (g_CurrentRoomIndex != Room_First()) {
        Command_RoomGoto(Room_Previous(g_CurrentRoomIndex), transitionKind);
        return;
    }
    Error_Report("Moving to previous room before the first room.");
    g_NewRoom = ROOM_CHANGE_QUIT;
}

// Unlike Command_GameEnd, this leaves the game-end code list alone.
void Command_GameRestart() {
    g_NewRoom = ROOM_CHANGE_RESTART;
    Debug_QueueLogMessage(DebugLogKind::GameFlow, "Game restarted");
}

void F_GameEnd_Direct(int argc, RValue* args) {
    GameEnd(argc, args);
}

void Function_Game_Init() {
    Code_Function_Add("room_goto", F_RoomGoto, 1, 0);
    Code_Function_Add("room_goto_previous", F_RoomGotoPrevious, 0, 0);
    Code_Function_Add("room_goto_next", F_RoomGotoNext, 0, 0);
    Code_Function_Add("room_previous", F_RoomPrevious, 1, 0);
    Code_Function_Add("room_next", F_RoomNext, 1, 0);
    Code_Function_Add("room_restart", F_RoomRestart, 0, 0);
    // The count is -1 because GameEnd takes an optional exit code and looks at argc itself.
    Code_Function_Add("game_end", F_GameEnd, -1, 0);
    Code_Function_Add("game_restart", F_GameRestart, 0, 0);
    Code_Function_Add("game_load", F_GameLoad, 1, 0);
    Code_Function_Add("game_save", F_GameSave, 1, 0);
    Code_Function_Add("game_save_buffer", F_GameSaveBuffer, 1, 0);
    Code_Function_Add("game_load_buffer", F_GameLoadBuffer, 1, 0);
    Code_Function_Add("game_change", F_GameChange, 2, 0);
    Code_Function_Add("transition_define", Builtin_ReturnMinusOne, 2, 0);
    Code_Function_Add("transition_exists", Builtin_ReturnMinusOne, 1, 0);
    Code_Function_Add("sleep", F_Sleep, 1, 0);
    Code_Function_Add("scheduler_resolution_set", F_SchedulerResolutionSet, 1, 0);
    Code_Function_Add("scheduler_resolution_get", F_SchedulerResolutionGet, 0, 0);
}

void GameBuiltins_Install() {
    g_GameEnding = false;
    g_RunWorld.loadSavedGame = Game_LoadStoredFile;
}
