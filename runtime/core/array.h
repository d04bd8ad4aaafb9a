// Array values share an RValueArray by reference and copy it on write: a write
// by code whose owner token differs from the array's (and whose count is not 1)
// copies the array first, so other holders never see the write.
//
// Invariants:
//  - Every record is owned by exactly one GCArrayThing (m_owner) and lives as
//    long as the collector finds that owner reachable.
//  - m_elements holds m_length values; cells added by growth read as the number 0.
//  - m_elements has room for m_capacity >= m_length values: growth past it
//    takes at least half as much again, so an array filled one index at a
//    time is copied O(log n) times, not n times. Scripts see m_length only.
//  - The count is kept only while g_ArrayCopyOnWrite is on; it counts the
//    values made by compiled code that hold the array.
//  - While elements are copied or written, the array's GCArrayThing is the
//    write target on the collector's write-target stack.
#pragma once

#include <cstdint>

#include "runtime/core/value.h"

class GCArrayThing;

struct RValueArray {
    QVObjectBase* m_owner;   // the GCArrayThing that keeps this record alive
    RValue* m_elements;      // m_length values, or null when empty
    void* m_ownerToken;      // g_CurrentArrayOwner when made or first touched; null = none yet
    int32_t m_count;         // copy-on-write count
    uint32_t m_flags;        // bit 0: immutable
    int32_t m_length;
    int32_t m_capacity;      // values m_elements has room for

    static constexpr uint32_t FLAG_IMMUTABLE = 1;
};

extern bool g_ArrayCopyOnWrite;
// The GCArrayThing whose element the last runtime access handed out for
// writing; null after a read.
extern GCArrayThing* g_LastElementOwner;

// The pending bounds error of the last runtime element access, read by the
// variable-access layer.
struct ArrayBoundsErrorInfo {
    uint8_t pending;
    int32_t index;
    int32_t zero;
    int32_t length;
    int32_t minusOne;
};
extern ArrayBoundsErrorInfo ArrayBoundsError;

// A new empty array (count 1 with copy-on-write on, no owner token).
RValueArray* Array_New();
// A new array holding runtime copies of count elements from start (0x7fffffff:
// all); the source's count is lowered by 1 with copy-on-write on.
RValueArray* Array_CopyRange(const RValueArray* source, void* ownerToken, int start, int count);
// Grows to newLength elements (new cells the number 0). A length that cannot
// be had is reported as out of memory and the array is left as it was (false).
bool Array_Grow(RValueArray* array, int64_t newLength);
// Sets the length to n <= m_length after the caller has released the values
// past n. The storage shrinks to n once n falls to half the room or below
// (n 0 frees it), so a shrinking array gives memory back and a pop and push
// at one length never copy the array.
void Array_Shrink(RValueArray* array, int32_t n);
inline RValue* Array_ElementAt(RValueArray* array, int index) { return &array->m_elements[index]; }
inline int Array_Length(const RValueArray* array) { return array->m_length; }

// Compiled code's element for writing; null for a negative index.
RValue* RValue_ArrayWriteRef(RValue* value, int index);
// Element pointer, or null for another kind or an index outside the array.
RValue* RValue_ArrayElementPtr(const RValue* value, int index);
// The runtime's element access; false when the index was outside the array.
bool RValue_GetArrayElement(RValue* result, RValue* value, QVObjectBase* self, int index, bool rowForWriting,
                            bool grow);
// The runtime's element write.
void RValue_SetArrayElement(RValue* value, const RValue* newValue, QVObjectBase* self, int index);
// The runtime's element write where it comes down to a copy into the element:
// the array holds a number or a text at index < m_length and takes another,
// needs no copy for the writer and is not immutable. True with the write made
// (the owner token adopted as the full write does); false, with nothing done,
// for every other case, which the full write takes.
bool RValue_SetPlainElementInPlace(RValue* value, const RValue* newValue, int index);
// The same write of a text given by its bytes, made over the element's own
// text where the element holds the only count of a run-time text at least
// as long: no record made and none given back. A text whose record someone
// else keeps (to compare it by identity later, or to read it) holds a count
// of its own, so no keeper ever sees a text change under it. False, with
// nothing done, where that does not hold or the bytes hold a zero byte.
bool RValue_SetPlainElementTextInPlace(RValue* value, const char* text, size_t length, int index);
// The same element's text grown in place: `length` bytes of `piece` put in
// at byte `at`, where the record's buffer, which the caller knows to be
// `capacity` bytes, holds the grown text and its zero. False, with nothing
// done, where that does not hold, nor the conditions above.
bool RValue_GrowPlainElementTextInPlace(RValue* value, int index, size_t at, const char* piece, size_t length,
                                        size_t capacity);
// Element write of the array builtins: no copy-on-write, owner token untouched.
void RValue_StoreArrayElement(RValue* arrayValue, const RValue* newValue, QVObjectBase* self, int index);
// Stores into a slot, or calls the setter when the slot holds a native property object.
void RValue_AssignProperty(RValue* slot, const RValue* newValue, QVObjectBase* self, int index);
