// Bounds-checked reading of the game data image, chunk by chunk.
//
// The game data file is untrusted: every field read here is checked against
// the chunk (fixed fields, tables) or against the whole image (texts, records
// and data reached through a file offset). The first fault is kept as a
// message and every later read of the same chunk yields zeros, so a layout
// can be read to its end and the caller asks Ok() once.
//
// ChunkIn is the reading side of the chunk layouts of chunk_layouts.h; the
// packer's ChunkOut is their writing side, with the same operations.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Bytes of the image reached through an offset and a length (none: null, 0).
struct ImageBytes {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// Text of a four-character chunk tag, for messages.
struct ChunkTagText {
    char text[5];
    explicit ChunkTagText(uint32_t tag) {
        std::memcpy(text, &tag, 4);
        for (int i = 0; i < 4; ++i)
            if (text[i] < 0x20 || text[i] > 0x7e) text[i] = '?';
        text[4] = 0;
    }
};

// The tag word of four characters as they stand in the file.
constexpr uint32_t ChunkTag(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 | uint32_t(uint8_t(name[2])) << 16 |
           uint32_t(uint8_t(name[3])) << 24;
}

inline uint32_t Image_ReadU32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Text at a file offset: null for offset 0, for an offset outside the image or
// for a text without its terminating zero inside the image.
const char* Image_TextAt(const uint8_t* image, uint32_t imageSize, uint32_t offset);

class ChunkIn {
public:
    static constexpr bool kWriting = false;

    // The chunk's data is image[base, base + size); the range must lie in the image.
    ChunkIn(const uint8_t* image, uint32_t imageSize, uint32_t base, uint32_t size, uint32_t tag);
    ChunkIn(const ChunkIn&) = delete;
    ChunkIn& operator=(const ChunkIn&) = delete;

    bool Ok() const { return m_error->empty(); }
    const char* Error() const { return m_error->c_str(); }
    uint32_t Size() const { return m_size; }
    // The position of a field counted from the first byte of the image.
    uint32_t ImageOffset(uint32_t at) const { return m_base + at; }
    // Records a fault of the caller's own (a value out of range).
    void Fail(const char* what);

    void U8(uint32_t at, uint8_t& value);
    void S16(uint32_t at, int16_t& value);
    void U32(uint32_t at, uint32_t& value);
    void I32(uint32_t at, int32_t& value);
    void U64(uint32_t at, uint64_t& value);
    void F32(uint32_t at, float& value);
    // A 32-bit word read as a flag: nonzero is true.
    void Flag32(uint32_t at, bool& value);
    // One bit of the 64-bit word at the offset.
    void Bit(uint32_t at, unsigned bit, bool& value);
    // A text reached through the file offset stored at the offset (0: none).
    void Text(uint32_t at, const char*& value);
    // Data reached through a file offset and a length stored in this chunk.
    void Blob(uint32_t offsetAt, uint32_t lengthAt, ImageBytes& bytes);
    // Data reached through the file offset stored at the offset, where a u32
    // length leads the bytes (offset 0: none).
    void SizedData(uint32_t at, ImageBytes& bytes);
    // size bytes that stand in place at the offset (kept as a pointer into the image).
    void InPlace(uint32_t at, uint32_t size, ImageBytes& bytes);
    // The file offset stored at the offset of a texture page entry
    // (TEXTURE_PAGE_ENTRY_SIZE bytes) that must lie in the image.
    void EntryOffset(uint32_t at, uint32_t& offset);

    // A u32 count at the offset, followed in this chunk by count items of
    // bytesEach bytes; the vector is sized to the count once it fits.
    template <class T>
    void Count(uint32_t at, std::vector<T>& items, uint32_t bytesEach) {
        uint32_t count = 0;
        U32(at, count);
        if (!Ok()) return items.clear();
        uint64_t end = uint64_t(at) + 4 + uint64_t(count) * bytesEach;
        if (end > m_size) {
            FailAt("a table", at, count);
            return items.clear();
        }
        items.assign(count, T{});
    }

    // A record of recordSize bytes reached through the file offset stored at
    // the offset; read by layout(ChunkIn&, record). Returns false for offset 0.
    template <class T, class Layout>
    bool Record(uint32_t at, uint32_t recordSize, T& record, Layout layout) {
        uint32_t offset = RecordOffset(at, recordSize);
        if (offset == 0) return false;
        ChunkIn sub(*this, offset, recordSize);
        layout(sub, record);
        return Ok();
    }

    // A record of at least minSize bytes whose length only its layout knows
    // (tables that follow its fixed fields): reached like Record, read by
    // layout(ChunkIn&, record) with every field checked against the image.
    template <class T, class Layout>
    bool OpenRecord(uint32_t at, uint32_t minSize, T& record, Layout layout) {
        uint32_t offset = RecordOffset(at, minSize);
        if (offset == 0) return false;
        ChunkIn sub(*this, offset, m_imageSize - offset);
        layout(sub, record);
        return Ok();
    }

private:
    ChunkIn(ChunkIn& parent, uint32_t base, uint32_t size);
    // The file offset stored at the offset when at least minSize bytes of the
    // image follow it; 0 for offset 0 or a fault (recorded).
    uint32_t RecordOffset(uint32_t at, uint32_t minSize) {
        uint32_t offset = 0;
        U32(at, offset);
        if (!Ok() || offset == 0) return 0;
        if (uint64_t(offset) + minSize > m_imageSize) {
            FailAt("a record", at, offset);
            return 0;
        }
        return offset;
    }
    const uint8_t* Field(uint32_t at, uint32_t width);
    void FailAt(const char* what, uint32_t at, uint32_t value);

    const uint8_t* m_image;
    uint32_t m_imageSize;
    uint32_t m_base;
    uint32_t m_size;
    uint32_t m_tag;
    std::string m_errorStore;
    std::string* m_error;
};
