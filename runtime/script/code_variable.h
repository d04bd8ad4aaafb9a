// Variable names and their slot ids. A slot id below 100000 is a builtin
// variable's index; 100000 + k names entry k of the slot-name array; -1 is none.
//
// Invariants:
//  - A slot id, once given to a name, never changes and never goes to another
//    name while the tables live (from one Code_Variable_Init to the next).
//  - The name map and the slot-name array agree: map[name] = 100000 + k exactly
//    when entry k holds that name.
//  - Only the version-15 layout of the game data is supported; the tables of
//    the older layout are left out.
#pragma once

constexpr int VARIABLE_SLOT_BASE = 100000;

// Frees every table and starts afresh: the preset names sized for globals,
// the slot-name array for instances, an empty name map.
void Code_Variable_Init(int globals, int instances, int locals);
void Code_Variable_Free();

// Slot of a name while the game data is loaded: a preset name, a mapped name,
// a builtin variable, else a new slot at the end of the slot-name array.
int Code_Variable_FindAllocForLoad(const char* name, int kind);
// Slot of a name while the game runs (struct members, variable builtins):
// reuses a freed position of the slot-name array before growing it.
int Code_Variable_FindAllocSlot(const char* name);
const char* Code_Variable_GetName(int slot);
int Code_Variable_FindSlot(const char* name);
int Code_Variable_FindSlotForObject(const void* object, const char* name);
int Code_Variable_FindByKind(const char* name, int kind);
void Code_Variable_AddName(const char* name, int slot);

// Puts a name at a given slot (100000 + k), growing the slot-name array to
// reach k; the used count covers k afterwards and the map knows the name.
void Code_Variable_PlaceName(const char* name, int slot);
// Adds a copy of a name to the preset names (first free position, or appended).
void Code_Variable_AddPresetName(const char* name);

// Counts kept for the interpreter and the debugger.
int Code_Variable_GlobalCount();
int Code_Variable_InstanceCount();
int Code_Variable_LocalCount();
void Code_Variable_SetCounts(int globals, int instances, int locals);
// Used entries of the slot-name array (the next new slot is 100000 + this).
int Code_Variable_SlotNameCount();
// The name at a position of the slot-name array, null for an empty one.
const char* Code_Variable_SlotNameAt(int position);
// Preset names: their used count (0 until the game's variables are bound).
int Code_Variable_PresetCount();
