// Saved games: the whole running game written into a byte buffer, and read
// back from one.
//
// A save is five blocks in order: the runner's own state (room, pending room
// change, score, lives, health, captions, cursor), the global variables, the
// cameras, every live room with its instances, and the virtual keys. A load
// is only queued; it is carried out at the start of the next frame, so the
// room is never replaced in the middle of one. At most one load waits at a
// time. Main thread only.
//
// Loading stops at the first block that fails, leaving the blocks before it
// in place; a block that fails changes nothing itself. Problems are warning
// lines on the debug console, except a save from a build with another number
// of global variables, which is a runtime error.
#pragma once

#include <cstdint>

class Buffer_Standard;

// Writes a save into the file in the save area, making its folder when needed.
void Game_SaveToFile(const char* name);
// Appends a save at the buffer's position; false when the index has no buffer.
bool Game_SaveToBuffer(int32_t bufferIndex);
// Queues the file from the save area, else from the program folder.
void Game_LoadFromFile(const char* name);
// Queues the script's buffer (read from its start when the load runs; the
// script keeps it). True when queued.
bool Game_LoadFromBuffer(int32_t bufferIndex);
// Carries out the queued load, if any; true when every block was read.
bool Game_PerformPendingLoad();
// The room-change code for a load: queues again the file the last file load
// named (none named: the null-name warning).
void Game_LoadStoredFile();
// Forgets a queued load and the stored name (a new run).
void Game_ClearPendingLoad();

// The five blocks, for the two sides above and their tests.
void Game_WriteSave(Buffer_Standard* buffer);
bool Game_ReadSave(Buffer_Standard* buffer);
