// A growable text for printing values: data, capacity and length. It has no
// destructor (it lives in plain records); Free gives its memory back.
#pragma once

#include <cstdint>

struct RValue;

struct TextBuffer {
    char* m_data = nullptr;
    int32_t m_capacity = 0;
    int32_t m_length = 0;

    // Makes room for n more bytes (memory manager) and returns the write position.
    char* Reserve(int32_t n);
    // Appends the printable form of a value.
    void AppendValue(const RValue* value);
    void Free();
    // Grows by the same rule without the room test, from the C heap (the
    // debugger's listing buffer lives there).
    void Grow(int32_t n);
    const char* CStr() const { return m_data ? m_data : ""; }
};
