// The debugger link's wire: little-endian values without gaps; a string is
// u32 n (bytes + 1), the bytes and a zero; a block is u32 n and n bytes.
// The reader never reads past the request: a read that would sets it failed
// and answers zero, so a short or lying request is answered as missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

class CCode;

class WireReader {
public:
    WireReader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
    bool Ok() const { return m_ok; }
    size_t Position() const { return m_at; }
    void Skip(size_t n) { Take(n); }
    uint32_t U32() { return Read<uint32_t>(); }
    int32_t S32() { return Read<int32_t>(); }
    uint64_t U64() { return Read<uint64_t>(); }
    double F64() { return Read<double>(); }
    // n bytes (the reader fails when fewer are left).
    std::vector<uint8_t> Bytes(uint32_t n) {
        const uint8_t* at = Take(n);
        return at ? std::vector<uint8_t>(at, at + n) : std::vector<uint8_t>{};
    }
    // A block's bytes; empty for a length of 0 or less.
    std::vector<uint8_t> Block() {
        const int32_t n = S32();
        if (n <= 0) return {};
        const uint8_t* at = Take(size_t(n));
        return at ? std::vector<uint8_t>(at, at + n) : std::vector<uint8_t>{};
    }

private:
    const uint8_t* Take(size_t n) {
        if (!m_ok || n > m_size - m_at) {
            m_ok = false;
            return nullptr;
        }
        const uint8_t* at = m_bytes + m_at;
        m_at += n;
        return at;
    }
    template <typename T>
    T Read() {
        T value{};
        if (const uint8_t* at = Take(sizeof value)) std::memcpy(&value, at, sizeof value);
        return value;
    }
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_at = 0;
    bool m_ok = true;
};

class WireWriter {
public:
    explicit WireWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void U16(uint16_t v) { Put(&v, 2); }
    void U32(uint32_t v) { Put(&v, 4); }
    void S32(int32_t v) { Put(&v, 4); }
    void U64(uint64_t v) { Put(&v, 8); }
    void F32(float v) { Put(&v, 4); }
    void F64(double v) { Put(&v, 8); }
    void String(const char* text) {
        if (!text) text = "<null>";
        const uint32_t n = uint32_t(std::strlen(text)) + 1;
        U32(n);
        Put(text, n);
    }
    void Bytes(const void* bytes, size_t n) { Put(bytes, n); }
    void PatchU32(size_t at, uint32_t v) { std::memcpy(m_out.data() + at, &v, 4); }
    size_t Size() const { return m_out.size(); }
    std::vector<uint8_t>& Buffer() { return m_out; }

private:
    void Put(const void* bytes, size_t n) {
        const auto* p = static_cast<const uint8_t*>(bytes);
        m_out.insert(m_out.end(), p, p + n);
    }
    std::vector<uint8_t>& m_out;
};

// The reply to request 2 (header included): the program's code objects,
// objects with their events, scripts and names. Every code object whose
// bytes' address the reply gives is added to reported.
void Debug_SendDebugInfo(std::vector<uint8_t>& reply, std::unordered_set<const CCode*>& reported);
