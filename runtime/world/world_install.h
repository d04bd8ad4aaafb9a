// The world's row of the composition root.
#pragma once

// Instances joining their objects' lists through the object model's hooks;
// the rooms, objects and pending lists that scripts walk; persistent
// instances and rooms; the builtin variables of the running event; and the
// world's entries of the run-world table: the
// rooms (room_lifecycle.h), event dispatch, the event passes and
// activation, and the window's message pump and size countdown.
void World_Install();
