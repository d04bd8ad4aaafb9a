// The room data a room makes its instances and legacy tiles from, as decoded
// from its ROOM record or built at run time (room_instance_add).
#pragma once

#include <vector>

#include "runtime/data/chunk_layouts.h"

struct CRoomData {
    std::vector<RoomInstanceEntry> instances;
    std::vector<RoomTileEntry> tiles;
};
