// Typed reads and writes of a saved game over a byte buffer, little-endian
// through the buffer's own typed operations.
//
// A saved game is untrusted input: it may be cut short, come from another
// build or have been edited. Every read checks that its item was there; the
// first one that fails turns the reader bad, every later read then gives 0 or
// an empty text, and the caller looks at Ok() before it changes anything.
#pragma once

#include <cstdint>
#include <string>

class IBuffer;

class SaveWriter {
public:
    explicit SaveWriter(IBuffer* buffer) : m_buffer(buffer) {}
    void S16(int32_t value);
    void S32(int32_t value);
    void U32(uint32_t value);
    void F32(float value);
    void F64(double value);
    void Flag(bool value) { S32(value ? 1 : 0); }
    // A zero-terminated text; null is written empty.
    void Text(const char* text);
    IBuffer* Buffer() const { return m_buffer; }

private:
    IBuffer* m_buffer;
};

class SaveReader {
public:
    explicit SaveReader(IBuffer* buffer) : m_buffer(buffer) {}
    int32_t S32();
    uint32_t U32();
    float F32();
    double F64();
    // Written as an s32; true above 0.5.
    bool Flag();
    std::string Text();
    // A count of items that each take at least minBytes: refused (reader bad,
    // 0) when negative or when the rest of the buffer cannot hold that many.
    int32_t Count(int32_t minBytes);
    bool Ok() const { return m_ok; }
    void Fail() { m_ok = false; }
    IBuffer* Buffer() const { return m_buffer; }

private:
    double Number(int type);
    IBuffer* m_buffer;
    bool m_ok = true;
};
