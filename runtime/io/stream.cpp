/*
 * Keeps a growable block of bytes with one position shared by reads and writes. Writes go through
 * WriteBytes, which grows the block and moves the readable end; fixed-size reads go through
 * ReadBytes, which gives zero when the data runs out. A write leaves the position just after its
 * last byte, so a caller must seek back before reading what it wrote.
 */
#include "runtime/io/stream.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/memory_manager.h"

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

CStream::~CStream() { MemoryManager::Free(m_data); }

// Doubles from 64, so many small writes cost few reallocations: a need of 200 bytes goes 64, 128,
// 256. The block may move, so a pointer taken from Data() is stale once a write has grown the
// stream.
void CStream::Reserve(size_t size) {
    if (size <= m_capacity) return;
    size_t capacity = m_capacity ? m_capacity : 64;
    while (capacity < size) capacity *= 2;
    m_data = static_cast<uint8_t*>(MemoryManager::Realloc(m_data, capacity, __FILE__, __LINE__));
    m_capacity = capacity;
}

void CStream::WriteBytes(const void* bytes, size_t length) {
    Reserve(m_position + length);
    if (length) std::memcpy(m_data + m_position, bytes, length);
    m_position += length;
    if (m_position > m_size) m_size = m_position;
}

// The stream is little-endian; so is every machine this runs on.
void CStream::WriteInt(int32_t value) { WriteBytes(&value, 4); }
void CStream::WriteInt64(int64_t value) { WriteBytes(&value, 8); }
void CStream::WriteDouble(double value) { WriteBytes(&value, 8); }

void CStream::WriteString(const char* text, uint32_t length) {
    WriteInt((int32_t)length);
    WriteBytes(text, length);
}

bool CStream::ReadBytes(void* out, size_t length) {
    // A short read is all or nothing: with 3 bytes left, a 4-byte read gives zero and skips to the
    // end, so the reads after it come up short too.
    if (Remaining() < length) {
        std::memset(out, 0, length);
        m_position = m_size;
        return false;
    }
    std::memcpy(out, m_data + m_position, length);
    m_position += length;
    return true;
}

int32_t CStream::ReadInt() {
    int32_t value;
    ReadBytes(&value, 4);
    return value;
}

int64_t CStream::ReadInt64() {
    int64_t value;
    ReadBytes(&value, 8);
    return value;
}

double CStream::ReadDouble() {
    double value;
    ReadBytes(&value, 8);
    return value;
}

std::string CStream::ReadString() {
    int32_t length = ReadInt();
    if (length <= 0) return std::string();
    // A length past the end gives the bytes that are there; nothing is
    // reserved for the rest, so a hostile length costs no memory.
    size_t count = std::min((size_t)length, Remaining());
    std::string text(reinterpret_cast<const char*>(m_data + m_position), count);
    m_position += count;
    return text;
}

std::string CStream::ToHex() const {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.resize(m_position * 2);
    for (size_t i = 0; i < m_position; ++i) {
        text[2 * i] = kDigits[m_data[i] >> 4];
        text[2 * i + 1] = kDigits[m_data[i] & 15];
    }
    return text;
}

void CStream::FromHex(const char* text) {
    m_size = 0;
    m_position = 0;
    if (text) {
        while (true) {
            int high = HexDigit(text[0]);
            // The second character is looked at only when the first is a digit, so the scan cannot
            // pass the terminator; a lone "4" or "4G" ends the run.
            int low = high < 0 ? -1 : HexDigit(text[1]);
            if (low < 0) break;
            uint8_t byte = (uint8_t)(high * 16 + low);
            WriteBytes(&byte, 1);
            text += 2;
        }
    }
    m_position = 0;
}
