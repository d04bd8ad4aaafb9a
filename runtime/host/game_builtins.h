// The game module's own builtins: ending, restarting and changing the game,
// moving between rooms, saving and loading, the timer period and sleeping.
//
// Nothing here switches rooms or ends the game itself: every request sets the
// room-change code g_NewRoom, and the main loop acts on it after the frame
// (room_change.h). A later request in the same frame replaces an earlier one,
// except that a room change never replaces the game's end or its quitting;
// game_end and game_restart always write their code. Main thread only.
#pragma once

#include <cstdint>

struct RValue;

// True while the game-end code list runs; game_end then only keeps its code.
extern bool g_GameEnding;

// Runs the game-end code list (once per game) and asks for the game's end.
void Command_GameEnd();
// Asks for a change to the room. While the game is ending or quitting the
// request is only a debug-console line; a room that does not exist is
// reported, and the game quits after the frame when the report returns.
void Command_RoomGoto(int32_t room, int32_t transitionKind);
// The next or previous room of the room order; past either end the move is
// reported, and the game quits after the frame when the report returns.
void Command_RoomGotoNext(int32_t transitionKind);
void Command_RoomGotoPrevious(int32_t transitionKind);
void Command_GameRestart();
// game_end as compiled application code calls it directly.
void F_GameEnd_Direct(int argc, RValue* args);

// Registers the game module's builtins, in the module's order.
void Function_Game_Init();
// A game not yet ending, and the saved-game loader the run world calls.
void GameBuiltins_Install();
