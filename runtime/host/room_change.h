// Room start, room end and room changes. Code never switches rooms directly:
// builtins set the room-change code (g_NewRoom), the frame stops its passes as
// soon as it is set, and Run_HandleRoomChange acts on it after the frame.
// Main thread only; under the frame lock when reached from a tick.
//
// Invariants:
//  - While a game runs it is in exactly one room (g_pCurrentRoom), the live
//    copy at g_CurrentRoomIndex of the live-room array.
//  - A persistent room keeps its live copy while the game is elsewhere; a
//    non-persistent room's copy is deleted when it ends.
//  - The carried instances (persistent instances leaving a room) are held only
//    between a room's end and the next room's start.
#pragma once

#include <cstdint>

#include "runtime/world/run_state.h"

class CInstance;
class CRoom;

// Values of the room-change code besides room indices.
enum : int {
    ROOM_CHANGE_NONE = -1,
    ROOM_CHANGE_END_GAME = -100,
    ROOM_CHANGE_RESTART = -200,
    ROOM_CHANGE_LOAD_GAME = -300,
    ROOM_CHANGE_QUIT = -400,
};

// Event types and numbers the room changes raise.
enum : int32_t {
    ROOM_EVENT_OTHER = 7,
    ROOM_EVENT_GAME_START = 2,
    ROOM_EVENT_GAME_END = 3,
    ROOM_EVENT_ROOM_START = 4,
    ROOM_EVENT_ROOM_END = 5,
};

// The current room and its index live with the pending lists (run_state.h).
extern int g_PreviousRoomIndex;
// Set by Run_Start, cleared when the game stops (quit, end, the window closing).
extern bool g_Running;
extern bool g_DebuggerPaused;

// True when the main loop must stop.
bool Run_HandleRoomChange();
void SwitchRoom(int index);
void Run_StartRoom(int index, bool first);
void Run_EndRoom(bool ending);
void Run_InitFirstRoom();
void Run_Start();
void Run_EndGame();

// The carried instances themselves are kept with the run state (run_state.h).
// Shutdown: deletes the carried instances (only those the collector knows
// while it is on) and empties the lists.
void Run_FreeRoomLists();
// Deletes every live room copy; no room is current afterwards.
void Run_FreeLiveRooms();
// The live-room array: its size, and the copy at an index (null where that
// room has none, and outside the array).
int Run_LiveRoomCount();
CRoom* Run_LiveRoom(int index);
// A loaded game's rooms take the place of every live copy: the old copies
// are deleted with their instances, and rooms[current] becomes the current room.
void Run_ReplaceLiveRooms(CRoom* const* rooms, int count, int current);
