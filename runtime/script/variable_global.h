// Global variables: the members of the one global object, and the global-slot
// flag table (one byte per slot id from 100000; a 1 sends the interpreter's
// unqualified access to the global object). Global slot k is the member of
// slot id 100000 + k.
#pragma once

#include <cstdint>

class IBuffer;
struct RValue;

// One byte per slot id from 100000; null after Variable_Global_FreeFlags.
extern uint8_t* g_GlobalSlotFlags;
extern int32_t g_GlobalSlotFlagCount;

// 10000 zero bytes (start-up).
void Variable_Global_Init();
void Variable_Global_FreeFlags();
// False when the global object has no slots. An unset result whose variable
// is named like a builtin function becomes a function object of it.
bool Variable_Global_GetVar(int slot, int arrayIndex, RValue* result, bool writeMode, bool grow);
// A member that was unset gets the member flags 7; others keep theirs.
bool Variable_Global_SetVar(int slot, int arrayIndex, RValue* value);
// The flag of a slot id; 0 outside the table.
int Variable_Global_IsDeclared(int slot);
// The number of global slots a save of this build holds.
int Variable_Global_SlotCount();
// Count (s32), each global slot's value, the flag count (s32), each flag (s32).
void Variable_Global_Save(IBuffer* buffer);
// False, changing nothing, when the saved count of globals differs
// ("Save game format has changed"), or when the data is malformed.
bool Variable_Global_Load(IBuffer* buffer);
