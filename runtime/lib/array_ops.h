// Array operations behind the array builtins. They change the record they are
// given in place, whoever else shares it: no copy on write, no count change.
#pragma once

#include <cstdint>

struct RValue;
struct RValueArray;

// A new empty array value stamped with the current owner token.
void Array_NewValue(RValue* out);
// Stores a copy of value at index, growing the array (new cells the number 0).
void Array_Store(RValueArray* array, const RValue* value, int index);
// Negative n counts as 0; cut cells are released.
void Array_SetLength(RValueArray* array, int64_t n);
// Removes count elements from start (clamped to the array) and closes the gap.
void Array_DeleteRun(RValueArray* array, int start, int count);
// Opens a gap of count cells (the number 0) at index, growing the array.
void Array_OpenGap(RValueArray* array, int index, int count);
// Equal lengths and equal elements, nested arrays compared recursively.
bool Array_Compare(const RValueArray* a, const RValueArray* b);
