// The room table: every room definition of the game by room index (read from
// the ROOM chunk or added while the game runs), their names, and the room
// order of the header, which decides the first and last room and what comes
// next and before. Live rooms, the copies being played, are made from these
// definitions by the room changes (room_change.h). Main thread only.
//
// Invariants:
//  - The definitions and the names have the same number of slots; a slot
//    without a room holds null in both.
//  - Definitions change only through ROOM_Load, Room_Add, Room_Assign and
//    Room_Duplicate; the order only through Room_LoadOrder.
#pragma once

#include <cstdint>
#include <vector>

class CRoom;
struct GameChunk;

// Empties both tables, the names and the order.
void Room_Init();
// One definition and one name per record of the chunk; false (reported) for a
// malformed chunk.
bool ROOM_Load(const GameChunk& chunk);
void Room_LoadOrder(const std::vector<uint32_t>& order);
// Clears the current room, deletes every live room and every definition, and
// empties the names and the order.
void Room_Free();

CRoom* Room_GetByIndex(int index);
bool Room_Exists(int index);
int Room_Count();
int Room_CountExisting();
// The name, or "<undefined>" outside the table or for a slot without a room.
const char* Room_GetName(int index);
// The lowest index of an existing room whose name equals the text exactly, or -1.
int Room_FindByName(const char* name);
// The first and last entries of the order; -1 when the order is empty.
int Room_First();
int Room_Last();
// The entry after the last occurrence of the room in the order (before the
// first occurrence for Room_Previous); -1 when the order has fewer than two
// entries or does not hold the room.
int Room_Next(int index);
int Room_Previous(int index);
// Appends an empty room named "__newroom<index>"; its index. The order is not
// changed, so next and previous never reach it.
int Room_Add();
// Replaces the definition at index by a copy of the source room; false when
// either index has no room.
bool Room_Assign(int index, int source);
// Appends a copy of the room; its index, or -1 when the index has no room.
int Room_Duplicate(int index);
