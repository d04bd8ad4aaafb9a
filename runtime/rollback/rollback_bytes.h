// The byte blocks of the rollback core: snapshots, instance-id lists and
// preference records are little-endian values one after another with no
// gaps. The writer appends to a growing block; the reader never reads past
// the bytes it was given: a read that would runs dry, answers zeros and marks
// the reader failed, so a short or malformed block can never be over-read.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class RollbackByteWriter {
public:
    template <typename T>
    void Put(T value) {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof(T));
        std::memcpy(m_bytes.data() + at, &value, sizeof(T));
    }
    void U8(uint8_t v) { Put(v); }
    void S16(int16_t v) { Put(v); }
    void U32(uint32_t v) { Put(v); }
    void S32(int32_t v) { Put(v); }
    void U64(uint64_t v) { Put(v); }
    void F32(float v) { Put(v); }
    void F64(double v) { Put(v); }
    // The text's bytes and one NUL; null writes the empty text.
    void Text(const char* text) {
        const size_t n = text ? std::strlen(text) : 0;
        Raw(text, n);
        m_bytes.push_back(0);
    }
    void Raw(const void* bytes, size_t count) {
        if (count == 0) return;
        const size_t at = m_bytes.size();
        m_bytes.resize(at + count);
        std::memcpy(m_bytes.data() + at, bytes, count);
    }
    size_t Position() const { return m_bytes.size(); }
    // Overwrites four bytes written earlier (a count known only afterwards).
    void PatchS32(size_t at, int32_t value) { std::memcpy(m_bytes.data() + at, &value, 4); }
    // Drops what was written from `at` on.
    void Truncate(size_t at) { m_bytes.resize(at); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class RollbackByteReader {
public:
    RollbackByteReader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(bytes ? size : 0) {}

    template <typename T>
    T Get() {
        T value{};
        if (m_failed || m_size - m_position < sizeof(T)) {
            m_failed = true;
            m_position = m_size;
            return value;
        }
        std::memcpy(&value, m_bytes + m_position, sizeof(T));
        m_position += sizeof(T);
        return value;
    }
    uint8_t U8() { return Get<uint8_t>(); }
    int16_t S16() { return Get<int16_t>(); }
    uint32_t U32() { return Get<uint32_t>(); }
    int32_t S32() { return Get<int32_t>(); }
    uint64_t U64() { return Get<uint64_t>(); }
    float F32() { return Get<float>(); }
    double F64() { return Get<double>(); }
    // Up to the next NUL, which is consumed; a text without one fails.
    std::string Text() {
        if (m_failed) return {};
        const void* end = std::memchr(m_bytes + m_position, 0, m_size - m_position);
        if (!end) {
            m_failed = true;
            m_position = m_size;
            return {};
        }
        const size_t n = size_t(static_cast<const uint8_t*>(end) - (m_bytes + m_position));
        std::string text(reinterpret_cast<const char*>(m_bytes + m_position), n);
        m_position += n + 1;
        return text;
    }
    // Copies count bytes out; what the block lacks reads as zeros (and fails).
    void Raw(void* out, size_t count) {
        if (count == 0) return;
        if (m_failed || m_size - m_position < count) {
            std::memset(out, 0, count);
            m_failed = true;
            m_position = m_size;
            return;
        }
        std::memcpy(out, m_bytes + m_position, count);
        m_position += count;
    }
    size_t Position() const { return m_position; }
    size_t Size() const { return m_size; }
    size_t Remaining() const { return m_size - m_position; }
    bool Failed() const { return m_failed; }
    void Fail() {
        m_failed = true;
        m_position = m_size;
    }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_position = 0;
    bool m_failed = false;
};
