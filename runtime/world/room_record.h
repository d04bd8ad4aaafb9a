// The rooms of the least room record: made, loaded from their ROOM records,
// copied, their instances created and removed, their creation code run.
#pragma once

#include <cstdint>

// Fills the room entries of the run-world table.
void RoomRecord_Install();

class CRoom;
// Room data made at run time (room_instance_add): an entry for an instance of
// the object at (x, y) that entering the room makes; the id it will have,
// handed out now, so no other instance ever takes it.
int32_t RoomRecord_AddInstance(CRoom* room, float x, float y, int32_t objectIndex);
// The room's instance entries are forgotten (room_instance_clear).
void RoomRecord_ClearInstances(CRoom* room);
