// The game's paths by index: those of the game data's PATH chunk and those
// made at run time. A deleted path leaves its slot empty; indices never
// shift, so an index a script holds keeps naming the same path or none.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/data/chunk_layouts.h"

class CInstance;
class CPath;

// Fills the table from the chunk's records (an absent record leaves its slot empty).
void PATH_Load(const std::vector<PathRecord>& records);
// Frees every path and name; the table is then empty.
void Path_FreeAll();

// Appends a new path named "__newpath<index>"; returns the index.
int32_t Path_Add();
// Appends a copy named like a new path; -1 for a missing source.
int32_t Path_Duplicate(int32_t source);
// Copies the source into the target slot (a new path in an empty one). False
// for a missing source or a target outside the table; onto itself raises
// "ERROR: Can not assign a path to itself!".
bool Path_Assign(int32_t target, int32_t source);
// False for a missing path.
bool Path_Delete(int32_t index);
// Null for an index outside the table or an empty slot.
CPath* Path_GetByIndex(int32_t index);
bool Path_Exists(int32_t index);
// The first path of that exact name; -1 when none.
int32_t Path_FindByName(const char* name);
// "<undefined>" for a missing path.
const char* Path_GetName(int32_t index);
// Slots, empty ones included.
int32_t Path_Count();
// Slots that hold a path.
int32_t Path_CountUsed();

// Path following by an instance. Starting with a negative path ends the
// following; a missing or empty path sets path_index to -1.
void Path_StartInstance(CInstance* instance, int32_t path, float speed, float scale, float orientation,
                        bool relative, int32_t endAction);
// One step along the instance's path: moves it, and answers true when an end
// of the path was reached with a non-zero speed (the end-of-path event).
bool Path_AdvanceInstance(CInstance* instance);

// The path builtins of the resource module (paths made, changed and read).
void PathBuiltins_RegisterResource();
// path_start and path_end, of the game module.
void PathBuiltins_RegisterGame();
// Puts path following into the instances' step.
void Paths_Install();
