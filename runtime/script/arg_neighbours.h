// What the argument getters need from parts of the runtime that are still
// being built: number conversion of structs and digit strings, the printable
// form of a value, and what kind of object a struct holds. Each is one call
// here so that the getters do not change when the real ones arrive; the bodies
// in arg_neighbours.cpp are interim.
#pragma once

#include <cstddef>

struct RValue;
class CInstance;
class QVObjectBase;

// The number of a struct or a string: 0 done (out is a number or an int64),
// 1 failed, 2 a script exception is pending.
int ArgNeighbour_ToNumber(RValue* out, const RValue* value, bool prefer64);
// Appends value's printable form to a growable text (position, start, capacity).
void ArgNeighbour_AppendText(char** position, char** start, size_t* capacity, const RValue* value);
// The object kind of a struct's object (1 instance, 3 function object).
int ArgNeighbour_ObjectKind(const QVObjectBase* object);
bool ArgNeighbour_IsInstance(const CInstance* self);
// A function object, or a number, int32, int64, bool or script reference that
// names a builtin or an existing script.
bool ArgNeighbour_IsFunction(const RValue* value);
