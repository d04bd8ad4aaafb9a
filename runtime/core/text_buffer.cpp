/*
 * Grows a byte buffer and appends the text of values to it, keeping a terminator after the counted
 * length. AppendValue writes through Reserve, whose memory Free gives back; Grow uses malloc and
 * free instead, so one buffer must not mix the two.
 */
#include "runtime/core/text_buffer.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/code_alloc.h"
#include "runtime/core/value_print.h"

namespace {

// An empty buffer asked for 5 bytes gets 7. With capacity 7 and length 6, asking for 10 gives 10,
// short of 16, so the result is 24.
int32_t GrownCapacity(int32_t capacity, int32_t length, int32_t n) {
    int64_t grown = (int64_t)(capacity ? capacity : n) * 3 / 2;
    if (grown < (int64_t)n + length) grown = ((int64_t)n + length) * 3 / 2;
    return (int32_t)grown;
}

}  // namespace

char* TextBuffer::Reserve(int32_t n) {
    if (m_capacity - m_length - 1 < n) {
        int32_t capacity = GrownCapacity(m_capacity, m_length, n);
        auto* data = static_cast<char*>(Code_Alloc((size_t)capacity));
        if (m_data) {
            std::memcpy(data, m_data, (size_t)m_length);
            Code_Free(m_data);
        }
        data[m_length] = 0;
        m_data = data;
        m_capacity = capacity;
    }
    return m_data + m_length;
}

void TextBuffer::AppendValue(const RValue* value) {
    std::string text = RValue_ToText(value);
    auto length = (int32_t)text.size();
    // The terminator is copied but not counted in m_length, so the next append overwrites it.
    std::memcpy(Reserve(length + 1), text.c_str(), (size_t)length + 1);
    m_length += length;
}

void TextBuffer::Free() {
    if (m_data) Code_Free(m_data);
    m_data = nullptr;
    m_capacity = 0;
    m_length = 0;
}

void TextBuffer::Grow(int32_t n) {
    int32_t capacity = GrownCapacity(m_capacity, m_length, n);
    auto* data = static_cast<char*>(std::malloc((size_t)capacity));
    if (m_data) {
        // Copies by capacity, not m_length, bounded by the smaller block.
        std::memcpy(data, m_data, (size_t)m_capacity < (size_t)capacity ? (size_t)m_capacity : (size_t)capacity);
        std::free(m_data);
    }
    m_data = data;
    m_capacity = capacity;
}
