// CStream: a growable little-endian byte stream with a position. Reads that
// find fewer bytes left than the field needs give 0 (an empty string).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CStream {
public:
    CStream() = default;
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    void WriteInt(int32_t value);
    void WriteInt64(int64_t value);
    void WriteDouble(double value);
    // i32 byte length, then the bytes without terminator.
    void WriteString(const char* text, uint32_t length);
    void WriteBytes(const void* bytes, size_t length);

    int32_t ReadInt();
    int64_t ReadInt64();
    double ReadDouble();
    std::string ReadString();

    // Two upper-case hex digits for every byte before the position.
    std::string ToHex() const;
    // The leading run of hex-digit pairs (either case); the position goes to 0.
    void FromHex(const char* text);

    // Origins 0 start, 1 current, 2 end; any other leaves the position. The
    // position is kept within 0..Size(). Returns the new position.
    int64_t Seek(int64_t offset, int origin);
    // Inflates the zlib data from the position to the end into out (appended);
    // 0 at the stream's end, else a negative zlib code (-3 for data that ends early).
    // At most maxOutput bytes are written; more is refused with Z_BUF_ERROR.
    int Inflate(CStream* out, size_t maxOutput = SIZE_MAX);

    size_t Size() const { return m_size; }
    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_position < m_size ? m_size - m_position : 0; }
    const uint8_t* Data() const { return m_data; }

private:
    bool ReadBytes(void* out, size_t length);
    void Reserve(size_t size);

    uint8_t* m_data = nullptr;
    size_t m_size = 0;      // bytes written (the readable end)
    size_t m_capacity = 0;
    size_t m_position = 0;
};

// A new stream of the inflated bytes, position 0, or null. The input holds an
// int32 length and that many compressed bytes at its position, or, with a
// length of 0, is compressed data as a whole.
//
// Game data is untrusted: a few kilobytes of zlib can claim gigabytes, so the
// output stops at `maxOutput` bytes (the size the record says it holds, or
// the default bound). Past it the block is refused with a "Malformed game
// data" report and the answer is null.
constexpr size_t kZDecompressMaxOutput = size_t(256) << 20;
CStream* ZDecompressStream(CStream* stream, size_t maxOutput = kZDecompressMaxOutput);
