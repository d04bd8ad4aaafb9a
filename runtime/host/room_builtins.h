// The room builtins of the resource module: scripts make rooms, copy them,
// change a room's size, caption, persistence, colour and views, and add
// instances to a room before it is entered. They edit the room definitions
// of the room table, never the running room's instances. Main thread only.
#pragma once

// Registers the room rows of the resource module.
void RoomBuiltins_Register();
