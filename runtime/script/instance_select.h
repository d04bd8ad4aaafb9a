// Which instance a target code selects. Compiled code's variable reads, the
// interpreter's calls and reads through a number, and get_instance all pick
// through here, so one target never means two different instances.
//
// Target codes: -1 self, -2 other, -3 all (the current room's active list),
// 0..99999 an object index, 100000 and above an instance id. Only eligible
// instances (neither destroyed, deactivated nor awaiting managed destruction)
// are picked from lists; an id reaches its instance while it is alive.
#pragma once

#include <cstdint>

class CInstance;

// The first eligible instance of the current room's active list; null
// without a room.
CInstance* Instance_FirstActive();
// The first eligible instance an object index selects: the object's own
// instance list (which holds its descendants too), else the instances that
// changed object this step, else those whose activation changed this step,
// matching the object or a descendant. Null when none.
CInstance* Instance_FirstOfObject(int32_t objectIndex);
// The same lists, with this step's changes first: an instance on the
// activation-change list wins over one on the changed-object list, which wins
// over the object's own list.
CInstance* Instance_LatestOfObject(int32_t objectIndex);
// The instance a target code selects, or null (also for -4 noone, -5 global
// and every other code).
CInstance* Instance_FirstOfTarget(CInstance* self, CInstance* other, int32_t target);
