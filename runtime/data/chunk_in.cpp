/*
 * Reads typed fields of one chunk from a game data image held in memory. The fixed-width readers
 * go through Field, which checks the position against the chunk size; offsets stored in fields
 * count from the start of the image and are checked against the image size. The first failure is
 * kept as the message, and once Ok() is false Field gives null and the readers yield zero or empty
 * results, so a caller can read many fields and check once.
 */
#include "runtime/data/chunk_in.h"

#include <cstdio>

// A text must have its NUL inside the image: at offset 96 of 100 bytes, just 4 bytes are searched
// for it.
const char* Image_TextAt(const uint8_t* image, uint32_t imageSize, uint32_t offset) {
    if (offset == 0 || offset >= imageSize) return nullptr;
    const void* end = std::memchr(image + offset, 0, imageSize - offset);
    return end ? reinterpret_cast<const char*>(image + offset) : nullptr;
}

ChunkIn::ChunkIn(const uint8_t* image, uint32_t imageSize, uint32_t base, uint32_t size, uint32_t tag)
    : m_image(image), m_imageSize(imageSize), m_base(base), m_size(size), m_tag(tag), m_error(&m_errorStore) {
    // Added in 64 bits, since base 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 and pass.
    if (!image || uint64_t(base) + size > imageSize) {
        m_size = 0;
        FailAt("the chunk", 0, base);
    }
}

// A child writes to the parent's error, so a failure in one stops the other, and the parent must
// outlive the child.
ChunkIn::ChunkIn(ChunkIn& parent, uint32_t base, uint32_t size)
    : m_image(parent.m_image),
      m_imageSize(parent.m_imageSize),
      m_base(base),
      m_size(size),
      m_tag(parent.m_tag),
      m_error(parent.m_error) {}

void ChunkIn::Fail(const char* what) {
    if (!Ok()) return;
    char message[256];
    std::snprintf(message, sizeof message, "Malformed game data: %s chunk: %s", ChunkTagText(m_tag).text,
                  what);
    *m_error = message;
}

void ChunkIn::FailAt(const char* what, uint32_t at, uint32_t value) {
    if (!Ok()) return;
    char message[256];
    std::snprintf(message, sizeof message,
                  "Malformed game data: %s chunk: %s at byte %u (value %u) lies outside the data",
                  ChunkTagText(m_tag).text, what, at, value);
    *m_error = message;
}

const uint8_t* ChunkIn::Field(uint32_t at, uint32_t width) {
    if (!Ok()) return nullptr;
    // In a chunk of 10 bytes a 4-byte field fits at 6 but not at 7.
    if (uint64_t(at) + width > m_size) {
        char message[256];
        std::snprintf(message, sizeof message,
                      "Malformed game data: %s chunk: a field at byte %u runs past its end (%u bytes)",
                      ChunkTagText(m_tag).text, at, m_size);
        *m_error = message;
        return nullptr;
    }
    return m_image + m_base + at;
}

void ChunkIn::U8(uint32_t at, uint8_t& value) {
    const uint8_t* p = Field(at, 1);
    value = p ? p[0] : 0;
}

void ChunkIn::S16(uint32_t at, int16_t& value) {
    const uint8_t* p = Field(at, 2);
    // Low byte first: the bytes FE FF give 0xFFFE, which is -2.
    value = p ? int16_t(uint16_t(p[0] | p[1] << 8)) : 0;
}

void ChunkIn::U32(uint32_t at, uint32_t& value) {
    const uint8_t* p = Field(at, 4);
    value = p ? Image_ReadU32(p) : 0;
}

void ChunkIn::I32(uint32_t at, int32_t& value) {
    uint32_t word;
    U32(at, word);
    value = int32_t(word);
}

void ChunkIn::U64(uint32_t at, uint64_t& value) {
    const uint8_t* p = Field(at, 8);
    value = p ? uint64_t(Image_ReadU32(p)) | uint64_t(Image_ReadU32(p + 4)) << 32 : 0;
}

void ChunkIn::F32(uint32_t at, float& value) {
    uint32_t word;
    U32(at, word);
    std::memcpy(&value, &word, 4);
}

void ChunkIn::Flag32(uint32_t at, bool& value) {
    uint32_t word;
    U32(at, word);
    value = word != 0;
}

// The word is one 8-byte field, so bit must be below 64 and the full 8 bytes must lie in the
// chunk.
void ChunkIn::Bit(uint32_t at, unsigned bit, bool& value) {
    uint64_t word;
    U64(at, word);
    value = (word >> bit) & 1;
}

void ChunkIn::Text(uint32_t at, const char*& value) {
    uint32_t offset = 0;
    U32(at, offset);
    value = nullptr;
    // Offset 0 means no text and is not an error, unlike an offset that leads nowhere.
    if (!Ok() || offset == 0) return;
    value = Image_TextAt(m_image, m_imageSize, offset);
    if (!value) FailAt("a text", at, offset);
}

void ChunkIn::SizedData(uint32_t at, ImageBytes& bytes) {
    uint32_t offset = 0;
    U32(at, offset);
    bytes = {};
    if (!Ok() || offset == 0) return;
    if (uint64_t(offset) + 4 > m_imageSize) return FailAt("sized data", at, offset);
    uint32_t length = Image_ReadU32(m_image + offset);
    // The length word had to be inside the image before it was read. At offset 100 in a 200-byte
    // image a length of 96 passes and 97 fails.
    if (uint64_t(offset) + 4 + length > m_imageSize) return FailAt("sized data", at, offset);
    bytes.data = m_image + offset + 4;
    bytes.size = length;
}

void ChunkIn::Blob(uint32_t offsetAt, uint32_t lengthAt, ImageBytes& bytes) {
    uint32_t offset = 0, length = 0;
    U32(offsetAt, offset);
    U32(lengthAt, length);
    bytes = {};
    if (!Ok() || offset == 0) return;
    if (uint64_t(offset) + length > m_imageSize) return FailAt("data", offsetAt, offset);
    bytes.data = m_image + offset;
    bytes.size = length;
}

void ChunkIn::InPlace(uint32_t at, uint32_t size, ImageBytes& bytes) {
    bytes = {};
    const uint8_t* p = Field(at, size);
    if (p) bytes = {p, size};
}

// Unlike in Text or Blob, an offset of 0 is refused here. After a failure the caller's offset is
// 0.
void ChunkIn::EntryOffset(uint32_t at, uint32_t& offset) {
    U32(at, offset);
    if (!Ok()) return;
    // 22: a texture page entry's size; the layout header includes this file.
    if (offset == 0 || uint64_t(offset) + 22 > m_imageSize) {
        FailAt("a texture page entry", at, offset);
        offset = 0;
    }
}
