// TBitmap and BitmapLoader.
#include "runtime/gfx/bitmap.h"

#include <cstring>

#include "runtime/core/memory_manager.h"

namespace {

uint32_t ReadU32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
void WriteU32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

// The whole header of a 32-bit block: pixel offset, the info header's size,
// width, height, one plane, 32 bits, no compression.
void WriteHeader(uint8_t* block, int32_t width, int32_t height) {
    WriteU32(block + 8, BITMAP_HEADER_SIZE);
    WriteU32(block + 12, 40);
    WriteU32(block + 16, uint32_t(width));
    WriteU32(block + 20, uint32_t(height));
    block[24] = 1;
    block[26] = 32;
}

uint8_t* NewBlock(int64_t size) {
    return static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size), __FILE__, __LINE__, true));
}

}  // namespace

int32_t Bitmap_Stride(int32_t format, int32_t width) {
    switch (format) {
        case BITMAP_1BIT: return width / 8;
        case BITMAP_4BIT: return width / 2;
        case BITMAP_8BIT: return width;
        case BITMAP_15BIT:
        case BITMAP_16BIT: return 2 * width;
        case BITMAP_24BIT: return 3 * width;
        default: return 4 * width;
    }
}

TBitmap::~TBitmap() {
    Release();
    ++m_changes;
}

void TBitmap::Release() {
    if (m_block) MemoryManager::Free(m_block);
    m_block = m_pixels = nullptr;
    m_blockSize = 0;
}

void TBitmap::SetWidth(int32_t width) {
    m_width = width;
    m_stride = Bitmap_Stride(m_format, width);
    ++m_changes;
}

void TBitmap::SetHeight(int32_t height) {
    m_height = height;
    ++m_changes;
}

void TBitmap::SetFormat(int32_t format) {
    m_format = format;
    m_stride = Bitmap_Stride(format, m_width);
    ++m_changes;
}

uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowStart, int32_t* stride) {
    if (!m_block) {
        int64_t size = int64_t(m_stride > 0 ? m_stride : 0) * (m_height > 0 ? m_height : 0) + BITMAP_HEADER_SIZE;
        m_block = NewBlock(size);
        m_blockSize = int32_t(size);
        WriteU32(m_block + 8, BITMAP_HEADER_SIZE);
        m_pixels = m_block + BITMAP_HEADER_SIZE;
    }
    if (stride) *stride = m_stride;
    if (rowStart) *rowStart = m_pixels + int64_t(row) * m_stride;
    return m_pixels;
}

// The other's size and format as its getters give them; its pixels where its
// block records them. A block whose rows would run past its end is not copied.
void TBitmap::Assign(const IBitmap* other) {
    Release();
    m_width = other ? other->GetWidth() : 0;
    m_height = other ? other->GetHeight() : 0;
    m_format = other ? other->GetFormat() : BITMAP_32BIT;
    m_stride = Bitmap_Stride(m_format, m_width);
    ++m_changes;
    const uint8_t* block = other ? other->Block() : nullptr;
    int32_t size = other ? other->BlockSize() : 0;
    if (!block || size < BITMAP_HEADER_SIZE) return;
    uint32_t offset = ReadU32(block + 8);
    if (m_width < 0 || m_height < 0 || offset > uint32_t(size) ||
        int64_t(m_stride) * m_height > int64_t(size) - offset)
        return;
    m_block = NewBlock(size);
    std::memcpy(m_block, block, size_t(size));
    m_blockSize = size;
    m_pixels = m_block + offset;
}

void TBitmap::Free() {
    Release();
    ++m_changes;
}

void TBitmap::Attach(uint8_t* block, int32_t size) {
    Release();
    ++m_changes;
    if (!block) return;
    if (size < BITMAP_HEADER_SIZE) {
        MemoryManager::Free(block);
        return;
    }
    uint32_t offset = ReadU32(block + 8);
    int32_t width = int32_t(ReadU32(block + 16)), height = int32_t(ReadU32(block + 20));
    if (width < 0 || height < 0 || width > (1 << 28) || offset > uint32_t(size) ||
        int64_t(width) * 4 * height > int64_t(size) - offset) {
        MemoryManager::Free(block);
        return;
    }
    m_block = block;
    m_blockSize = size;
    m_pixels = block + offset;
    m_width = width;
    m_height = height;
    m_format = BITMAP_32BIT;
    m_stride = 4 * width;
}

BitmapLoader::BitmapLoader(const uint8_t* pixels, int32_t width, int32_t height) {
    if (!pixels || width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 28)) return;
    m_size = int32_t(int64_t(width) * height * 4 + BITMAP_HEADER_SIZE);
    m_block = NewBlock(m_size);
    WriteHeader(m_block, width, height);
    std::memcpy(m_block + BITMAP_HEADER_SIZE, pixels, size_t(m_size - BITMAP_HEADER_SIZE));
}

BitmapLoader::~BitmapLoader() {
    if (m_block) MemoryManager::Free(m_block);
}

IBitmap* BitmapLoader::GetBitmap(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    uint8_t* copy = NewBlock(m_size);
    std::memcpy(copy, m_block, size_t(m_size));
    auto* bitmap = new TBitmap;
    bitmap->Attach(copy, m_size);
    return bitmap;
}
