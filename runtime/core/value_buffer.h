// Serialisation of values into byte buffers (saved games). A value is its
// whole kind word (u32) followed by what its kind needs; an array is its
// length (s32) followed by each element the same way.
//
// Buffers are untrusted input: RValue_ReadBuffer checks every length against
// the data, and a buffer that ends inside a value is reported, never overread.
#pragma once

#include <cstdint>

class IBuffer;
struct RValue;

void RValue_WriteBuffer(const RValue* value, IBuffer* buffer);
// The value's old content is released first. Returns false after a report
// about malformed data (when reporting returns).
bool RValue_ReadBuffer(RValue* value, IBuffer* buffer);
int32_t RValue_ReadBufferInt32(IBuffer* buffer);
