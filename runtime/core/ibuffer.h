// The byte-buffer interface that value serialisation writes to and reads
// from. The buffer module implements it; tests implement it over memory.
#pragma once

#include <cstdint>

struct RValue;

// Item types of typed reads and writes.
enum : int {
    BUFFER_S16 = 4,
    BUFFER_U32 = 5,
    BUFFER_S32 = 6,
    BUFFER_F64 = 9,
    BUFFER_STRING = 11,
    BUFFER_U64 = 12,
};

class IBuffer {
public:
    virtual ~IBuffer() = default;
    // Writes one item of the type from the value at the position and
    // advances: 0 on success, negative for a bad type or no room. Integer
    // types take the value as RValue_ToInt64 reads it, BUFFER_F64 as RValue_ToReal.
    virtual int Write(int type, const RValue* value) = 0;
    // Reads one item at the position into the value and advances: a number,
    // or an int64 for BUFFER_U64. 0 on success, negative past the end of a
    // buffer that does not wrap.
    virtual int Read(int type, RValue* value) = 0;
    // Writes a NUL-terminated text (an empty one for null).
    virtual void WriteString(const char* text) = 0;
    // The NUL-terminated text at the position, as a new copy from the memory
    // manager that the caller frees (Code_Free), or null when there is none.
    virtual char* ReadString() = 0;
    // Bytes between the position and the end of the data.
    virtual int64_t Remaining() const = 0;
};
