// The link's value records and the handles they give the tool. A struct or
// array goes to the tool as its address, and the address is entered in a
// table of issued handles with a weak reference to the object; a later
// request may name only an issued handle, and only while its object lives.
// Anything else answers as missing.
#pragma once

#include <cstdint>

class QVObjectBase;
class WireWriter;
struct RValue;
struct RValueArray;

void Debug_WriteValue(WireWriter& out, const RValue& value);
// The live struct or array an issued handle names, or null.
QVObjectBase* Debug_StructOfHandle(uint64_t handle);
RValueArray* Debug_ArrayOfHandle(uint64_t handle);
// The struct's members and those of its prototypes: name, value record.
void Debug_WriteStructMembers(WireWriter& out, QVObjectBase* object);
// Forgets every issued handle (the tool went away).
void Debug_ForgetHandles();
int32_t Debug_HandleCount();
