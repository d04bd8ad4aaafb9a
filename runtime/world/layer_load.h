// Room layers from the room data (layer_load.cpp) and the layer system's
// wiring into rooms, instances and the frame (layer_install.cpp).
#pragma once

#include <vector>

class CRoom;
struct RoomLayerSource;

// Builds the layers of a room's data record from its layer records; the
// first call fills the layer pools, also for an empty list.
void Layer_LoadRoomLayers(CRoom* room, const std::vector<RoomLayerSource>& list);

// The per-step layer update of the room: layer scroll speeds and element
// animation (layer_lifecycle.cpp).
void Layer_UpdateElements(CRoom* room);

// Fills the room, instance, run-world and instance-command services the
// layers own and installs the layer builtins.
void Layer_Install();
