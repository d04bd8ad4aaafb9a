// The link's value records and the handles they give the tool. A struct or
// array goes to the tool as its address, and the address is entered in a
// table of issued handles with a weak reference to the object; a later
// request may name only an issued handle, and only while its object lives.
// Anything else answers as missing.
#pragma once

#include <cstdint>

class CInstance;
class QVObjectBase;
class WireWriter;
struct RValue;
struct RValueArray;
struct VMFrame;

void Debug_WriteValue(WireWriter& out, const RValue& value);
// The live struct or array an issued handle names, or null.
QVObjectBase* Debug_StructOfHandle(uint64_t handle);
RValueArray* Debug_ArrayOfHandle(uint64_t handle);
// The struct's members and those of its prototypes: name, value record.
void Debug_WriteStructMembers(WireWriter& out, QVObjectBase* object);
// Forgets every issued handle (the tool went away).
void Debug_ForgetHandles();
int32_t Debug_HandleCount();

// The variable ids the tool has been told names of end below this: 100000
// plus the slots the last name list held (0 before any was sent, so every
// instance variable goes with its name).
extern int32_t g_DebugFirstUnnamedVariable;

// The instance record: its built-in fields as their getters give them, the
// physics body's fields (4 zero bytes each without a body), the sequence
// instance and the instance's own variables.
void Debug_WriteInstance(WireWriter& out, CInstance* instance);
// The member forms; a null object or an unasked form writes the u32 0 alone.
void Debug_WriteInstanceVariables(WireWriter& out, const QVObjectBase* object, bool asked);
void Debug_WriteLocals(WireWriter& out, const QVObjectBase* locals, bool asked);
void Debug_WriteGlobals(WireWriter& out, bool asked);
// The current room's instances {id, object index} in list order.
void Debug_WriteInstanceList(WireWriter& out, bool asked);
// An instance by its id, anything else as 0xFFFFFFFF and a value record.
void Debug_WriteDesignation(WireWriter& out, QVObjectBase* object);

// The six slot counts (list, stack, map, queue, priority, grid).
void Debug_WriteDsCounts(WireWriter& out);
// One page of a data structure of kind 0 list, 1 map, 2 stack, 3 queue,
// 4 priority or 5 grid; a structure that does not exist is the u32
// 0xFFFFFFFF alone, and a kind above 5 writes nothing.
void Debug_WriteDsPage(WireWriter& out, uint32_t kind, int32_t index, int32_t start);
// Replaces one element with the value; false (nothing changed) for a
// structure that does not exist or a position outside it.
bool Debug_SetDsElement(uint32_t kind, int32_t index, int32_t position, int32_t row, const RValue& value);

// The state report's bodies, after its paused word (flag bits: 0x01
// instance list, 0x02 render state, 0x04 textures and surfaces, 0x08
// globals, 0x10 locals, 0x20 self's record, 0x40 call stack).
void Debug_WritePausedState(WireWriter& out, uint32_t flags);
void Debug_WriteRunningState(WireWriter& out, uint32_t flags);
void Debug_WriteCallStack(WireWriter& out, const VMFrame* innermost, bool asked);
// The console capture as a string ("" when none), then emptied.
void Debug_WriteConsoleText(WireWriter& out);
// The pending runtime error as a string ("" when none), then forgotten.
void Debug_WritePendingError(WireWriter& out);
void Debug_WriteTexturesAndSurfaces(WireWriter& out, bool asked);
